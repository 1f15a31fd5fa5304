// The own commands: each a row of the call table, reading its arguments and running its
// command (commands.hpp).
#include "tessavin/own_commands.hpp"

#include "tessavin/app_state.hpp"
#include "tessavin/associations.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/dialogs.hpp"
#include "tessavin/encodings.hpp"
#include "tessavin/window_locks.hpp"

namespace tessavin {
namespace {

using Runs = CallTable::Runs;

// A row's `run` is a plain function pointer: its lambda captures nothing and gets all it needs
// from the call and the context, which is what lets the table be constexpr.
struct CommandRow {
    std::string_view name;
    Runs runs;
    void (*run)(Call& call, const CommandContext& context);
};

constexpr std::string_view kStreamId = "a stream id";
constexpr std::string_view kViewId = "a view id";
// Lines of a huge file fetched at once: a few screens, or a part of an extract.
constexpr std::uint64_t kMostLinesFetched = 10'000;
// 2^53 is 9007199254740992. Beyond it a double goes up in steps of 2, so 9007199254740993 would
// arrive rounded and name another line.
constexpr std::uint64_t kMostLine = std::uint64_t{1} << 53;  // what a page number holds exactly

// The stamp a save expects, as file_stamp answered it: absent (none), null (no file) or a stamp.
std::optional<Json> take_expected_stamp(Call& call) {
    const auto member = call.args.find("expected");
    if (member == call.args.end()) return std::nullopt;
    if (member->is_null()) return Json(nullptr);
    // A refused value that is not an object, such as 5, is reported as a wrong type; a refused
    // object gets the reason check_stamp found.
    if (const auto checked = check_stamp(*member); !checked.ok()) {
        if (!member->is_object()) call.reject_type("expected", *member, "a stamp or null");
        call.reject_argument("expected", checked.failure().reason);
    }
    // The stamp is moved out of the call's arguments, so it can be taken only once per call.
    return std::move(*member);
}

// Shared by the find and count commands, so that both read a query alike: plain text with case
// ignored, unless the page says otherwise. An empty text is not looked at here; Pattern::compile
// refuses it.
HugeQuery take_query(Call& call) {
    HugeQuery query;
    query.text = call.take_string("query", "the text to look for");
    query.regex = call.optional_bool("regex").value_or(false);
    query.match_case = call.optional_bool("matchCase").value_or(false);
    return query;
}

// Goes on with the call on the I/O threads, answering it from there.
void on_io(Call& call, const CommandContext& context, CallTable::Handler work) {
    // The call is moved away here. A row must have read its arguments before this point, and
    // `work` must own what it captures, as it may run after the row has returned; it finds the
    // call again, with its document, in its own parameter.
    run_call_on(context.io, std::move(call), std::move(work));
}

// A command of one `path`, run on the I/O threads.
template <Outcome (*command)(const std::string&)>
void path_command(Call& call, const CommandContext& context) {
    // The path is taken while the lambda is built, before on_io moves the call, so a bad path is
    // rejected without reaching the I/O threads.
    on_io(call, context,
          [path = call.take_path("path")](Call& io_call) { io_call.respond(command(path)); });
}

// Most rows are Runs::Now: they read their arguments at once, then either answer in place or go on
// through on_io. Those that need the application state on the I/O threads capture it by reference,
// so it must outlive the work queued there.
constexpr CommandRow kOwnCommands[] = {
    {"open_from_arg", Runs::Now,
     [](Call& call, const CommandContext& context) {
         on_io(call, context,
               [&state = context.state](Call& io_call) { io_call.respond(open_from_arg(state)); });
     }},
    {"read_text_file", Runs::Now,
     [](Call& call, const CommandContext& context) {
         on_io(call, context, [path = call.take_text_path("path")](Call& io_call) {
             io_call.respond(read_text_file(path));
         });
     }},
    {"write_text_file", Runs::Now,
     [](Call& call, const CommandContext& context) {
         auto path = call.take_text_path("path");
         on_io(call, context,
               [path = std::move(path), content = call.take_string("content")](Call& io_call) {
                   io_call.respond(write_text_file(path, content));
               });
     }},
    {"save_text_file", Runs::Now,
     [](Call& call, const CommandContext& context) {
         auto path = call.take_path("path");
         auto content = call.take_string("content");
         // Required here, so take_encoding gives a value or rejects the call, and the dereference
         // holds. Arguments are checked in the order they are read: with both the content missing
         // and the encoding unknown, the content is what gets reported.
         const auto encoding = *take_encoding(call, true);
         auto expected = take_expected_stamp(call);
         auto from = call.take_optional_path("from", "a string or null");
         on_io(call, context,
               [path = std::move(path), content = std::move(content), encoding,
                expected = std::move(expected), from = std::move(from)](Call& io_call) {
                   io_call.respond(save_text_file(path, content, encoding, expected, from));
               });
     }},
    {"list_versions", Runs::Now, path_command<list_versions>},
    {"read_version", Runs::Now,
     [](Call& call, const CommandContext& context) {
         auto path = call.take_path("path");
         auto id = call.take_string("id", "a version id");
         const auto forced = take_encoding(call, false);
         on_io(call, context, [path = std::move(path), id = std::move(id), forced](Call& io_call) {
             io_call.respond(read_version(path, id, forced));
         });
     }},
    {"forget_versions", Runs::Now, path_command<forget_versions>},
    {"history_size", Runs::Now,
     [](Call& call, const CommandContext& context) {
         on_io(call, context, [](Call& io_call) { io_call.respond(history_size()); });
     }},
    {"set_history_budget", Runs::Now,
     [](Call& call, const CommandContext& context) {
         const auto member = call.args.find("budget");
         // Only an absent key is reported as missing. A null is present, and falls to the type
         // check below.
         if (member == call.args.end()) {
             call.reject_argument("budget",
                                  "command " + call.name + " missing required key budget");
         }
         // Refuses negative numbers, fractions and strings: -1, 1.5 and "5" are all turned down,
         // while 0 passes.
         if (!member->is_number_unsigned())
             call.reject_type("budget", *member, "a number of bytes");
         // `member` points into the call's arguments, so the number is copied out in the capture,
         // which is evaluated before on_io moves the call.
         on_io(call, context, [budget = member->get<std::uint64_t>()](Call& io_call) {
             io_call.respond(set_history_budget(budget));
         });
     }},
    {"keep_version", Runs::Now,
     [](Call& call, const CommandContext& context) {
         auto path = call.take_path("path");
         auto content = call.take_string("content");
         const auto encoding = *take_encoding(call, true);
         on_io(call, context,
               [path = std::move(path), content = std::move(content), encoding](Call& io_call) {
                   io_call.respond(keep_version(path, content, encoding));
               });
     }},
    {"text_encodings", Runs::Now,
     [](Call& call, const CommandContext&) { call.respond(text_encodings()); }},
    {"open_text_stream", Runs::Now,
     [](Call& call, const CommandContext& context) {
         auto path = call.take_path("path");
         const auto forced = take_encoding(call, false);
         // The place is taken now: a document gone before its file is read keeps nothing.
         on_io(
             call, context,
             [&state = context.state, path = std::move(path), forced,
              place = context.state.streams().reserve(call.document)](Call& io_call) {
                 // Uses the document of `io_call`: the row's own `call` has been moved from by
                 // now.
                 io_call.respond(open_text_stream_in(state, io_call.document, place, path, forced));
             });
     }},
    {"open_launch_stream", Runs::Now,
     [](Call& call, const CommandContext& context) {
         // As for open_text_stream, the place is reserved in the capture, while `call` still holds
         // its document, and not when the work runs.
         on_io(call, context,
               [&state = context.state,
                place = context.state.streams().reserve(call.document)](Call& io_call) {
                   io_call.respond(open_launch_stream_in(state, io_call.document, place));
               });
     }},
    {"read_text_stream", Runs::Now,
     [](Call& call, const CommandContext& context) {
         // Answered in place, without on_io: the call is not moved, so its own document can be
         // read beside the stream id.
         call.respond(
             read_text_stream(context.state, call.document, call.take_string("stream", kStreamId)));
     }},
    {"close_text_stream", Runs::Now,
     [](Call& call, const CommandContext& context) {
         call.respond(close_text_stream(context.state, call.document,
                                        call.take_string("stream", kStreamId)));
     }},
    {"open_huge_file", Runs::Now,
     [](Call& call, const CommandContext& context) {
         auto path = call.take_path("path");
         const auto forced = take_encoding(call, false);
         on_io(call, context,
               [&state = context.state, path = std::move(path), forced](Call& io_call) {
                   io_call.respond(open_huge_file(state, io_call.document, path, forced));
               });
     }},
    {"huge_file_lines", Runs::Now,
     [](Call& call, const CommandContext& context) {
         auto view = call.take_string("view", kViewId);
         // `first` may be any line number a page can hold, but `count` is held to 10,000, which
         // bounds the size of one answer and makes the cast to size_t below lossless.
         const auto first = call.take_count("first", kMostLine);
         const auto count = call.take_count("count", kMostLinesFetched);
         on_io(call, context,
               [&state = context.state, view = std::move(view), first, count](Call& io_call) {
                   io_call.respond(huge_file_lines(state, io_call.document, view, first,
                                                   static_cast<std::size_t>(count)));
               });
     }},
    {"find_in_huge_file", Runs::Now,
     [](Call& call, const CommandContext& context) {
         auto view = call.take_string("view", kViewId);
         auto query = take_query(call);
         const auto line = call.take_count("line", kMostLine);
         const auto column = call.take_count("column", kMostLine);
         const bool backward = call.optional_bool("backward").value_or(false);
         on_io(call, context,
               [&state = context.state, view = std::move(view), query = std::move(query), line,
                column, backward](Call& io_call) {
                   io_call.respond(find_in_huge_file(state, io_call.document, view, query, line,
                                                     static_cast<std::size_t>(column), backward));
               });
     }},
    {"count_in_huge_file", Runs::Now,
     [](Call& call, const CommandContext& context) {
         auto view = call.take_string("view", kViewId);
         auto query = take_query(call);
         // No position is taken: HugeFile::count goes through the file from its start up to what
         // was indexed when the count began.
         on_io(call, context,
               [&state = context.state, view = std::move(view),
                query = std::move(query)](Call& io_call) {
                   io_call.respond(count_in_huge_file(state, io_call.document, view, query));
               });
     }},
    {"close_huge_file", Runs::Now,
     [](Call& call, const CommandContext& context) {
         // Needs no I/O thread: HugeFiles::close leaves the end of the file's follower to a thread
         // of its own.
         call.respond(
             close_huge_file(context.state, call.document, call.take_string("view", kViewId)));
     }},
    {"file_stamp", Runs::Now,
     [](Call& call, const CommandContext& context) {
         on_io(call, context, [path = call.take_path("path")](Call& io_call) {
             io_call.respond(file_stamp(path));
         });
     }},
    {"hold_window", Runs::Now,
     [](Call& call, const CommandContext& context) {
         call.respond(context.windows.hold(call.take_string("window", "a window id")));
     }},
    {"held_windows", Runs::Now,
     [](Call& call, const CommandContext& context) {
         const auto ids = call.take_strings("windows", "a list of window ids");
         // `held` gives a plain value and not an Outcome, so it is wrapped as a success; only a
         // bad list of ids can make this command fail.
         call.respond(Outcome::success(context.windows.held(ids)));
     }},
    {"associate_files", Runs::Now,
     [](Call& call, const CommandContext&) {
         // The inputs are gathered from the process at each call, not once when the commands are
         // added.
         call.respond(associate_files(AssociationInputs::from_process()));
     }},
    {"pick_open_path", Runs::OnTask,
     [](Call& call, const CommandContext& context) {
         // The answer is the return value, so this handler lasts as long as pick_open_path does.
         // pick_open_paths is handed the responder instead, and its row is Runs::Now.
         call.respond(pick_open_path(context.dialogs));
     }},
    {"pick_save_path", Runs::OnTask,
     [](Call& call, const CommandContext& context) {
         const auto name = call.take_optional_string("defaultName", "a string or null");
         call.respond(pick_save_path(context.dialogs, name));
     }},
    {"pick_open_paths", Runs::Now,
     [](Call& call, const CommandContext& context) {
         const auto folder = call.take_optional_path("folder", "a string or null");
         const bool multiple = call.optional_bool("multiple").value_or(false);
         // The responder goes to the dialog, which answers through it. The arguments are read
         // before that, and nothing may answer through `call` afterwards.
         pick_open_paths(context.dialogs, folder, multiple, std::move(call.responder));
     }},
    {"pick_save_path_in", Runs::Now,
     [](Call& call, const CommandContext& context) {
         const auto folder = call.take_optional_path("folder", "a string or null");
         const auto name = call.take_optional_string("defaultName", "a string or null");
         // The responder is given away here too, so this stays the last use of the call.
         pick_save_path_in(context.dialogs, folder, name, std::move(call.responder));
     }},
};

}  // namespace

// Reads the `encoding` argument. When it is optional, nullopt means that none was named, and the
// caller passes that on as no forced encoding. A name that encoding_named does not know is
// rejected in both cases, never treated as absent.
std::optional<Encoding> take_encoding(Call& call, bool required) {
    const auto name = required ? std::optional(call.take_string("encoding", "an encoding name"))
                               : call.take_optional_string("encoding", "an encoding name or null");
    if (!name) return std::nullopt;
    const auto encoding = encoding_named(*name);
    if (!encoding) {
        call.reject_argument(
            "encoding", "unknown encoding `" + *name + "`, expected one of " + encoding_names());
    }
    // Holds a value whenever `required` is set, because reject_argument does not come back.
    // Callers that dereference the result at once depend on this.
    return encoding;
}

// Each handler keeps its own copy of the context, so the caller's may go away, but what the
// context refers to must live as long as the table can run calls.
void add_own_commands(CallTable& table, CommandContext context) {
    for (const auto& row : kOwnCommands) {
        table.add(std::string(row.name), row.runs,
                  [run = row.run, context](Call& call) { run(call, context); });
    }
}

}  // namespace tessavin
