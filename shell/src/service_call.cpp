/*
 * Reads typed members from the JSON arguments of a call and turns a bad one into an answer. Each
 * reader looks the member up and checks its type; on a mismatch reject_argument answers the call
 * and throws, so the operation that asked is left at once. Whoever catches ArgumentError must not
 * answer again.
 */
#include "service_call.hpp"

namespace tessavin::shell {
namespace {

std::string argument_error(std::string_view operation, std::string_view key,
                           std::string_view description) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(operation) +
           "`: " + std::string(description);
}

// The member named `key`, or null when it is absent or JSON null.
const Json* present_member(const Json& args, std::string_view key) {
    // The pointer leads into `args`, so it holds only while that object stays unchanged.
    const auto member = args.find(key);
    return member == args.end() || member->is_null() ? nullptr : &*member;
}

}  // namespace

void ServiceCall::reject_argument(std::string_view key, std::string_view description) {
    responder.respond(Outcome::failure(argument_error(name, key, description)));
    throw ArgumentError{};
}

std::optional<std::string> ServiceCall::optional_string(std::string_view key) {
    const Json* member = present_member(args, key);
    if (member == nullptr) return std::nullopt;
    if (!member->is_string()) {
        reject_argument(
            key, "invalid type: " + std::string(member->type_name()) + ", expected a string");
    }
    return member->get<std::string>();
}

std::string ServiceCall::required_string(std::string_view key) {
    // optional_string treats absent and null alike, so absence is tested first: {} reports a
    // missing key, while {"title": null} passes here and is refused below as null.
    if (!args.contains(key)) {
        reject_argument(key, "command " + name + " missing required key " + std::string(key));
    }
    auto value = optional_string(key);
    if (!value) reject_argument(key, "invalid type: null, expected a string");
    return *std::move(value);
}

std::optional<bool> ServiceCall::optional_bool(std::string_view key) {
    const Json* member = present_member(args, key);
    if (member == nullptr) return std::nullopt;
    if (!member->is_boolean()) {
        reject_argument(
            key, "invalid type: " + std::string(member->type_name()) + ", expected a boolean");
    }
    return member->get<bool>();
}

}  // namespace tessavin::shell
