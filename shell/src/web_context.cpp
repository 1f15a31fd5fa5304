#include "web_context.hpp"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>

#include "app_scheme.hpp"
#include "bridge_protocol.hpp"
#include "start_error.hpp"
#include "tessavin/config.hpp"
#include "tessavin/permissions.hpp"
#include "tessavin/text.hpp"

namespace tessavin::shell {
namespace {

constexpr char kStorageFolder[] = "tessavin-notepad";

std::string cache_folder() {
    g_autofree char* cache = g_build_filename(g_get_user_cache_dir(), kStorageFolder, nullptr);
    return cache;
}

// Made with its missing parents, private to the user, and writable by them.
void make_folder(const std::string& folder) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        throw StartError("impossible de créer le dossier " + folder + " : " + os_error_text(errno));
    }
    if (g_access(folder.c_str(), W_OK) != 0) {
        throw StartError("le dossier " + folder +
                         " n'est pas modifiable : " + os_error_text(errno));
    }
}

GObjectPtr<WebKitWebsiteDataManager> persistent_storage() {
    const auto data = page_storage_folder();
    const auto cache = cache_folder();
    return GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
}

void trust_editor_certificate(WebKitWebContext* context) {
    const std::string certificate_path(config::trusted_cert_path());
    if (certificate_path.empty()) return;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GTlsCertificate) certificate =
        g_tls_certificate_new_from_file(certificate_path.c_str(), &error);
    if (certificate == nullptr) {
        throw StartError("certificat de test illisible " + certificate_path + ": " +
                         error->message);
    }
    g_autoptr(GUri) editor =
        g_uri_parse(std::string(config::editor_url()).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (editor == nullptr || g_uri_get_host(editor) == nullptr) {
        throw StartError("adresse de l'éditeur invalide: " + std::string(config::editor_url()));
    }
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(editor));
}

// Tells the extension which documents may call at all: it refuses the others' calls itself.
void hand_local_origins(WebKitWebContext* context) {
    g_autoptr(GVariantBuilder) origins =
        g_variant_builder_new(G_VARIANT_TYPE(bridge::kLocalOriginsSignature));
    for (const auto& origin : local_origins(config::editor_url())) {
        g_variant_builder_add(origins, "s", origin.c_str());
    }
    webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                   g_variant_builder_end(origins));
}

}  // namespace

std::string page_storage_folder() {
    g_autofree char* data = g_build_filename(g_get_user_data_dir(), kStorageFolder, nullptr);
    return data;
}

void make_storage_folders() {
    // A home folder that is not there is never made: that is a mistake to tell, and the
    // engine's sandbox needs the home folder even when the XDG folders lie elsewhere.
    const char* home = g_get_home_dir();
    if (!g_file_test(home, G_FILE_TEST_EXISTS)) {
        throw StartError(std::string("le dossier personnel ") + home + " (HOME) n'existe pas");
    }
    if (!g_file_test(home, G_FILE_TEST_IS_DIR)) {
        throw StartError(std::string("le dossier personnel ") + home +
                         " (HOME) n'est pas un dossier");
    }
    make_folder(page_storage_folder());
    // The engine writes beside its own cache folder, in the user's cache folder itself.
    make_folder(cache_folder());
    make_folder(g_get_user_cache_dir());
}

GObjectPtr<WebKitWebContext> create_web_context(const WebContextOptions& options) {
    const auto storage = persistent_storage();
    GObjectPtr<WebKitWebContext> context(
        webkit_web_context_new_with_website_data_manager(storage.get()));

    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    webkit_web_context_set_web_extensions_directory(context.get(),
                                                    options.extension_directory.c_str());
    // Without this the sandboxed web process silently loads no extension.
    webkit_web_context_add_path_to_sandbox(context.get(), options.extension_directory.c_str(),
                                           TRUE);
    hand_local_origins(context.get());
    register_app_scheme(context.get());
    trust_editor_certificate(context.get());
    webkit_web_context_set_automation_allowed(context.get(), options.automation);
    return context;
}

}  // namespace tessavin::shell
