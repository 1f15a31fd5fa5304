/*
 * Finds the folder to load the web extension from by looking for the module file relative to the
 * running executable, whatever the current directory.
 */
#include "extension_directory.hpp"

#include <glib.h>

#include "start_error.hpp"

namespace tessavin::shell {

std::string extension_directory() {
    g_autofree char* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (executable == nullptr) throw StartError("chemin de l'exécutable introuvable");
    g_autofree char* folder = g_path_get_dirname(executable);

    // The build tree is tried first, so it wins when both places hold the module.
    for (const char* relative : {TESSAVIN_BUILD_EXTENSION_DIR, TESSAVIN_INSTALLED_EXTENSION_DIR}) {
        g_autofree char* candidate = g_build_filename(folder, relative, nullptr);
        g_autofree char* module = g_build_filename(candidate, TESSAVIN_EXTENSION_FILE, nullptr);
        if (g_file_test(module, G_FILE_TEST_IS_REGULAR)) {
            // Resolves any ".." left by joining the relative path to the executable's folder.
            g_autofree char* canonical = g_canonicalize_filename(candidate, nullptr);
            return canonical;
        }
    }
    throw StartError("extension web " TESSAVIN_EXTENSION_FILE " introuvable près de " +
                     std::string(executable));
}

}  // namespace tessavin::shell
