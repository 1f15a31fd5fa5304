#include "tessavin/permissions.hpp"

namespace tessavin {

LabelPattern::LabelPattern(std::string pattern) : pattern_(std::move(pattern)) {}
bool LabelPattern::matches(std::string_view label) const {
    return label == pattern_;
}

PagePermissions PagePermissions::standard(std::string_view) {
    return {};
}
PageOrigin PagePermissions::classify(std::string_view) const {
    return PageOrigin::Remote;
}
std::optional<Admission> PagePermissions::check(std::string_view, const CallSite&) const {
    return std::nullopt;
}
bool PagePermissions::opener_allows(std::string_view) const {
    return false;
}

std::string refusal_message(std::string_view operation) {
    return "Command " + std::string(operation) + " not allowed by ACL";
}

}  // namespace tessavin
