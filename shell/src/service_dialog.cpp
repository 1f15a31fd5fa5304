// The dialog service: message boxes and the open and save dialogs.

#include <gtk/gtk.h>

#include <memory>

#include "boxed.hpp"
#include "file_chooser.hpp"
#include "service_operations.hpp"
#include "tessavin/config.hpp"
#include "tessavin/dialogs.hpp"

namespace tessavin::shell::operations {
namespace {

// An absent kind compares unequal to both strings, so it falls through to the information icon, as
// does a kind this code does not know.
GtkMessageType message_type(const std::optional<std::string>& kind) {
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

// An empty result answers null. Otherwise `as_list` sets the shape: two chosen files give an array
// of two paths, and a single choice gives a bare string unless several were allowed, when it is an
// array of one. The first entry that has no path fails the whole answer, and the paths gathered
// before it are dropped.
Outcome chooser_answer(const ChooserResult& chosen, bool as_list) {
    if (chosen.empty()) return Outcome::success(nullptr);
    Json paths = Json::array();
    for (const auto& outcome : chosen) {
        auto path = page_path(outcome, PathForm::Lossy);
        if (!path) return Outcome::failure("URL is not a valid path: " + outcome.value);
        paths.push_back(*std::move(path));
    }
    // `front()` needs an element: the early return on an empty result and one push per outcome
    // guarantee it.
    return Outcome::success(as_list ? std::move(paths) : std::move(paths.front()));
}

// Absent and null both mean no filters; one malformed entry refuses the whole call rather than
// being skipped.
std::vector<ChooserFilter> filters_of(Call& call) {
    std::vector<ChooserFilter> filters;
    const auto member = call.args.find("filters");
    if (member == call.args.end() || member->is_null()) return filters;
    // The code after each `malformed()` reads the value as if it had the right type, so
    // `reject_argument` must leave by throwing, not return.
    const auto malformed = [&call] {
        call.reject_argument("filters",
                             "expected a sequence of { name: string, extensions: string[] }");
    };
    if (!member->is_array()) malformed();
    for (const auto& item : *member) {
        // The order matters: `value()` throws on anything but an object, so `is_object()` is
        // tested first. The null default makes a missing member fail the type test like a wrong
        // one, and the `item["name"]` reads below, on a const object, need the key to exist.
        if (!item.is_object() || !item.value("name", Json()).is_string() ||
            !item.value("extensions", Json()).is_array()) {
            malformed();
        }
        ChooserFilter filter{item["name"].get<std::string>(), {}};
        for (const auto& extension : item["extensions"]) {
            if (!extension.is_string()) malformed();
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

// `defaultPath`: a folder to start in, or a file whose folder and name are proposed.
void apply_default_path(Call& call, ChooserRequest& request) {
    // A folder such as /home/u/docs only sets where the chooser starts. For /home/u/notes.txt, the
    // folder becomes /home/u and the proposed name notes.txt, whether or not that file exists.
    const auto default_path = call.take_optional_text_path("defaultPath");
    if (!default_path || default_path->empty()) return;
    if (g_file_test(default_path->c_str(), G_FILE_TEST_IS_DIR)) {
        request.initial_folder = *default_path;
        return;
    }
    g_autofree char* folder = g_path_get_dirname(default_path->c_str());
    // When the parent is no folder either, the start folder stays unset but the name is still
    // proposed.
    if (g_file_test(folder, G_FILE_TEST_IS_DIR)) request.initial_folder = folder;
    g_autofree char* name = g_path_get_basename(default_path->c_str());
    request.initial_name = name;
}

// The answer comes after this function has returned, so the responder is moved out of the call and
// kept alive by the callback.
void show_chooser(Call& call, const ServiceContext& context, ChooserRequest request) {
    auto responder = std::make_shared<Responder>(std::move(call.responder));
    const bool as_list = request.multiple;
    show_file_chooser(context.main_window.get(), request,
                      [responder, as_list](ChooserResult chosen) {
                          responder->respond(chooser_answer(chosen, as_list));
                      });
}

// Lives as long as the dialog it is attached to, so that the answer can be sent from the dialog's
// signals.
struct OpenMessage {
    Responder responder;
};

}  // namespace

// Answers null when the user closes the box.
void dialog_message(Call& call, const ServiceContext& context) {
    const std::string message = call.take_string("message");
    const auto title = call.take_optional_string("title");
    const auto kind = call.take_optional_string("kind");

    // The text goes in as an argument of "%s", so a percent sign in it is shown and not read as a
    // format. Being destroyed with its parent, the box also answers when the main window goes
    // first.
    GtkWidget* dialog =
        gtk_message_dialog_new(context.main_window.get(), GTK_DIALOG_DESTROY_WITH_PARENT,
                               message_type(kind), GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog),
                         title ? title->c_str() : std::string(config::kProductName).c_str());
    gtk_window_set_role(GTK_WINDOW(dialog), "message");

    gpointer open = box(OpenMessage{std::move(call.responder)});
    // Gives the dialog ownership of the box. Object data is freed when the dialog is finalized,
    // after its "destroy" signal, so the handler below can still read it.
    g_object_set_data_full(G_OBJECT(dialog), "tessavin-pending", open, destroy_box<OpenMessage>);
    // Every response only destroys the dialog; the answer itself is left to the "destroy" handler,
    // so that a button, the window's close and the parent's end share one path.
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* box, int, gpointer) {
                         gtk_widget_destroy(GTK_WIDGET(box));
                     }),
                     nullptr);
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         boxed<OpenMessage>(data).responder.respond(Outcome::success(nullptr));
                     }),
                     open);
    gtk_window_present(GTK_WINDOW(dialog));
}

// `multiple` and `directory` are independent: both together ask for several folders, and the
// answer is then a list.
void dialog_open(Call& call, const ServiceContext& context) {
    ChooserRequest request;
    request.title = call.take_optional_string("title").value_or("");
    request.filters = filters_of(call);
    request.multiple = call.optional_bool("multiple").value_or(false);
    request.mode = call.optional_bool("directory").value_or(false)
                       ? ChooserRequest::Mode::OpenFolder
                       : ChooserRequest::Mode::OpenFile;
    apply_default_path(call, request);
    // `apply_default_path` proposes a name when the path is not a folder; opening keeps only the
    // start folder.
    request.initial_name.reset();
    show_chooser(call, context, std::move(request));
}

// `multiple` is left at its default here, and `show_chooser` takes the answer's shape from it.
void dialog_save(Call& call, const ServiceContext& context) {
    ChooserRequest request;
    request.mode = ChooserRequest::Mode::Save;
    request.title = call.take_optional_string("title").value_or("");
    request.filters = filters_of(call);
    apply_default_path(call, request);
    show_chooser(call, context, std::move(request));
}

}  // namespace tessavin::shell::operations
