#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "tessavin/outcome.hpp"

namespace tessavin {

// Answers one page call, exactly once. Move-only; a responder dropped without an
// answer rejects the call, so no page promise is ever left hanging.
class Responder {
  public:
    using Sink = std::function<void(Outcome)>;

    Responder() = default;
    explicit Responder(Sink sink) : sink_(std::move(sink)) {}
    Responder(std::string operation, Sink sink)
        : operation_(std::move(operation)), sink_(std::move(sink)) {}
    Responder(Responder&& other) noexcept
        : operation_(std::move(other.operation_)), sink_(std::exchange(other.sink_, nullptr)) {}
    Responder& operator=(Responder&& other) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    // Answers the call; later answers are ignored.
    void respond(Outcome outcome);

    // Names the call in the rejection given when it is dropped unanswered.
    void set_operation(std::string operation) { operation_ = std::move(operation); }

    bool answered() const { return !sink_; }

  private:
    void reject_unanswered();

    std::string operation_;
    Sink sink_;
};

// "Command {} not found"
std::string unknown_command_message(std::string_view name);

// "command {} ended without an answer": a call dropped before it was answered.
std::string unanswered_call_message(std::string_view name);

}  // namespace tessavin
