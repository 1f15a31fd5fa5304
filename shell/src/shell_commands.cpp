// The commands the shell answers itself: each a row, reading its arguments and handing the
// call to the object that keeps its state.
#include "shell_commands.hpp"

#include "admin_save.hpp"
#include "announcer.hpp"
#include "file_watch.hpp"
#include "fonts.hpp"
#include "new_window.hpp"
#include "printing.hpp"
#include "selection_text.hpp"
#include "spelling.hpp"
#include "web_process_restarts.hpp"
#include "window_closing.hpp"
#include "window_drops.hpp"
#include "window_navigation.hpp"

namespace tessavin::shell {
namespace {

// `run` is a plain function pointer, so the lambdas in the table may capture nothing and must take
// all they need from the call and the context. That also lets the table be a constant.
struct ShellCommandRow {
    std::string_view name;
    void (*run)(Call& call, const ShellContext& context);
};

// A handler either answers in its row or passes the call on to a function or object that then owes
// the answer; a new row must do one of the two.
constexpr ShellCommandRow kShellCommands[] = {
    {"watch_file", [](Call& call, const ShellContext& context) { context.watches.watch(call); }},
    {"unwatch_file",
     [](Call& call, const ShellContext& context) {
         // A watch is dropped by document and path together, so both must name the watch meant.
         // The answer is null whatever `unwatch` did.
         context.watches.unwatch(call.document, call.take_path("path"));
         call.respond(Outcome::success(nullptr));
     }},
    {"print_document",
     [](Call& call, const ShellContext& context) {
         context.printing.print(call, context.main_window.get());
     }},
    {"set_selection_text", [](Call& call, const ShellContext&) { set_selection_text(call); }},
    {"selection_text", [](Call& call, const ShellContext&) { selection_text(call); }},
    {"copy_huge_file_lines",
     [](Call& call, const ShellContext& context) {
         // The reading is given the `io` runner, as the lines come from a file that may be huge.
         copy_huge_file_lines(call, context.state, context.io);
     }},
    {"font_families",
     [](Call& call, const ShellContext&) { call.respond(Outcome::success(font_families())); }},
    {"spelling_dictionaries",
     [](Call& call, const ShellContext&) {
         call.respond(Outcome::success(installed_dictionaries()));
     }},
    {"set_spelling_language",
     [](Call& call, const ShellContext& context) { context.spelling.set_language(call); }},
    {"misspelt_words",
     [](Call& call, const ShellContext& context) { context.spelling.misspelt_words(call); }},
    {"close_window",
     [](Call& call, const ShellContext& context) {
         // The answer goes out before the close is asked for, so that the page has it before its
         // window starts to go. With no main window left, the command still succeeds and closes
         // nothing.
         call.respond(Outcome::success(nullptr));
         if (GtkWindow* main = context.main_window.get()) close_window_soon(main);
     }},
    {"open_new_window", [](Call& call, const ShellContext&) { call.respond(open_new_window()); }},
    {"wait_for_close_request",
     [](Call& call, const ShellContext& context) { context.close_requests.wait(call); }},
    {"dropped_paths",
     [](Call& call, const ShellContext&) { call.respond(Outcome::success(take_dropped_paths())); }},
    {"wait_for_refused_download",
     [](Call& call, const ShellContext& context) { context.refused_downloads.wait(call); }},
    {"save_as_administrator",
     [](Call& call, const ShellContext& context) { save_as_administrator(call, context.io); }},
    {"announce", [](Call& call, const ShellContext& context) { context.announcer.announce(call); }},
    {"resume_window",
     [](Call& call, const ShellContext& context) {
         call.respond(Outcome::success(resume_window(context.restarts, context.windows)));
     }},
};

}  // namespace

// Each entry holds its own copy of the context, but the context's members are references: the
// objects behind them must outlive the table and every call it runs. The copy is needed because
// the parameter ends with this function, while the entries run later.
void add_shell_commands(CallTable& table, ShellContext context) {
    for (const auto& row : kShellCommands) {
        table.add(std::string(row.name), CallTable::Runs::Now,
                  [run = row.run, context](Call& call) { run(call, context); });
    }
}

}  // namespace tessavin::shell
