#include "services.hpp"

#include <algorithm>
#include <array>

#include "service_operations.hpp"

namespace tessavin::shell {
namespace {

struct Operation {
    std::string_view name;
    void (*run)(ServiceCall&, const ServiceContext&);
};

constexpr std::array kOperations = {
    Operation{"app.name", operations::app_name},
    Operation{"app.version", operations::app_version},
    Operation{"app.identifier", operations::app_identifier},
    Operation{"app.shell_version", operations::app_shell_version},
    Operation{"window.title", operations::window_title},
    Operation{"window.inner_size", operations::window_inner_size},
    Operation{"window.is_maximized", operations::window_is_maximized},
    Operation{"window.toggle_maximize", operations::window_toggle_maximize},
    Operation{"dialog.message", operations::dialog_message},
    Operation{"dialog.open", operations::dialog_open},
    Operation{"dialog.save", operations::dialog_save},
    Operation{"opener.open_url", operations::opener_open_url},
    Operation{"opener.reveal_item_in_dir", operations::opener_reveal_item_in_dir},
};

const Operation* find_operation(std::string_view name) {
    const auto found = std::find_if(kOperations.begin(), kOperations.end(),
                                    [name](const Operation& op) { return op.name == name; });
    return found == kOperations.end() ? nullptr : &*found;
}

}  // namespace

bool ShellServices::offers(std::string_view operation) {
    return find_operation(operation) != nullptr;
}

void ShellServices::call(ServiceCall call) const {
    const Operation* operation = find_operation(call.name);
    if (operation == nullptr) {
        call.responder.respond(Outcome::failure(unknown_command_message(call.name)));
        return;
    }
    call.responder.set_operation(call.name);
    try {
        operation->run(call, context_);
    } catch (const ArgumentError&) {
        // Already answered with the argument error.
    }
}

}  // namespace tessavin::shell
