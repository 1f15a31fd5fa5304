#include "admin_save.hpp"

#include <gio/gio.h>
#include <pthread.h>

#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "tessavin/call_table.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/own_commands.hpp"

namespace tessavin::shell {
namespace {

constexpr const char* kPkexec = "/usr/bin/pkexec";
// pkexec's own statuses: the user dismissed the authentication, or polkit said no.
constexpr int kDismissed = 126;
constexpr int kNotAuthorized = 127;

// The helper beside the program in the build folder, else where it is installed.
std::optional<std::string> helper_path() {
    g_autofree char* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (executable == nullptr) return std::nullopt;
    g_autofree char* folder = g_path_get_dirname(executable);
    for (const char* relative : {"tessavin-notepad-save", TESSAVIN_INSTALLED_SAVE_HELPER}) {
        g_autofree char* candidate = g_build_filename(folder, relative, nullptr);
        g_autofree char* canonical = g_canonicalize_filename(candidate, nullptr);
        if (g_file_test(canonical, G_FILE_TEST_IS_EXECUTABLE)) return std::string(canonical);
    }
    return std::nullopt;
}

// A helper that refuses a path closes the pipe before reading the text: the write must fail
// with EPIPE, not end the program. The engine ignores SIGPIPE in this process, but a save must
// not depend on that: SIGPIPE goes to the thread that wrote, so holding it back there is enough,
// and one raised meanwhile is taken off before the thread lets it through again.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
    }
    ~SigpipeHeld() {
        const timespec now{};
        while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t before_{};
};

// The text into the helper's standard input, then closed. A helper that stopped reading (it
// refused the path) is no failure here: its status and message tell why.
Result<void> send_text(GSubprocess* process, std::string_view bytes) {
    GOutputStream* input = g_subprocess_get_stdin_pipe(process);
    g_autoptr(GError) error = nullptr;
    const SigpipeHeld held;
    gsize written = 0;
    if (!g_output_stream_write_all(input, bytes.data(), bytes.size(), &written, nullptr, &error) &&
        !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE)) {
        return Failure{
            std::string("le texte n’a pas pu être passé au programme d’enregistrement : ") +
            error->message};
    }
    g_output_stream_close(input, nullptr, nullptr);
    return {};
}

// The first line the helper or pkexec wrote on standard error, read to its end (a sentence
// or two, which the pipe holds while the text is sent).
std::string first_complaint(GSubprocess* process) {
    std::string text(64 * 1024, '\0');
    gsize size = 0;
    g_input_stream_read_all(g_subprocess_get_stderr_pipe(process), text.data(), text.size(), &size,
                            nullptr, nullptr);
    text.resize(size);
    return text.substr(0, text.find('\n'));
}

Outcome failed(const std::string& why) {
    return Outcome::failure("Écriture impossible : " + why);
}

Outcome run_helper(const std::string& path, std::string_view bytes) {
    const auto helper = helper_path();
    if (!helper) {
        return failed("le programme d’enregistrement tessavin-notepad-save est introuvable");
    }
    if (!g_file_test(kPkexec, G_FILE_TEST_IS_EXECUTABLE)) {
        return failed("pkexec est introuvable (paquets pkexec et polkitd)");
    }
    // No shell: pkexec runs the helper itself, the path one argument of its own.
    const char* argv[] = {kPkexec, helper->c_str(), path.c_str(), nullptr};
    g_autoptr(GError) error = nullptr;
    g_autoptr(GSubprocess) process =
        g_subprocess_newv(argv,
                          static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE |
                                                        G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                        G_SUBPROCESS_FLAGS_STDERR_PIPE),
                          &error);
    if (process == nullptr) {
        return failed(std::string("pkexec n’a pas démarré : ") + error->message);
    }
    const auto sent = send_text(process, bytes);
    const auto why = first_complaint(process);
    g_subprocess_wait(process, nullptr, nullptr);
    if (!sent.ok()) return failed(sent.failure().reason);
    if (!g_subprocess_get_if_exited(process)) {
        return failed("le programme d’enregistrement s’est arrêté avant la fin");
    }
    const int status = g_subprocess_get_exit_status(process);
    if (status == 0) {
        // The user may not be able to look at the file (a folder closed to them): no stamp then.
        auto stamp = file_stamp(path);
        Json answer = Json::object();
        answer["stamp"] = stamp.ok() ? std::move(stamp).value() : Json(nullptr);
        return Outcome::success(std::move(answer));
    }
    if (status == kDismissed) return Outcome::success(nullptr);
    if (status == kNotAuthorized) {
        return failed("l’enregistrement en tant qu’administrateur n’a pas été autorisé" +
                      (why.empty() ? std::string() : " (" + why + ")"));
    }
    // The helper's own message is the whole sentence, in French.
    if (!why.empty()) return Outcome::failure(why);
    return failed("le programme d’enregistrement a échoué (statut " + std::to_string(status) + ")");
}

}  // namespace

void save_as_administrator(Call& call, TaskRunner& io) {
    auto path = call.take_path("path");
    auto content = call.take_string("content");
    const auto encoding = *take_encoding(call, true);
    run_call_on(io, std::move(call),
                [path = std::move(path), content = std::move(content), encoding](Call& io_call) {
                    std::string encoded;
                    auto bytes = bytes_to_save(content, encoding, encoded);
                    if (!bytes.ok()) return io_call.respond(std::move(bytes).failure());
                    io_call.respond(run_helper(path, bytes.value()));
                });
}

}  // namespace tessavin::shell
