/*
 * Reads a command's JSON arguments, checking each one's type before handing it over. The path
 * readers build on the string readers: first the text, then a check for NUL, then the conversion
 * to a system path. A bad argument ends in reject_argument, which answers the call and throws
 * ArgumentError, so a handler stops at its first fault and whoever catches the exception has
 * nothing left to answer. Strings are moved out of `args`, so a key is to be read once.
 */
#include "tessavin/call.hpp"

#include "tessavin/text.hpp"

namespace tessavin {
namespace {

// How the JSON reader names a value of the wrong type.
std::string unexpected_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            // dump() already puts a JSON string in double quotes, so no backquotes are added.
            return "string " + value.dump();
        case Json::value_t::array:
            return "array";
        case Json::value_t::object:
            return "object";
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
    }
    return "value";
}

}  // namespace

// Answers first, then throws, and so never returns. The readers rely on this: after a rejected
// check they go on to use the member without another test.
void Call::reject_argument(std::string_view key, std::string_view description) {
    respond(Outcome::failure("invalid args `" + std::string(key) + "` for command `" + name +
                             "`: " + std::string(description)));
    throw ArgumentError{};
}

void Call::reject_type(std::string_view key, const Json& member, std::string_view expected) {
    reject_argument(
        key, "invalid type: " + unexpected_value(member) + ", expected " + std::string(expected));
}

std::string Call::take_string(std::string_view key, std::string_view expected) {
    const auto member = args.find(key);
    if (member == args.end()) {
        reject_argument(key, "command " + name + " missing required key " + std::string(key));
    }
    if (!member->is_string()) reject_type(key, *member, expected);
    // The member stays in `args` but its text has been moved away. A second read of the same key
    // would still pass the type check and return an unspecified string.
    return std::move(member->get_ref<std::string&>());
}

std::optional<std::string> Call::take_optional_string(std::string_view key,
                                                      std::string_view expected) {
    const auto member = args.find(key);
    // An absent key and an explicit null both mean "not given"; an empty string is a given value
    // and is returned.
    if (member == args.end() || member->is_null()) return std::nullopt;
    if (!member->is_string()) reject_type(key, *member, expected);
    return std::move(member->get_ref<std::string&>());
}

std::string Call::take_text_path(std::string_view key, std::string_view expected) {
    auto path = take_string(key, expected);
    if (path.find('\0') != std::string::npos) reject_argument(key, kNulInPathMessage);
    return path;
}

std::optional<std::string> Call::take_optional_text_path(std::string_view key,
                                                         std::string_view expected) {
    auto path = take_optional_string(key, expected);
    if (path && path->find('\0') != std::string::npos) reject_argument(key, kNulInPathMessage);
    return path;
}

// Two steps, so that the NUL check runs on the page's text before system_path converts it. A
// handler that wants the text as the page wrote it calls take_text_path instead.
std::string Call::take_path(std::string_view key, std::string_view expected) {
    return system_path(key, take_text_path(key, expected));
}

std::optional<std::string> Call::take_optional_path(std::string_view key,
                                                    std::string_view expected) {
    auto text = take_optional_text_path(key, expected);
    if (!text) return std::nullopt;
    return system_path(key, *text);
}

std::string Call::system_path(std::string_view key, const std::string& text) {
    auto path = path_from_page(text);
    if (!path) {
        reject_argument(key, "`" + text +
                                 "` ne désigne aucun fichier local : une adresse file: s’écrit "
                                 "file:///chemin, chaque octet hors ASCII en %XX");
    }
    // reject_argument has thrown if there was no path, so the value is there to move.
    return *std::move(path);
}

std::vector<std::string> Call::take_strings(std::string_view key, std::string_view expected) {
    const auto member = args.find(key);
    if (member == args.end()) {
        reject_argument(key, "command " + name + " missing required key " + std::string(key));
    }
    if (!member->is_array()) reject_type(key, *member, expected);
    std::vector<std::string> strings;
    strings.reserve(member->size());
    // Items are checked and moved one at a time, so a wrong type in third place is found after two
    // strings have left `args`; the call is already answered by then. An empty array gives an
    // empty vector.
    for (auto& item : *member) {
        if (!item.is_string()) reject_type(key, item, expected);
        strings.push_back(std::move(item.get_ref<std::string&>()));
    }
    return strings;
}

std::optional<bool> Call::optional_bool(std::string_view key) {
    const auto member = args.find(key);
    // Kept apart from false, so that the caller can apply a default of its own.
    if (member == args.end() || member->is_null()) return std::nullopt;
    if (!member->is_boolean()) reject_type(key, *member, "a boolean");
    return member->get<bool>();
}

std::uint64_t Call::take_count(std::string_view key, std::uint64_t most) {
    const auto member = args.find(key);
    if (member == args.end()) {
        reject_argument(key, "command " + name + " missing required key " + std::string(key));
    }
    // The JSON library may hold a whole number as signed or unsigned, so a signed one is accepted
    // from 0 up. -1 is refused here, before the conversion to unsigned could turn it into a huge
    // count, and 3.0 is refused as a floating point number.
    if (!member->is_number_unsigned() && !(member->is_number_integer() && *member >= 0)) {
        reject_type(key, *member, "a whole number from 0");
    }
    const auto value = member->get<std::uint64_t>();
    // The limit itself is allowed: with `most` at 10, 10 passes and 11 is rejected.
    if (value > most) reject_argument(key, "at most " + std::to_string(most));
    return value;
}

}  // namespace tessavin
