#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "tessavin/outcome.hpp"

namespace tessavin {

class AppState;
class FileDialogs;
class TaskRunner;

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

// One page call as the bridge hands it over, after the permission check.
struct Call {
    std::string name;
    Json args;  // always a JSON object
    Responder responder;
    std::string document{};  // the token of the document that made the call
};

// Everything the commands reach besides their page arguments.
struct CommandContext {
    AppState& state;
    FileDialogs& dialogs;  // used from task threads only
    TaskRunner& tasks;
};

// The own commands. dispatch() returns false for any other name and leaves
// the call untouched, so that the caller can reject it as unknown.
class Dispatcher {
  public:
    explicit Dispatcher(CommandContext context) : context_(context) {}

    bool dispatch(Call& call);

    // Drops what the commands keep for a document that is gone (its open streams).
    void forget_document(std::string_view document);

    static bool is_command(std::string_view name);

  private:
    CommandContext context_;
};

}  // namespace tessavin

namespace tessavin {
// "Command {} not found"
std::string unknown_command_message(std::string_view name);

// "command {} ended without an answer": a call dropped before it was answered.
std::string unanswered_call_message(std::string_view name);
}  // namespace tessavin
