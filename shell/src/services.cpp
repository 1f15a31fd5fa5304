/*
 * Registers every service operation in the call table under the name the page calls it by. The
 * rows pair a name with a function, and add_services wraps each in a callable that supplies the
 * shared context.
 */
#include "services.hpp"

#include "service_operations.hpp"

namespace tessavin::shell {
namespace {

struct ServiceRow {
    std::string_view name;
    void (*run)(Call&, const ServiceContext&);
};

constexpr ServiceRow kServices[] = {
    {"app.name", operations::app_name},
    {"app.version", operations::app_version},
    {"app.identifier", operations::app_identifier},
    {"app.shell_version", operations::app_shell_version},
    {"window.title", operations::window_title},
    {"window.inner_size", operations::window_inner_size},
    {"window.is_maximized", operations::window_is_maximized},
    {"window.toggle_maximize", operations::window_toggle_maximize},
    {"dialog.message", operations::dialog_message},
    {"dialog.open", operations::dialog_open},
    {"dialog.save", operations::dialog_save},
    {"opener.open_url", operations::opener_open_url},
    {"opener.reveal_item_in_dir", operations::opener_reveal_item_in_dir},
};

}  // namespace

void add_services(CallTable& table, ServiceContext context) {
    for (const auto& row : kServices) {
        // The function pointer and the context are copied, so neither the row nor the parameter is
        // needed later. The context itself holds a reference, so the window handle must outlive
        // the table.
        table.add(std::string(row.name), CallTable::Runs::Now,
                  [run = row.run, context](Call& call) { run(call, context); });
    }
}

}  // namespace tessavin::shell
