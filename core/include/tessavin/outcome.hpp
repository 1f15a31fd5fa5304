#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "tessavin/result.hpp"

namespace tessavin {

using Json = nlohmann::json;

// What a command call ends with: a JSON value for the page, or a failure whose reason is the
// message (the command's own French text, or one of the bridge's English texts).
// A large text result is a Json string that owns the bytes read from disk; it is
// moved, never copied or re-encoded, on its way to the bridge.
class Outcome : public Result<Json> {
  public:
    using Result<Json>::Result;
    using Result<Json>::failure;
    Outcome(Result<Json> result) : Result<Json>(std::move(result)) {}

    static Outcome success(Json value) { return Outcome(std::move(value)); }
    static Outcome failure(std::string message) { return Outcome(Failure{std::move(message)}); }

    // The failure's message.
    const std::string& error() const { return failure().reason; }
};

}  // namespace tessavin
