#pragma once

#include "service_call.hpp"
#include "tessavin/permissions.hpp"
#include "window_handle.hpp"

namespace tessavin::shell {

// What the service operations reach besides their arguments.
struct ServiceContext {
    const PagePermissions& permissions;
    const WindowHandle& main_window;
};

// The shell's own service operations: dialog, opener, application and window.
// Operations without a grant row (dialog.confirm, opener.open_path, window.set_title,
// window.close) are never admitted, so they have no handler here.
class ShellServices {
  public:
    explicit ShellServices(ServiceContext context) : context_(context) {}

    static bool offers(std::string_view operation);

    // Runs an admitted call on the main thread; it is answered now or when its dialog
    // or launch finishes.
    void call(ServiceCall call) const;

  private:
    ServiceContext context_;
};

}  // namespace tessavin::shell
