// tessavin-notepad-save PATH: saves the text read from standard input (a pipe) at PATH with the
// notepad's crash-safe save. The notepad starts it through pkexec, which runs it as root once
// polkit allows the action com.tessavin.notepad.save; the notepad itself never runs as root.
//
// Standard output says « Enregistré : PATH » on success (status 0); standard error says why
// not, in French: status 2 for a refusal before anything was read, 1 for a failed save.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "save_target.hpp"
#include "tessavin/files.hpp"
#include "tessavin/text_streams.hpp"

namespace {

constexpr int kSaveFailed = 1;
constexpr int kRefused = 2;

int refuse(const std::string& why) {
    std::cerr << "Enregistrement refusé : " << why << '\n';
    return kRefused;
}

// The whole of standard input, or why not; the notepad's own size limit holds here too.
tessavin::Result<std::string> read_text() {
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const auto got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) return text;
        if (got < 0) {
            if (errno == EINTR) continue;
            return tessavin::Failure{"lecture du texte : " + std::string(std::strerror(errno)) +
                                         " (os error " + std::to_string(errno) + ")",
                                     errno};
        }
        if (text.size() + static_cast<std::size_t>(got) > tessavin::TextStreams::kMaxFileSize) {
            return tessavin::Failure{"texte trop long (" +
                                     tessavin::size_text(tessavin::TextStreams::kMaxFileSize) +
                                     " au plus)"};
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return refuse(
            "un seul argument attendu, le chemin du fichier (le texte arrive par "
            "l’entrée standard)");
    }
    const std::string path = argv[1];
    if (const auto target = tessavin::save_helper::check_target(path); !target.ok()) {
        return refuse(path + " : " + target.failure().reason);
    }
    if (::isatty(STDIN_FILENO) == 1) {
        return refuse("le texte doit arriver par un tube, pas par un terminal");
    }
    // A new file is readable by all, as files under /etc are, whatever umask pkexec passed on.
    ::umask(022);
    auto text = read_text();
    if (!text.ok()) return refuse(text.failure().reason);
    if (const auto saved = tessavin::write_file_in_place(path, text.value()); !saved.ok()) {
        std::cerr << "Écriture impossible : " << saved.failure().reason << '\n';
        return kSaveFailed;
    }
    std::cout << "Enregistré : " << path << '\n';
    return 0;
}
