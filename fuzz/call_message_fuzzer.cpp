// What the shell does with a page call message before any command runs: the parameters' type
// check and decoding, the arguments' JSON with the long texts from their memory file, the
// permission check, and then the argument readers of every own command on those arguments.
//
// An input is one flags byte, then
//   - with kWithFile: the length of the memory file's contents (two bytes, little-endian), then
//     those contents;
//   - the message parameters: serialised in the call signature, or with kAnyType a type string,
//     a NUL and data serialised in that type (so that the type check is exercised too).
// An empty input stands for a message without parameters.
//
// The readers are reached through the call table, so the commands run too, but only inside
// a scratch folder and with stand-in dialogs: a `path` that is a string names a file of
// that folder instead (the readers only check that it is a string), the dialogs answer at once
// without showing anything, and `associate_files`, which takes no arguments and registers the
// program with the user's desktop, is never run.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <glib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "bridge_protocol.hpp"
#include "call_message.hpp"
#include "tessavin/app_state.hpp"
#include "tessavin/call_table.hpp"
#include "tessavin/config.hpp"
#include "tessavin/dialogs.hpp"
#include "tessavin/own_commands.hpp"
#include "tessavin/permissions.hpp"
#include "tessavin/task_runner.hpp"
#include "tessavin/window_locks.hpp"

namespace {

using tessavin::Json;

enum Flags : std::uint8_t {
    kAnyType = 1,        // parameters of the type the input names
    kWithFile = 2,       // a memory file with the message
    kUnsealed = 4,       // ... without its seals
    kEmptyFileList = 8,  // a descriptor list with nothing in it
};

// The own commands are run on the arguments of every input, all but this one: it takes no
// arguments and writes the user's desktop settings.
constexpr std::string_view kNeverRun = "associate_files";

void fail(const char* what) {
    std::fprintf(stderr, "call_message_fuzzer: %s\n", what);
    std::abort();
}

// The folder the commands may touch: a file they read and one they write.
class Scratch {
  public:
    Scratch() {
        // In memory when possible: every save syncs its file and folder.
        std::string base =
            g_file_test("/dev/shm", G_FILE_TEST_IS_DIR) ? "/dev/shm" : g_get_tmp_dir();
        std::string pattern = base + "/call-message-fuzz-XXXXXX";
        if (g_mkdtemp(pattern.data()) == nullptr) fail("no scratch folder");
        folder_ = pattern;
        readable_ = (folder_ / "readable.txt").string();
        written_ = (folder_ / "written.txt").string();
        std::ofstream(readable_) << "first line\r\nsecond line, \xC3\xA9t\xC3\xA9\n";
        // The history of saved files, kept here rather than in the user's data folder.
        g_setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), TRUE);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::string& readable() const { return readable_; }
    const std::string& written() const { return written_; }
    // Where the windows' locks go: a window held by one call is let go with its table.
    std::filesystem::path window_locks() const { return folder_ / "window-locks"; }

  private:
    std::filesystem::path folder_;
    std::string readable_;
    std::string written_;
};

// Dialogs that are never shown: open is cancelled, save accepts the name offered.
class StandInDialogs : public tessavin::FileDialogs {
  public:
    tessavin::DialogOutcome pick_open(const tessavin::FileFilter&) override { return {}; }
    tessavin::DialogOutcome pick_save(const std::optional<std::string>& initial_name) override {
        if (!initial_name) return {};
        return {tessavin::DialogOutcome::Kind::Path, *initial_name};
    }
    void pick_open_files(const tessavin::OpenRequest&, tessavin::DialogDone done) override {
        done({});
    }
    void pick_save_in(const std::string&, const std::optional<std::string>& initial_name,
                      tessavin::DialogDone done) override {
        done({pick_save(initial_name)});
    }
};

class InlineTasks : public tessavin::TaskRunner {
  public:
    void spawn(std::function<void()> task) override { task(); }
};

const Scratch& scratch() {
    static const Scratch folder;
    return folder;
}

// Every own command but kNeverRun, as the call table lists them.
const std::vector<std::string_view>& fuzzed_commands() {
    static const std::vector<std::string_view> commands = [] {
        tessavin::AppState state(std::nullopt);
        StandInDialogs dialogs;
        tessavin::WindowLocks windows(scratch().window_locks());
        InlineTasks tasks;
        tessavin::CallTable table(tasks);
        tessavin::add_own_commands(table, {state, dialogs, windows, tasks});
        if (!table.has(kNeverRun)) fail("associate_files is not an own command");
        std::vector<std::string_view> names;
        // The names' storage is the table's: keep static copies.
        static std::vector<std::string> kept;
        for (const auto name : table.names()) kept.emplace_back(name);
        for (const auto& name : kept) {
            if (name != kNeverRun) names.push_back(name);
        }
        return names;
    }();
    return commands;
}

// Routes a call of `command` with a copy of `args` for `document` through the own commands'
// call table; it must be answered exactly once before the table hands back (tasks run at once).
void run_command(std::string_view command, const Json& args, std::string_view document) {
    Json copy = args;
    if (const auto path = copy.find("path"); path != copy.end() && path->is_string()) {
        const bool writes = command == "write_text_file" || command == "save_text_file";
        *path = writes ? scratch().written() : scratch().readable();
    }
    tessavin::AppState state(scratch().readable());
    StandInDialogs dialogs;
    tessavin::WindowLocks windows(scratch().window_locks());
    InlineTasks tasks;
    tessavin::CallTable table(tasks);
    tessavin::add_own_commands(table, {state, dialogs, windows, tasks});
    int answers = 0;
    table.route({std::string(command), std::move(copy),
                 tessavin::Responder([&answers](tessavin::Outcome) { ++answers; }),
                 std::string(document)});
    if (answers != 1) fail("an own command did not answer its call once");
}

// The descriptor list sent with the message, if any; takes the file's contents off `input`.
GUnixFDList* file_list(std::uint8_t flags, std::span<const std::uint8_t>& input) {
    std::span<const std::uint8_t> contents;
    if ((flags & kWithFile) != 0 && input.size() >= 2) {
        const std::size_t size = input[0] | (std::size_t{input[1]} << 8);
        contents = input.subspan(2, std::min(size, input.size() - 2));
        input = input.subspan(2 + contents.size());
    }
    if ((flags & kEmptyFileList) != 0) return g_unix_fd_list_new();
    if ((flags & kWithFile) == 0) return nullptr;

    const int fd = ::memfd_create("call-texts", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) fail("memfd_create");
    if (!contents.empty() &&
        ::write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
        fail("writing the memory file");
    }
    if ((flags & kUnsealed) == 0 &&
        ::fcntl(fd, F_ADD_SEALS, tessavin::bridge::kSharedTextSeals) != 0) {
        fail("sealing the memory file");
    }
    return g_unix_fd_list_new_from_array(&fd, 1);  // owns `fd` now
}

// The message parameters the input describes, or null when it names no usable type.
GVariant* parameters(std::uint8_t flags, std::span<const std::uint8_t> input) {
    if ((flags & kAnyType) == 0) {
        // Copied: the serialised form must be suitably aligned.
        g_autoptr(GBytes) bytes = g_bytes_new(input.data(), input.size());
        return g_variant_ref_sink(g_variant_new_from_bytes(
            G_VARIANT_TYPE(tessavin::bridge::kCallSignature), bytes, FALSE));
    }
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(input.data(), 0, input.size()));
    if (end == nullptr) return nullptr;
    const std::string type(input.begin(), input.begin() + (end - input.data()));
    if (!g_variant_type_string_is_valid(type.c_str()) ||
        !g_variant_type_is_definite(G_VARIANT_TYPE(type.c_str()))) {
        return nullptr;
    }
    const auto data = input.subspan(type.size() + 1);
    gpointer copy = g_memdup2(data.data(), data.size());
    return g_variant_ref_sink(g_variant_new_from_data(G_VARIANT_TYPE(type.c_str()), copy,
                                                      data.size(), FALSE, g_free, copy));
}

// What the bridge does with one call, short of running a command that is not to be run.
void handle(const tessavin::shell::CallMessage& message, GUnixFDList* files) {
    static const auto permissions =
        tessavin::PagePermissions::standard(tessavin::config::editor_url());
    const auto page_url = tessavin::judged_address(message.frame_uri, message.document_origin);
    // A refused call goes on all the same: its arguments are what is exercised here.
    (void)permissions.check(message.name, tessavin::CallSite{page_url, "main", "main"});

    auto args =
        tessavin::shell::parse_arguments(message.args_json, message.long_texts.get(), files);
    if (!args.ok()) {
        if (args.failure().reason.empty()) fail("arguments refused without a reason");
        return;
    }
    // The dispatcher counts on an object.
    const Json& object = args.value();
    if (!object.is_object()) fail("arguments that are not an object");
    const auto& commands = fuzzed_commands();
    for (const auto command : commands) run_command(command, object, message.document);
    // Any other name is answered as not found.
    if (message.name != kNeverRun &&
        std::find(commands.begin(), commands.end(), message.name) == commands.end()) {
        run_command(message.name, object, message.document);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzed_commands().empty()) fail("no own commands");
    (void)scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        if (tessavin::shell::decode_call_message(nullptr)) fail("a call without parameters");
        return 0;
    }
    const std::uint8_t flags = data[0];
    std::span<const std::uint8_t> input(data + 1, size - 1);
    g_autoptr(GUnixFDList) files = file_list(flags, input);
    g_autoptr(GVariant) message = parameters(flags, input);
    if (message == nullptr) return 0;

    const auto call = tessavin::shell::decode_call_message(message);
    if (!call) return 0;
    try {
        handle(*call, files);
    } catch (const std::bad_alloc&) {
        // The shell rejects such a call as out of memory; any other exception is a fault here.
    }
    return 0;
}
