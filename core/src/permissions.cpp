/*
 * Decides whether a page may call an operation. `standard` fills the grants, and `check`
 * classifies the page's address as local or remote, then looks for rows that fit the page's origin
 * and its window or webview. A fitting denial beats any grant, and without a fitting grant the
 * answer is nullopt. Own commands called from a local page skip the rows.
 */
#include "tessavin/permissions.hpp"

#include <algorithm>
#include <cstring>

#include "origin.hpp"
#include "permission_table.hpp"
#include "platform.hpp"
#include "tessavin/config.hpp"

namespace tessavin {
namespace {

// Shell-style wildcards ("*"), as in the opener scope and label patterns.
bool wildcard_matches(const std::string& pattern, std::string_view text) {
    // The C string passed below ends at the first NUL: "main" followed by a NUL and more text
    // would be compared as just "main".
    if (text.find('\0') != std::string_view::npos) {
        return false;
    }
    return pattern_matches(pattern.c_str(), std::string(text).c_str());
}

}  // namespace

LabelPattern::LabelPattern(std::string pattern) : pattern_(std::move(pattern)) {}

bool LabelPattern::matches(std::string_view label) const {
    // Without a wildcard the label must be equal: "main" does not match "main2".
    if (pattern_.find_first_of("*?[") == std::string::npos) {
        return label == pattern_;
    }
    return wildcard_matches(pattern_, label);
}

PagePermissions PagePermissions::standard(std::string_view editor_url) {
    PagePermissions permissions;
    // An editor address without a usable origin leaves the scheme empty, and `classify` then takes
    // no page for the editor.
    if (const auto editor = detail::web_origin(editor_url)) {
        permissions.editor_origin_ = {editor->scheme, editor->host, editor->port};
    }
    for (const auto operation : detail::kGrantedServiceOperations) {
        GrantRow row;
        row.origin.kind = PageOrigin::Local;
        row.windows.emplace_back(std::string(config::kMainWindowLabel));
        permissions.grants_[std::string(operation)].push_back(std::move(row));
    }
    permissions.service_scopes_["opener"] =
        ScopeValues{{"mailto:*", "tel:*", "http://*", "https://*"}, {}};
    return permissions;
}

PageOrigin PagePermissions::classify(std::string_view page_url) const {
    const auto origin = detail::web_origin(page_url);
    // Addresses such as about: or data: have no origin and count as remote.
    if (!origin) {
        return PageOrigin::Remote;
    }
    if (detail::is_application_origin(*origin)) {
        return PageOrigin::Local;
    }
    // Default ports are explicit in an origin, so an https address with or without :443 compares
    // equal.
    const bool is_editor_origin =
        !editor_origin_.scheme.empty() && origin->scheme == editor_origin_.scheme &&
        origin->host == editor_origin_.host && origin->port == editor_origin_.port;
    return is_editor_origin ? PageOrigin::Local : PageOrigin::Remote;
}

std::optional<Admission> PagePermissions::check(std::string_view operation,
                                                const CallSite& site) const {
    const PageOrigin origin = classify(site.page_url);
    // Own commands declare no permissions: a local page may call any name outside the
    // services' "<service>.<operation>" names, and the dispatcher answers the unknown ones.
    const bool names_own_command = operation.find('.') == std::string_view::npos;
    if (origin == PageOrigin::Local && names_own_command) {
        return Admission{};
    }
    const auto row_fits = [&](const GrantRow& row) {
        const bool origin_fits =
            row.origin.kind == PageOrigin::Local
                ? origin == PageOrigin::Local
                : origin == PageOrigin::Remote &&
                      wildcard_matches(row.origin.remote_url_pattern, site.page_url);
        const auto label_is = [](std::string_view label) {
            return [label](const LabelPattern& pattern) { return pattern.matches(label); };
        };
        // A row that names neither webviews nor windows fits nothing, since any_of is false on an
        // empty list.
        return origin_fits &&
               (std::any_of(row.webviews.begin(), row.webviews.end(),
                            label_is(site.webview_label)) ||
                std::any_of(row.windows.begin(), row.windows.end(), label_is(site.window_label)));
    };
    if (const auto denied = denials_.find(operation);
        denied != denials_.end() &&
        std::any_of(denied->second.begin(), denied->second.end(), row_fits)) {
        return std::nullopt;
    }
    const auto granted = grants_.find(operation);
    if (granted == grants_.end()) {
        return std::nullopt;
    }
    Admission admission;
    for (const auto& row : granted->second) {
        if (row_fits(row)) {
            // Points into `grants_`, so an admission must not outlive these permissions.
            admission.rows.push_back(&row);
        }
    }
    if (admission.rows.empty()) {
        return std::nullopt;
    }
    // The service is what precedes the first dot: "opener.x" gives "opener". It is null for a
    // service without a scope.
    admission.service_scope = service_scope(operation.substr(0, operation.find('.')));
    return admission;
}

// A denied pattern wins over an allowed one, and an empty allow list allows nothing.
bool ScopeValues::allows(std::string_view value) const {
    const auto matches = [value](const std::string& pattern) {
        return wildcard_matches(pattern, value);
    };
    return std::none_of(deny.begin(), deny.end(), matches) &&
           std::any_of(allow.begin(), allow.end(), matches);
}

const ScopeValues* PagePermissions::service_scope(std::string_view service) const {
    const auto scope = service_scopes_.find(service);
    return scope == service_scopes_.end() ? nullptr : &scope->second;
}

bool PagePermissions::opener_allows(std::string_view url) const {
    const ScopeValues* scope = service_scope("opener");
    return scope != nullptr && scope->allows(url);
}

}  // namespace tessavin
