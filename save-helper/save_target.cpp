/*
 * Judges a save path in two stages, first by its spelling alone, then by what the file system
 * holds there. A badly spelled path is refused before any system call, so the later steps can rely
 * on a leading slash and no null byte. An entry already there must be a regular file, while a
 * missing one needs an existing parent folder.
 */
#include "save_target.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace tessavin::save_helper {
namespace {

Failure os_failure(int error_number) {
    return {std::string(std::strerror(error_number)) + " (os error " +
                std::to_string(error_number) + ")",
            error_number};
}

std::string_view kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "dossier";
    if (S_ISFIFO(mode)) return "tube nommé";
    if (S_ISSOCK(mode)) return "socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "périphérique";
    return "fichier spécial";
}

Result<void> check_spelling(std::string_view path) {
    if (path.empty() || path.front() != '/') {
        return Failure{"le chemin doit être absolu (commencer par « / »)"};
    }
    if (path.size() >= PATH_MAX) {
        return Failure{"chemin trop long (" + std::to_string(PATH_MAX - 1) + " octets au plus)"};
    }
    // c_str() would end at an embedded null, so lstat would look at a shorter path than the one
    // given.
    if (path.find('\0') != std::string_view::npos) {
        return Failure{"le chemin contient un caractère nul"};
    }
    // Each part after a slash: never empty, "." or "..", so that the path says plainly where.
    for (std::size_t start = 1; start <= path.size();) {
        // The last part has no slash after it, so min turns npos into the path's size. With
        // "/etc/", start reaches 5, equal to the size, and the empty part is refused.
        const auto end = std::min(path.find('/', start), path.size());
        const auto part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return Failure{
                "le chemin doit être écrit simplement, sans partie vide, « . » ni « .. »"};
        }
        start = end + 1;
    }
    return {};
}

}  // namespace

Result<Target> check_target(std::string_view path) {
    TRY(check_spelling(path));
    const std::string name(path);
    struct stat status {};
    // lstat reports a final symbolic link itself, where stat would report the file behind it.
    if (::lstat(name.c_str(), &status) == 0) {
        if (S_ISREG(status.st_mode)) return Target::Existing;
        if (S_ISLNK(status.st_mode)) {
            return Failure{"c’est un lien symbolique : enregistrez le fichier qu’il désigne"};
        }
        return Failure{"ce n’est pas un fichier ordinaire (" +
                       std::string(kind_of(status.st_mode)) + ")"};
    }
    if (errno != ENOENT) return os_failure(errno);
    // For "/notes", rfind gives 0 and max keeps one character, so the folder is "/" and not empty.
    const auto folder = name.substr(0, std::max<std::size_t>(name.rfind('/'), 1));
    if (::stat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return Failure{"le dossier " + folder + " n’existe pas", ENOENT};
        }
        return os_failure(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return Failure{folder + " n’est pas un dossier", ENOTDIR};
    }
    return Target::New;
}

}  // namespace tessavin::save_helper
