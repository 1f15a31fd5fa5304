#include "announcer.hpp"

#include <webkit2/webkit2.h>

#include <cstring>

namespace tessavin::shell {
namespace {

// Long enough for a screen reader to look at the object after its showing event, short
// enough that a review of the window does not find an old message.
constexpr guint kShownMs = 3000;

// Takes the focus again where the page has it, keeping the selection: the engine's own object
// says that it has the focus, and the page's focused part says so once more after it.
constexpr const char* kFocusAgain = R"JS((() => {
  const active = document.activeElement;
  if (!active || active === document.body) return;
  const selection = getSelection();
  const ranges = [];
  for (let index = 0; index < (selection ? selection.rangeCount : 0); index++) {
    ranges.push(selection.getRangeAt(index));
  }
  active.blur();
  active.focus({ preventScroll: true });
  if (ranges.length === 0) return;
  selection.removeAllRanges();
  for (const range of ranges) selection.addRange(range);
})())JS";

// When the window comes back to the front, the web view's own object (a filler) reports the
// focus, and the page's focused part says nothing: Orca then stays on the empty filler, and
// reads nothing of the text (« lire tout » included) until the focus moves in the page.
void on_web_view_state_change(AtkObject*, const char* state, gboolean set, gpointer web_view) {
    if (!set || std::strcmp(state, "focused") != 0) return;
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(web_view), kFocusAgain, -1,
                                        "tessavin-focus", nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

Announcer::~Announcer() {
    if (hide_source_ != 0) g_source_remove(hide_source_);
}

GtkWidget* Announcer::wrap(GtkWidget* web_view) {
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), web_view);
    g_signal_connect_object(gtk_widget_get_accessible(web_view), "state-change",
                            G_CALLBACK(on_web_view_state_change), web_view, G_CONNECT_DEFAULT);
    GtkWidget* notification = gtk_drawing_area_new();
    gtk_widget_set_size_request(notification, 1, 1);
    gtk_widget_set_halign(notification, GTK_ALIGN_START);
    gtk_widget_set_valign(notification, GTK_ALIGN_END);
    gtk_widget_set_opacity(notification, 0.0);
    gtk_widget_set_can_focus(notification, FALSE);
    gtk_widget_set_no_show_all(notification, TRUE);
    atk_object_set_role(gtk_widget_get_accessible(notification), ATK_ROLE_NOTIFICATION);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), notification);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), notification, TRUE);
    notification_ = ref_object(notification);
    return overlay;
}

void Announcer::announce(Call& call) {
    const std::string text = call.take_string("text");
    if (text.empty()) call.reject_argument("text", "an empty text says nothing");
    if (text.size() > kMostBytes) {
        call.reject_argument("text", "at most " + std::to_string(kMostBytes) + " bytes of UTF-8");
    }
    say(text);
    call.respond(Outcome::success(nullptr));
}

void Announcer::say(const std::string& text) {
    if (!notification_) return;
    GtkWidget* notification = notification_.get();
    // A screen reader speaks a notification when it starts showing, not when its name changes.
    if (gtk_widget_get_visible(notification)) gtk_widget_hide(notification);
    atk_object_set_name(gtk_widget_get_accessible(notification), text.c_str());
    gtk_widget_show(notification);
    if (hide_source_ != 0) g_source_remove(hide_source_);
    hide_source_ = g_timeout_add(
        kShownMs,
        [](gpointer self) -> gboolean {
            static_cast<Announcer*>(self)->hide();
            return G_SOURCE_REMOVE;
        },
        this);
}

void Announcer::hide() {
    hide_source_ = 0;
    if (notification_) gtk_widget_hide(notification_.get());
}

}  // namespace tessavin::shell
