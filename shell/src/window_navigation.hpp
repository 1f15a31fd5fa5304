#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tessavin/call.hpp"

namespace tessavin::shell {

inline constexpr std::size_t kMaxUnseenRefusals = 16;

// The pending `wait_for_refused_download` calls: a long poll, answered {name} (the file's name
// as the site offered it) for each download refused (keep_window_for_the_editor), oldest
// first; refusals nobody waited for are kept (the last kMaxUnseenRefusals). One waits per
// document; a newer one replaces it. Main thread only.
class RefusedDownloads {
  public:
    void wait(Call& call);
    void refused(std::string name);
    void forget(std::string_view document);
    // Drops every pending wait (the web process that made them ended), not the refusals kept.
    void forget_all();

  private:
    struct Wait {
        std::string document;
        Responder responder;
    };

    std::vector<Wait> waiting_;
    std::deque<std::string> unseen_;
};

// The window shows the editor, and nothing from outside takes it away or writes into HOME:
// - a load of the main frame that no page asked for (a link dropped on the window, which the
//   engine would open in place of the editor) is refused;
// - a response the engine cannot show, or one sent as an attachment (a download), is refused,
//   in every frame;
// - every download the engine starts anyway is cancelled before it writes anything.
// Each refused download is told to `refusals`, which outlives the view and the context.
// The page's own navigations (the start page moving on to the editor, a reload, a link the
// page follows) and the shell's loads are let through.
void keep_window_for_the_editor(WebKitWebContext* context, WebKitWebView* web_view,
                                RefusedDownloads& refusals);

}  // namespace tessavin::shell
