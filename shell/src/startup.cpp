#include "startup.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "automation.hpp"
#include "big_buffers.hpp"
#include "bridge.hpp"
#include "document_registry.hpp"
#include "extension_directory.hpp"
#include "file_watch.hpp"
#include "gtk_file_dialogs.hpp"
#include "main_window.hpp"
#include "page_calls.hpp"
#include "printing.hpp"
#include "spelling.hpp"
#include "start_error.hpp"
#include "tessavin/app_state.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/config.hpp"
#include "tessavin/window_locks.hpp"
#include "web_context.hpp"
#include "web_process_restarts.hpp"
#include "window_closing.hpp"
#include "window_drops.hpp"
#include "window_navigation.hpp"
#include "worker_pool.hpp"

namespace tessavin::shell {
namespace {

struct ProgramArguments {
    std::vector<std::string> args;  // args[0] is the program
    bool automation = false;
};

ProgramArguments program_arguments(int argc, char** argv) {
    ProgramArguments program{{argv, argv + argc}, false};
#ifdef TESSAVIN_AUTOMATION
    // Taken out before anything else looks at the arguments; the release build has no options.
    const auto flag = std::find(program.args.begin() + std::min(argc, 1), program.args.end(),
                                std::string("--automation"));
    if (flag != program.args.end()) {
        program.args.erase(flag);
        program.automation = true;
    }
#endif
    return program;
}

void open_application() {
    g_set_prgname(std::string(config::kPackageName).c_str());
    g_set_application_name(std::string(config::kProductName).c_str());
    // GTK is given no arguments: the program has no options, GTK's included.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = gdk_get_display_arg_name();
        throw StartError(display != nullptr ? std::string("cannot open display: ") + display
                                            : std::string("cannot open display"));
    }
}

// The engine starts connecting to a server as soon as the view is asked for one of its
// pages. Asking for the editor page and at once for the start page instead has that
// connection (TLS included) ready when the start page moves on, instead of opening it
// only then: the first navigation is replaced before the web process, still starting,
// has sent anything.
void load_start_page(WebKitWebView* web_view) {
    webkit_web_view_load_uri(web_view, std::string(config::editor_url()).c_str());
    webkit_web_view_load_uri(web_view, std::string(config::kStartAddress).c_str());
}

int run_shell(const ProgramArguments& program) {
    give_big_buffers_back();
    // Never freed: a read still stuck on the I/O threads when the window closes may wake up
    // while the process ends, and must find the state it works on.
    auto& state = *new AppState(launch_path_from_args(program.args),
                                missing_launch_path_from_args(program.args));
    make_storage_folders();
    keep_personal_words_in(page_storage_folder() + G_DIR_SEPARATOR_S "spelling");
    open_application();
    // The web process starts with the first load: begun before anything else is made, which
    // is all in place before the main loop runs and any of the page's events can come.
    const auto context = create_web_context({extension_directory(), program.automation});
    WebKitWebView* web_view = create_web_view(context.get(), program.automation);
    if (web_view == nullptr) throw StartError("la vue web n'a pas pu être créée");
    load_start_page(web_view);

    WindowHandle main_window;
    const auto permissions = PagePermissions::standard(config::editor_url());
    GtkFileDialogs dialogs(main_window);
    WorkerPool tasks(WorkerPool::AtEnd::JoinRunning);
    WorkerPool io(WorkerPool::AtEnd::LeaveRunning);
    // The page's sessions and drafts, in its storage, tell which window they belong to; the
    // locks beside them tell which of those windows are open.
    WindowLocks windows(path_from_utf8(page_storage_folder()) / "window-locks");
    WebProcessRestarts restarts;
    // What the shell keeps for the page's documents, let go when a document or its process goes.
    FileWatches watches;
    CloseRequests close_requests;
    Printing printing;
    RefusedDownloads refused_downloads;
    Spelling spelling;
    Announcer announcer;
    const DocumentRegistry documents(state.streams(), state.huge_files(), watches, close_requests,
                                     printing, refused_downloads);
    CallTable calls(tasks);
    add_page_calls(calls, {state, dialogs, windows, io, main_window, restarts, watches,
                           close_requests, printing, refused_downloads, spelling, announcer});
    Bridge bridge(permissions, calls, documents);

    bridge.connect(web_view);
    keep_window_for_the_editor(context.get(), web_view, refused_downloads);
    watch_drops(web_view);
    trim_context_menu(web_view, spelling);
    main_window.attach(
        create_main_window(web_view, page_storage_folder() + "/window-geometry.ini", announcer));
    restart_web_process_when_gone(web_view, restarts, main_window);
    close_requests.ask_page_before_closing(main_window.get());
    if (program.automation) serve_automation_sessions(context.get(), web_view, main_window.get());
    spelling.start(context.get(), web_view);
    // The history's thread starts once the program has: GTK and WebKit set the locale and the
    // environment while they start, which a thread reading them beside would trip over.
    g_timeout_add_seconds(
        1,
        [](gpointer) -> gboolean {
            take_up_pending_versions();
            return G_SOURCE_REMOVE;
        },
        nullptr);

    gtk_main();
    dialogs.shut_down();
    return 0;
}

}  // namespace

int run(int argc, char** argv) {
    try {
        return run_shell(program_arguments(argc, argv));
    } catch (const StartError& error) {
        std::fprintf(stderr, "erreur lors de l'exécution de l'application: %s\n", error.what());
        return 101;
    }
}

}  // namespace tessavin::shell
