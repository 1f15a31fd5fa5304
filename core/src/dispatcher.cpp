/*
 * Runs the command that a call names and sees that it is answered. The two file pickers are handed
 * to the task runner and answer later; every other command runs on the calling thread, before
 * dispatch returns. The argument helpers answer a bad call themselves and return an empty result,
 * so the code that uses them only has to stop, and must not answer again.
 */
#include "tessavin/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "tessavin/app_state.hpp"
#include "tessavin/associations.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/dialogs.hpp"
#include "tessavin/files.hpp"

namespace tessavin {
namespace {

// dispatch accepts exactly these names. A new command needs a branch in run_synchronous too, or,
// for a dialog, in dispatch's own test and run_dialog_task: a name added only here would run
// through run_synchronous without a response.
constexpr std::array<std::string_view, 10> kCommandNames = {
    "open_from_arg",    "read_text_file",   "write_text_file",  "associate_files",
    "pick_open_path",   "pick_save_path",   "open_text_stream", "open_launch_stream",
    "read_text_stream", "close_text_stream"};

// How the JSON reader names a value of the wrong type.
std::string unexpected_value(const Json& value) {
    // Plain values are shown with their type: 1.5 gives "floating point `1.5`" and true gives
    // "boolean `true`". Null, arrays and objects are named by type alone.
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            return "string " + value.dump();
        case Json::value_t::array:
            return "array";
        case Json::value_t::object:
            return "object";
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
    }
    return "value";
}

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view description) {
    // For `path` and read_text_file the text starts with "invalid args `path` for command
    // `read_text_file`: ", followed by the description.
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(description);
}

std::string missing_key_error(std::string_view command, std::string_view key) {
    return argument_error(
        command, key,
        "command " + std::string(command) + " missing required key " + std::string(key));
}

// The call's required argument `key` when `fits` it, or null once the call is answered
// with the argument error naming what was `expected`.
Json* required_argument(Call& call, std::string_view key, bool (Json::*fits)() const noexcept,
                        std::string_view expected) {
    // Arguments that are not an object count as having no keys, so the call is answered with the
    // missing key error.
    const auto member = call.args.is_object() ? call.args.find(key) : call.args.end();
    if (member == call.args.end()) {
        call.responder.respond(Outcome::failure(missing_key_error(call.name, key)));
        return nullptr;
    }
    // `fits` is one of Json's own type tests, such as &Json::is_string, called on the member
    // found.
    if (!((*member).*fits)()) {
        call.responder.respond(Outcome::failure(argument_error(
            call.name, key,
            "invalid type: " + unexpected_value(*member) + ", expected " + std::string(expected))));
        return nullptr;
    }
    // Points into call.args: good only while those arguments stay in place and unchanged.
    return &*member;
}

// Takes a required string argument out of the call (moved, not copied), or
// answers the call with the argument error.
std::optional<std::string> take_string_argument(Call& call, std::string_view key) {
    Json* member = required_argument(call, key, &Json::is_string, "a string");
    if (member == nullptr) return std::nullopt;
    // Leaves the member in call.args with unspecified content, so each key is to be taken once.
    return std::move(member->get_ref<std::string&>());
}

// A stream id, as open_text_stream handed it out.
std::optional<std::string> take_stream_argument(Call& call) {
    // Only the JSON type is checked here; whether the id names an open stream is left to the
    // stream commands.
    Json* member = required_argument(call, "stream", &Json::is_string, "a stream id");
    if (member == nullptr) return std::nullopt;
    return std::move(member->get_ref<std::string&>());
}

// `defaultName`: absent or null is no name; any other type is an argument error.
std::optional<std::optional<std::string>> take_default_name(Call& call) {
    // The two levels of optional say different things: an empty outer one means the call has
    // already been answered with an error, an empty inner one means that no name was given and the
    // dialog can go ahead.
    constexpr std::string_view kKey = "defaultName";
    const auto member = call.args.is_object() ? call.args.find(kKey) : call.args.end();
    if (member == call.args.end() || member->is_null()) {
        return std::optional<std::string>{};
    }
    if (!member->is_string()) {
        call.responder.respond(Outcome::failure(argument_error(
            call.name, kKey,
            "invalid type: " + unexpected_value(*member) + ", expected a string or null")));
        return std::nullopt;
    }
    // The inner optional is built explicitly, so that the result reads as "a name was given".
    return std::optional<std::string>{std::move(member->get_ref<std::string&>())};
}

void run_synchronous(Call& call, AppState& state) {
    if (call.name == "open_from_arg") {
        call.responder.respond(open_from_arg(state));
    } else if (call.name == "read_text_file") {
        // When the helper returns nothing it has already answered, so this branch and those like
        // it have no else.
        if (auto path = take_string_argument(call, "path")) {
            call.responder.respond(read_text_file(*path));
        }
    } else if (call.name == "write_text_file") {
        auto path = take_string_argument(call, "path");
        // Stops before `content` is looked at: with both keys missing, the call gets one answer,
        // about `path`.
        if (!path) {
            return;
        }
        if (auto content = take_string_argument(call, "content")) {
            call.responder.respond(write_text_file(*path, *content));
        }
    } else if (call.name == "open_text_stream") {
        if (auto path = take_string_argument(call, "path")) {
            // The stream commands receive the calling document along with the path or id;
            // forget_document hands the streams a document in the same way.
            call.responder.respond(open_text_stream(state, call.document, *path));
        }
    } else if (call.name == "open_launch_stream") {
        call.responder.respond(open_launch_stream(state, call.document));
    } else if (call.name == "read_text_stream") {
        if (auto stream = take_stream_argument(call)) {
            call.responder.respond(read_text_stream(state, call.document, *stream));
        }
    } else if (call.name == "close_text_stream") {
        if (auto stream = take_stream_argument(call)) {
            call.responder.respond(close_text_stream(state, call.document, *stream));
        }
    } else if (call.name == "associate_files") {
        call.responder.respond(associate_files(AssociationInputs::from_process()));
    }
}

void run_dialog_task(Call& call, FileDialogs& dialogs) {
    if (call.name == "pick_open_path") {
        call.responder.respond(pick_open_path(dialogs));
    } else if (auto default_name = take_default_name(call)) {
        // The dereference removes the outer level only: pick_save_path still receives an optional
        // name, empty when the page gave none.
        call.responder.respond(pick_save_path(dialogs, *default_name));
    }
}

}  // namespace

void Dispatcher::forget_document(std::string_view document) {
    context_.state.streams().forget(document);
}

bool Dispatcher::is_command(std::string_view name) {
    // The whole name must match, case included.
    return std::find(kCommandNames.begin(), kCommandNames.end(), name) != kCommandNames.end();
}

// Returns whether the call was taken, not whether it succeeded: a failed command still gives true.
// On false the call is unchanged and unanswered, and remains the caller's to deal with.
bool Dispatcher::dispatch(Call& call) {
    if (!is_command(call.name)) {
        return false;
    }
    // Set before the responder is moved into a task, so that both ways of running a command carry
    // the name.
    call.responder.set_operation(call.name);
    if (call.name == "pick_open_path" || call.name == "pick_save_path") {
        // Shared because the task runner takes copyable functions; the responder
        // answers from its destructor if the task is dropped without running.
        auto pending = std::make_shared<Call>(
            Call{call.name, std::move(call.args), std::move(call.responder), call.document});
        // The task outlives this function, so it shares ownership of the call and uses nothing
        // from the stack. The dialogs are held by reference only: they must exist until the task
        // has run.
        context_.tasks.spawn([pending, &dialogs = context_.dialogs] {
            try {
                run_dialog_task(*pending, dialogs);
            } catch (const std::bad_alloc&) {
                // Running out of memory has its own reason, so it is caught ahead of the general
                // case.
                pending->responder.respond(Outcome::failure(std::string(kOutOfMemoryReason)));
            } catch (...) {
                // Never let a dialog failure escape into the runner's thread.
                pending->responder.respond(
                    Outcome::failure(unanswered_call_message(pending->name)));
            }
        });
        // The dialog may not even be open yet. The caller must not answer through `call`, whose
        // responder and arguments now belong to the task.
        return true;
    }
    try {
        run_synchronous(call, context_.state);
    } catch (const std::bad_alloc&) {
        // Only a failed allocation becomes an answer here; any other exception passes on to
        // dispatch's caller.
        call.responder.respond(Outcome::failure(std::string(kOutOfMemoryReason)));
    }
    return true;
}

}  // namespace tessavin
