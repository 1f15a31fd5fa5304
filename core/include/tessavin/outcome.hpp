#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

namespace tessavin {

using Json = nlohmann::json;

// What a command call ends with: a JSON value for the page, or an error message
// (the command's own French text, or one of the bridge's English texts).
// A large text result is a Json string that owns the bytes read from disk; it is
// moved, never copied or re-encoded, on its way to the bridge.
class Outcome {
  public:
    static Outcome success(Json value) { return Outcome{std::move(value)}; }
    static Outcome failure(std::string message) { return Outcome{Error{std::move(message)}}; }

    bool ok() const { return std::holds_alternative<Json>(state_); }
    const Json& value() const& { return std::get<Json>(state_); }
    Json&& value() && { return std::get<Json>(std::move(state_)); }
    const std::string& error() const { return std::get<Error>(state_).message; }

  private:
    struct Error {
        std::string message;
    };
    explicit Outcome(Json value) : state_(std::move(value)) {}
    explicit Outcome(Error error) : state_(std::move(error)) {}

    std::variant<Json, Error> state_;
};

}  // namespace tessavin
