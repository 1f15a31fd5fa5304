// The own commands: each a row of the call table, reading its arguments and running its
// command (commands.hpp).
#include "tessavin/own_commands.hpp"

#include "tessavin/app_state.hpp"
#include "tessavin/associations.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/dialogs.hpp"

namespace tessavin {
namespace {

using Runs = CallTable::Runs;

struct CommandRow {
    std::string_view name;
    Runs runs;
    void (*run)(Call& call, const CommandContext& context);
};

constexpr std::string_view kStreamId = "a stream id";

constexpr CommandRow kOwnCommands[] = {
    {"open_from_arg", Runs::Now,
     [](Call& call, const CommandContext& context) { call.respond(open_from_arg(context.state)); }},
    {"read_text_file", Runs::Now,
     [](Call& call, const CommandContext&) {
         call.respond(read_text_file(call.take_string("path")));
     }},
    {"write_text_file", Runs::Now,
     [](Call& call, const CommandContext&) {
         const auto path = call.take_string("path");
         call.respond(write_text_file(path, call.take_string("content")));
     }},
    {"open_text_stream", Runs::Now,
     [](Call& call, const CommandContext& context) {
         call.respond(open_text_stream(context.state, call.document, call.take_string("path")));
     }},
    {"open_launch_stream", Runs::Now,
     [](Call& call, const CommandContext& context) {
         call.respond(open_launch_stream(context.state, call.document));
     }},
    {"read_text_stream", Runs::Now,
     [](Call& call, const CommandContext& context) {
         call.respond(
             read_text_stream(context.state, call.document, call.take_string("stream", kStreamId)));
     }},
    {"close_text_stream", Runs::Now,
     [](Call& call, const CommandContext& context) {
         call.respond(close_text_stream(context.state, call.document,
                                        call.take_string("stream", kStreamId)));
     }},
    {"file_stamp", Runs::Now,
     [](Call& call, const CommandContext&) { call.respond(file_stamp(call.take_string("path"))); }},
    {"associate_files", Runs::Now,
     [](Call& call, const CommandContext&) {
         call.respond(associate_files(AssociationInputs::from_process()));
     }},
    {"pick_open_path", Runs::OnTask,
     [](Call& call, const CommandContext& context) {
         call.respond(pick_open_path(context.dialogs));
     }},
    {"pick_save_path", Runs::OnTask,
     [](Call& call, const CommandContext& context) {
         const auto name = call.take_optional_string("defaultName", "a string or null");
         call.respond(pick_save_path(context.dialogs, name));
     }},
};

}  // namespace

void add_own_commands(CallTable& table, CommandContext context) {
    for (const auto& row : kOwnCommands) {
        table.add(std::string(row.name), row.runs,
                  [run = row.run, context](Call& call) { run(call, context); });
    }
}

}  // namespace tessavin
