#include "dialog_gate.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace tessavin::shell {
namespace {

// The service operations and own commands that show a dialog and answer when it closes.
constexpr std::array<std::string_view, 7> kDialogOperations = {
    "dialog.message", "dialog.open",     "dialog.save",       "pick_open_path",
    "pick_save_path", "pick_open_paths", "pick_save_path_in",
};

}  // namespace

bool DialogGate::shows_dialog(std::string_view operation) {
    return std::find(kDialogOperations.begin(), kDialogOperations.end(), operation) !=
           kDialogOperations.end();
}

std::optional<Responder> DialogGate::enter(std::string_view operation, Responder responder) const {
    if (shown_->exchange(true)) {
        responder.respond(Outcome::failure(std::string(kDialogAlreadyShown)));
        return std::nullopt;
    }
    // Answered or dropped unanswered, the call's end opens the gate: before its answer goes
    // out, so that the page may ask for the next dialog as soon as it has the answer.
    auto inner = std::make_shared<Responder>(std::move(responder));
    return Responder(std::string(operation), [shown = shown_, inner](Outcome outcome) {
        shown->store(false);
        inner->respond(std::move(outcome));
    });
}

}  // namespace tessavin::shell
