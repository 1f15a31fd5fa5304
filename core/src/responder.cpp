/*
 * Delivers the outcome of a call to its sink at most once. A responder destroyed or assigned over
 * while it still holds a sink first answers with a failure.
 */
#include "tessavin/responder.hpp"

#include "tessavin/call_names.hpp"

namespace tessavin {

std::string unknown_command_message(std::string_view name) {
    return "Command " + shown_name(name) + " not found";
}

std::string unanswered_call_message(std::string_view name) {
    return "command " + std::string(name) + " ended without an answer";
}

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        reject_unanswered();
        operation_ = std::move(other.operation_);
        // Emptying the source keeps its destructor from answering a call it no longer owns.
        sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
}

Responder::~Responder() {
    reject_unanswered();
}

void Responder::respond(Outcome outcome) {
    // The sink is taken out before it runs, so a second `respond` does nothing.
    if (auto sink = std::exchange(sink_, nullptr)) {
        sink(std::move(outcome));
    }
}

void Responder::reject_unanswered() {
    if (sink_) {
        // Runs from destructors: an answer that cannot be built is dropped rather than thrown.
        try {
            respond(Outcome::failure(unanswered_call_message(operation_)));
        } catch (...) {
            sink_ = nullptr;
        }
    }
}

}  // namespace tessavin
