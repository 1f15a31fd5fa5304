#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

#include "tessavin/responder.hpp"

namespace tessavin::shell {

// The page's dialogs (message boxes and file dialogs) are shown one at a time: a call for
// another one while one is shown is refused at once. A page in a loop would otherwise fill
// the screen with dialogs (pick_open_path and pick_save_path each holding a worker thread
// while it is shown); and a user who asks again while a dialog is open expects that one, not
// a second one after it.
class DialogGate {
  public:
    // Whether `operation` shows a dialog.
    static bool shows_dialog(std::string_view operation);

    // The call's responder, wrapped so that answering it (from any thread) lets the next
    // dialog be shown; or nothing while another dialog is shown, the call answered with
    // the refusal.
    std::optional<Responder> enter(std::string_view operation, Responder responder) const;

  private:
    std::shared_ptr<std::atomic<bool>> shown_ = std::make_shared<std::atomic<bool>>(false);
};

// "Boîte de dialogue impossible : une autre boîte de dialogue est déjà ouverte"
inline constexpr std::string_view kDialogAlreadyShown =
    "Boîte de dialogue impossible : une autre boîte de dialogue est déjà ouverte";

}  // namespace tessavin::shell
