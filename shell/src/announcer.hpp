#pragma once

#include <gtk/gtk.h>

#include <string>

#include "gobject_ptr.hpp"
#include "tessavin/call.hpp"

namespace tessavin::shell {

// Says the page's announcements through a native object that screen readers present: the
// engine's live regions reach the accessibility bus, but Orca does not speak them, while it
// speaks any object of role notification that starts showing. The object is a transparent
// 1 x 1 pixel in a corner over the web view, shown with each message and hidden shortly after:
// it draws nothing, takes neither focus nor input and leaves the window's layout alone.
class Announcer {
  public:
    // A message takes at most this many bytes of UTF-8.
    static constexpr std::size_t kMostBytes = 4096;

    Announcer() = default;
    ~Announcer();
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    // The window's content: `web_view` with the notification over it. Once, with GTK running.
    GtkWidget* wrap(GtkWidget* web_view);

    // announce {text}: null once the notification shows `text`, hidden first if it showed
    // another message, so that each one starts showing and is spoken.
    void announce(Call& call);

  private:
    void say(const std::string& text);
    void hide();

    GObjectPtr<GtkWidget> notification_;  // null until wrap
    guint hide_source_ = 0;
};

}  // namespace tessavin::shell
