// The engine alone: one GTK window with one web view that loads an address, with
// no extension and no page scripts. The reference for the notepad's start-up and memory.
//
//   bench-bare-window URL CERT_PEM [--drawn-like-notepad]
//
// Like the notepad, it runs the web process sandboxed and trusts CERT_PEM for the
// address's host only. --drawn-like-notepad also draws as the notepad does on a machine
// without a GPU (shell/src/main_window.cpp): no compositing, the engine's own caret blinking
// once a day, scrollbars that stay drawn; the reference for the processor time of a typed key.

#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static int fail(const char* what, const char* detail) {
    fprintf(stderr, "bench-bare-window: %s: %s\n", what, detail);
    return 1;
}

int main(int argc, char** argv) {
    const gboolean drawn_like_notepad = argc == 4 && strcmp(argv[3], "--drawn-like-notepad") == 0;
    if (argc != 3 && !drawn_like_notepad) {
        fprintf(stderr, "usage: bench-bare-window URL CERT_PEM [--drawn-like-notepad]\n");
        return 2;
    }
    const char* url = argv[1];
    if (!gtk_init_check(NULL, NULL)) return fail("cannot open display", "");
    if (drawn_like_notepad) {
        g_object_set(gtk_settings_get_default(), "gtk-cursor-blink-time", 24 * 60 * 60 * 1000,
                     "gtk-overlay-scrolling", FALSE, NULL);
    }

    g_autoptr(GError) error = NULL;
    g_autoptr(GTlsCertificate) certificate = g_tls_certificate_new_from_file(argv[2], &error);
    if (certificate == NULL) return fail(argv[2], error->message);
    g_autoptr(GUri) address = g_uri_parse(url, G_URI_FLAGS_NONE, &error);
    if (address == NULL || g_uri_get_host(address) == NULL) return fail("bad address", url);

    g_autoptr(WebKitWebContext) context = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_allow_tls_certificate_for_host(context, certificate,
                                                      g_uri_get_host(address));

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 750);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    if (drawn_like_notepad) {
        webkit_settings_set_hardware_acceleration_policy(
            webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
            WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_main();
    return 0;
}
