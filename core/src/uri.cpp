/*
 * Splits an absolute URI into owned strings: uriparser marks ranges inside the caller's text, and
 * parse_uri copies them out before returning. ParsedUri frees the parser's structure on each way
 * out, early returns included. Lower-casing is a separate step that parse_uri leaves to its
 * callers.
 */
#include "uri.hpp"

#include <uriparser/Uri.h>

#include <algorithm>

namespace tessavin::detail {
namespace {

std::string range_text(const UriTextRangeA& range) {
    if (range.first == nullptr || range.afterLast == nullptr) {
        return {};
    }
    return std::string(range.first, range.afterLast);
}

bool range_present(const UriTextRangeA& range) {
    return range.first != nullptr;
}

class ParsedUri {
  public:
    ParsedUri() = default;
    // A copy would share the segment list and free it twice.
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;
    ~ParsedUri() { uriFreeUriMembersA(&uri_); }
    UriUriA* get() { return &uri_; }

  private:
    UriUriA uri_{};
};

}  // namespace

std::optional<UriParts> parse_uri(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    ParsedUri parsed;
    const char* error_position = nullptr;
    if (uriParseSingleUriExA(parsed.get(), text.data(), text.data() + text.size(),
                             &error_position) != URI_SUCCESS) {
        return std::nullopt;
    }
    const UriUriA& uri = *parsed.get();
    // Relative references such as "a/b" parse too, but have no scheme.
    if (!range_present(uri.scheme)) {
        return std::nullopt;
    }
    UriParts parts;
    parts.scheme = range_text(uri.scheme);
    if (range_present(uri.userInfo)) {
        parts.userinfo = range_text(uri.userInfo);
    }
    // An authority is present, possibly empty, exactly when the host text is set.
    if (range_present(uri.hostText)) {
        parts.host = range_text(uri.hostText);
    }
    parts.port = range_text(uri.portText);
    parts.rooted_path = parts.host.has_value() || uri.absolutePath == URI_TRUE;
    for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr;
         segment = segment->next) {
        parts.path_segments.push_back(range_text(segment->text));
    }
    return parts;
}

std::string ascii_lowercase(std::string_view text) {
    std::string lower(text);
    // Independent of the locale; bytes of multi-byte UTF-8 characters pass unchanged.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

}  // namespace tessavin::detail
