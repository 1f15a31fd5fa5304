#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessavin/dispatcher.hpp"
#include "tessavin/outcome.hpp"

namespace tessavin::shell {

// One admitted call of a shell service operation ("dialog.open", "app.name", ...).
struct ServiceCall {
    std::string name;
    Json args;  // a JSON object
    Responder responder;

    // Optional members: absent or null is nothing; any other type than asked for
    // answers the call with the argument error and throws ArgumentError.
    std::optional<std::string> optional_string(std::string_view key);
    std::optional<bool> optional_bool(std::string_view key);
    std::string required_string(std::string_view key);

    // Answers the call with the argument error for `key` and throws ArgumentError.
    [[noreturn]] void reject_argument(std::string_view key, std::string_view description);
};

// Thrown after the call has been answered with an argument error.
struct ArgumentError {};

}  // namespace tessavin::shell
