#include "admin_save.hpp"

#include <gio/gio.h>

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

std::string first_line(GBytes* bytes) {
    if (bytes == nullptr) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data == nullptr ? "" : data, size);
    const auto end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

Outcome failed(const std::string& why) {
    return Outcome::failure("Écriture impossible : " + why);
}

Outcome run_helper(const std::string& path, std::string_view bytes) {
    const auto helper = helper_path();
    if (!helper)
        return failed("le programme d’enregistrement tessavin-notepad-save est introuvable");
    if (!g_file_test(kPkexec, G_FILE_TEST_IS_EXECUTABLE)) {
        return failed("pkexec est introuvable (paquets pkexec et polkitd)");
    }
    // No shell: pkexec runs the helper itself, the path one argument of its own.
    const char* argv[] = {kPkexec, helper->c_str(), path.c_str(), nullptr};
    g_autoptr(GError) error = nullptr;
    g_autoptr(GSubprocess) process =
        g_subprocess_newv(argv,
                          static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE |
                                                        G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                        G_SUBPROCESS_FLAGS_STDERR_PIPE),
                          &error);
    if (process == nullptr)
        return failed(std::string("pkexec n’a pas démarré : ") + error->message);
    g_autoptr(GBytes) text = g_bytes_new_static(bytes.data(), bytes.size());
    g_autoptr(GBytes) said = nullptr;
    g_autoptr(GBytes) complaint = nullptr;
    if (!g_subprocess_communicate(process, text, nullptr, &said, &complaint, &error)) {
        return failed(
            std::string("le texte n’a pas pu être passé au programme d’enregistrement : ") +
            error->message);
    }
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
    const auto why = first_line(complaint);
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
