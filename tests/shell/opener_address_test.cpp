// What the opener hands to the desktop's default handler for the address a page gives it.
#include "opener_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tessavin/permissions.hpp"

namespace tessavin {
namespace {

using shell::opener_address;

// The page address from which each test builds its standard permission set.
constexpr std::string_view kEditor = "https://notepad.example.test/";

struct Accepted {
    std::string_view url;
    std::string_view handed_over;
};

// N is deduced from the array, so a test passes its table as it stands. The scope comes from the
// standard permission set rather than a handmade list, which ties these cases to what that set
// grants the opener.
template <std::size_t N>
void expect_handed_over(const Accepted (&cases)[N]) {
    const auto permissions = PagePermissions::standard(kEditor);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Comparing whole optionals lets a refused address show up as a failed case instead of
        // being dereferenced while empty.
        EXPECT_EQ(opener_address(c.url, permissions.service_scope("opener")),
                  std::optional<std::string>(c.handed_over));
    }
}

template <std::size_t N>
void expect_refused(const std::string_view (&urls)[N]) {
    const auto permissions = PagePermissions::standard(kEditor);
    for (const auto url : urls) {
        // PrintToString escapes control characters, so a failing address with a line feed or a NUL
        // stays readable in the trace; the string copy keeps the view's full length.
        SCOPED_TRACE(testing::PrintToString(std::string(url)));
        EXPECT_EQ(opener_address(url, permissions.service_scope("opener")), std::nullopt);
    }
}

TEST(OpenerAddress, HandsOverTheAddressAsParsedAndWrittenAgain) {
    // The scheme comes out in lower case while the host keeps its capitals, and dot segments are
    // resolved: "/a/../b" becomes "/b". User name, bracketed IPv6 host and port have to survive
    // the rewriting.
    const Accepted cases[] = {
        {"https://example.test", "https://example.test"},
        {"http://example.test/a/b?x=1&y=2#top", "http://example.test/a/b?x=1&y=2#top"},
        // Escapes stay as written: decoding these would change the address.
        {"https://example.test/a%2Fb?q=%26%3D%20", "https://example.test/a%2Fb?q=%26%3D%20"},
        {"HTTPS://Example.test/Page", "https://Example.test/Page"},
        {"https://example.test/a/../b", "https://example.test/b"},
        {"https://user@[::1]:8443/x", "https://user@[::1]:8443/x"},
        {"tel:+33123456789", "tel:+33123456789"},
        {"mailto:someone@example.test", "mailto:someone@example.test"},
        {"mailto:someone@example.test?subject=Hi&body=See%20you",
         "mailto:someone@example.test?subject=Hi&body=See%20you"},
    };
    expect_handed_over(cases);
}

TEST(OpenerAddress, MailtoLosesItsAttachmentFieldsAndKeepsTheOthersInOrder) {
    // Names are compared whole, after decoding and trimming, and in any case: "att%61ch" reads as
    // "attach" and goes, but "attached" and "attachments" stay. When the only field goes, its "?"
    // goes too. The kept fields keep their own separators, ";" or "&", and even the empty field in
    // "x=1&&y=2" remains. A fragment is dropped whole.
    const Accepted cases[] = {
        {"mailto:a@example.test?attach=/etc/passwd", "mailto:a@example.test"},
        {"mailto:a@example.test?subject=Hi&attach=%2Fetc%2Fpasswd&body=x&ATTACHMENT=~/.ssh/"
         "id_rsa&cc=b@example.test",
         "mailto:a@example.test?subject=Hi&body=x&cc=b@example.test"},
        // Any case, encoded names, blanks around the name, no value, ";" as a separator.
        {"MailTo:a@example.test?Attach=x&att%61ch=y&%20attachment%09=z&attach;attachment=w&to="
         "c@example.test",
         "mailto:a@example.test?to=c@example.test"},
        {"mailto:a@example.test?subject=Hi;attach=/etc/passwd;body=x",
         "mailto:a@example.test?subject=Hi;body=x"},
        {"mailto:a@example.test?attached=1&attachments=2&x=1&&y=2",
         "mailto:a@example.test?attached=1&attachments=2&x=1&&y=2"},
        // Some mail programs read fields after any "?", the fragment's included.
        {"mailto:a@example.test?subject=Hi#x?attach=/etc/passwd",
         "mailto:a@example.test?subject=Hi"},
    };
    expect_handed_over(cases);
}

TEST(OpenerAddress, RefusesSchemesOutsideTheOpenerScope) {
    // "httpsx" would pass a check that only compared the start of the scheme with "https". The
    // last two have no scheme at all, so there is nothing to look up in the scope.
    const std::string_view urls[] = {
        "javascript:alert(1)", "file:///etc/passwd",     "data:text/html,<script>alert(1)</script>",
        "ftp://example.test/", "httpsx://example.test/", "tessavin://localhost/index.html",
        "/etc/passwd",         "example.test",
    };
    expect_refused(urls);

    // The scope is the permission set's: without an opener scope nothing is opened.
    EXPECT_EQ(opener_address("https://example.test", nullptr), std::nullopt);
}

TEST(OpenerAddress, RefusesMalformedAddressesAndStrayCharacters) {
    using namespace std::string_view_literals;
    const std::string_view urls[] = {
        "",
        "https://a b",
        "https://example.test/a\tb",
        "https://example.test/\nSet-Cookie:x",
        "mailto:a@example.test?subject=Hi\r\nBcc:b@example.test",
        " https://example.test",
        "https://example.test ",
        "https://example.test/\x7f",
        "https://example.test/a\0b"sv,
        "https://ex\xc3\xa9mple.test/",
        "https://example.test/caf\xc3\xa9",
        "https://example.test/\xff",
        // Web addresses need a host.
        "https:///nohost",
        "https://",
        "http:/example.test",
        "https:example.test",
        // The host's escapes are decoded when parsing.
        "https://a%20b/",
        "https://a%0Ab/",
        "https://example.test/%zz",
        "https://example.test:99999/",
        "https://[zz]/",
    };
    expect_refused(urls);
}

TEST(OpenerAddress, HandsOverAVeryLongAddressWhole) {
    const auto permissions = PagePermissions::standard(kEditor);
    // 1 << 20 is 1,048,576 letters, and with the 24 characters before them and the 4 of "#end" the
    // address has 1,048,604. The fragment at the tail would be missing if anything cut it short.
    const std::string url = "https://example.test/?q=" + std::string(1 << 20, 'a') + "#end";
    EXPECT_EQ(opener_address(url, permissions.service_scope("opener")), url);
}

}  // namespace
}  // namespace tessavin
