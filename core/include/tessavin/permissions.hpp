#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessavin/call_names.hpp"

namespace tessavin {

enum class PageOrigin { Local, Remote };

// A window or web-view label pattern, compiled once when the permission set is built.
class LabelPattern {
  public:
    explicit LabelPattern(std::string pattern);
    bool matches(std::string_view label) const;
    const std::string& text() const { return pattern_; }

  private:
    std::string pattern_;
};

struct OriginRequirement {
    PageOrigin kind = PageOrigin::Local;
    std::string remote_url_pattern;  // remote rows only
};

struct GrantRow {
    OriginRequirement origin;
    std::vector<LabelPattern> windows;
    std::vector<LabelPattern> webviews;
    std::optional<std::uint64_t> scope;
};

struct ScopeValues {
    std::vector<std::string> allow;
    std::vector<std::string> deny;

    // Whether `value` matches an allow pattern and no deny pattern ("*" wildcards).
    bool allows(std::string_view value) const;
};

// Who made a call: the address of the calling frame (not of the top page) and the
// labels of its window and web view.
struct CallSite {
    std::string_view page_url;
    std::string_view window_label;
    std::string_view webview_label;
};

struct Admission {
    std::vector<const GrantRow*> rows;  // the grant rows that matched (none for own commands)
    const ScopeValues* service_scope = nullptr;  // the called service's scope, if it has one
};

// Which page may call which operation. Built once at start-up; read-only afterwards.
class PagePermissions {
  public:
    // The application's permission set for an editor page served at editor_url.
    static PagePermissions standard(std::string_view editor_url);

    PageOrigin classify(std::string_view page_url) const;

    // Admits or refuses one call of `operation` (an own command name, or
    // "<service>.<operation>") from `site`.
    std::optional<Admission> check(std::string_view operation, const CallSite& site) const;

    // Whether the opener may open this address (its service scope).
    bool opener_allows(std::string_view url) const;

    // The scope of `service` ("opener"), or null when it has none.
    const ScopeValues* service_scope(std::string_view service) const;

    const std::map<std::string, std::vector<GrantRow>, std::less<>>& grants() const {
        return grants_;
    }

  private:
    struct Origin {
        std::string scheme;
        std::string host;
        int port = -1;
    };

    Origin editor_origin_;
    std::map<std::string, std::vector<GrantRow>, std::less<>> grants_;
    std::map<std::string, std::vector<GrantRow>, std::less<>> denials_;
    std::map<std::uint64_t, ScopeValues> row_scopes_;
    std::map<std::string, ScopeValues, std::less<>> service_scopes_;
};

// The address a call is judged by: the calling frame's address when it lies in the calling
// document's origin; otherwise "null", an opaque origin, which is always remote. So a call
// that speaks for another document than the frame now holds (a function kept across a
// navigation, an unload handler) is never judged as the frame's new page.
std::string_view judged_address(std::string_view frame_uri, std::string_view document_origin);

// The local pages' origins serialised as a document's `origin` reads them (scheme, host, and
// the port unless it is the scheme's default): the editor page's, when its address has one,
// and the application's.
std::vector<std::string> local_origins(std::string_view editor_url);

}  // namespace tessavin
