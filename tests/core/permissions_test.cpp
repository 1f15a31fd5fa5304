// Which page may call what: origin classification, the grant table, the check
// and the opener scope.
#include "tessavin/permissions.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "tessavin/responder.hpp"

namespace tessavin {
namespace {

constexpr const char* kEditor = "https://tessavin.com/notepad.php";

TEST(PageOrigin, OnlyTheApplicationOriginAndTheEditorsExactOriginAreLocal) {
    const auto permissions = PagePermissions::standard(kEditor);
    struct Case {
        const char* url;
        PageOrigin expected;
    };
    const auto L = PageOrigin::Local;
    const auto R = PageOrigin::Remote;
    const Case cases[] = {
        {"tessavin://localhost/index.html", L},
        {"TESSAVIN://LocalHost/index.html", L},
        {"https://tessavin.com/notepad.php", L},
        {"https://tessavin.com/other/page?x=1#top", L},
        {"https://TESSAVIN.COM/notepad.php", L},
        {"https://tessavin.com:443/notepad.php", L},
        {"https://tessavin.com", L},
        {"HTTPS://tessavin.com/", L},
        // another port, another scheme, another host
        {"https://tessavin.com:8443/notepad.php", R},
        {"http://tessavin.com/notepad.php", R},
        {"http://tessavin.com:443/notepad.php", R},
        {"wss://tessavin.com/", R},
        {"https://www.tessavin.com/", R},
        {"https://tessavin.com.evil.example/", R},
        {"https://evil.example/https://tessavin.com/", R},
        {"https://evil.example/?next=https://tessavin.com/", R},
        // credentials dressing one host up as another
        {"https://tessavin.com@evil.example/", R},
        {"https://tessavin.com:443@evil.example/", R},
        {"https://user@tessavin.com/", R},
        // the application scheme under another host or with a port
        {"tessavin://evil/index.html", R},
        {"tessavin://localhost:8080/index.html", R},
        {"tessavin:/index.html", R},
        // http(s) on localhost is not the application origin
        {"https://localhost/index.html", R},
        {"http://localhost/index.html", R},
        {"http://localhost:8080/", R},
        // opaque and local-file pages
        {"about:blank", R},
        {"about:srcdoc", R},
        {"data:text/html,<script>1</script>", R},
        {"blob:https://tessavin.com/7a1c", R},
        {"javascript:alert(1)", R},
        {"file:///home/user/page.html", R},
        // not an address at all
        {"", R},
        {"tessavin.com/notepad.php", R},
        {"https://tessavin.com/has space", R},
        {"https://tessavin.com:99999/", R},
        {"https://tessavin.com:-1/", R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(permissions.classify(c.url), c.expected);
    }
}

TEST(PageOrigin, AnEditorOnALocalPortIsMatchedOnThatPortOnly) {
    const auto permissions = PagePermissions::standard("https://localhost:47443/notepad.php");
    struct Case {
        const char* url;
        PageOrigin expected;
    };
    const Case cases[] = {
        {"https://localhost:47443/notepad.php", PageOrigin::Local},
        {"https://LOCALHOST:47443/x", PageOrigin::Local},
        {"https://localhost/notepad.php", PageOrigin::Remote},
        {"https://localhost:47444/notepad.php", PageOrigin::Remote},
        {"http://localhost:47443/notepad.php", PageOrigin::Remote},
        {"https://127.0.0.1:47443/notepad.php", PageOrigin::Remote},
        {"tessavin://localhost/index.html", PageOrigin::Local},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(permissions.classify(c.url), c.expected);
    }
}

TEST(PageOrigin, AnUnusableEditorAddressMakesNoPageOfItsOriginLocal) {
    const auto permissions = PagePermissions::standard("not an address");
    EXPECT_EQ(permissions.classify("https://tessavin.com/notepad.php"), PageOrigin::Remote);
    EXPECT_EQ(permissions.classify("not an address"), PageOrigin::Remote);
    EXPECT_EQ(permissions.classify("tessavin://localhost/index.html"), PageOrigin::Local);
}

TEST(GrantTable, HoldsOneLocalMainWindowRowForEachAdmittedServiceOperation) {
    const auto permissions = PagePermissions::standard(kEditor);
    const auto& grants = permissions.grants();
    const std::regex name_form(
        "(dialog|opener|event|app|path|image|menu|resources|tray|webview|"
        "window)\\.[a-z][a-z_]*");
    for (const auto& [operation, rows] : grants) {
        SCOPED_TRACE(operation);
        EXPECT_TRUE(std::regex_match(operation, name_form));
        ASSERT_EQ(rows.size(), 1u);
        const auto& row = rows.front();
        EXPECT_EQ(row.origin.kind, PageOrigin::Local);
        ASSERT_EQ(row.windows.size(), 1u);
        EXPECT_EQ(row.windows.front().text(), "main");
        EXPECT_TRUE(row.webviews.empty());
        EXPECT_FALSE(row.scope.has_value());
    }
    for (const char* named :
         {"dialog.message", "dialog.open", "dialog.save", "opener.open_url",
          "opener.reveal_item_in_dir", "app.name", "app.version", "app.identifier",
          "app.shell_version", "window.title", "window.inner_size", "window.is_maximized",
          "window.toggle_maximize"}) {
        EXPECT_TRUE(grants.contains(named)) << named;
    }
}

TEST(PermissionCheck, AdmitsAndRefusesByOriginOperationAndWindow) {
    const auto permissions = PagePermissions::standard(kEditor);
    const char* editor_page = "https://tessavin.com/notepad.php";
    const char* start_page = "tessavin://localhost/index.html";
    const char* other_site = "https://evil.example/";
    struct Case {
        const char* operation;
        const char* page;
        const char* window;
        bool admitted;
    };
    const Case cases[] = {
        // own commands: any local page, any window; never a remote page
        {"read_text_file", editor_page, "main", true},
        {"write_text_file", "https://tessavin.com/elsewhere?x", "main", true},
        {"associate_files", start_page, "main", true},
        {"open_from_arg", editor_page, "settings", true},
        {"pick_save_path", start_page, "", true},
        {"write_text_file", other_site, "main", false},
        {"read_text_file", "http://tessavin.com/notepad.php", "main", false},
        {"read_text_file", "https://tessavin.com:8443/notepad.php", "main", false},
        {"read_text_file", "about:blank", "main", false},
        {"open_text_stream", editor_page, "main", true},
        {"read_text_stream", other_site, "main", false},
        {"open_launch_stream", "about:blank", "main", false},
        {"save_text_file", editor_page, "main", true},
        {"save_text_file", other_site, "main", false},
        {"text_encodings", "about:blank", "main", false},
        {"pick_open_paths", other_site, "main", false},
        {"pick_save_path_in", start_page, "main", true},
        {"open_new_window", editor_page, "main", true},
        {"open_new_window", other_site, "main", false},
        // any name outside the services is the dispatcher's to answer, exact or not
        {"Read_text_file", editor_page, "main", true},
        {"read_text_file ", editor_page, "main", true},
        {"", editor_page, "main", true},
        {"Read_text_file", other_site, "main", false},
        // service operations: local pages in the window main only
        {"dialog.open", editor_page, "main", true},
        {"dialog.message", start_page, "main", true},
        {"window.is_maximized", editor_page, "main", true},
        {"dialog.open", editor_page, "settings", false},
        {"dialog.open", editor_page, "Main", false},
        {"dialog.open", editor_page, "main2", false},
        {"dialog.open", other_site, "main", false},
        {"dialog.open", "data:text/html,x", "main", false},
        // operations without a grant row
        {"dialog.confirm", editor_page, "main", false},
        {"opener.open_path", editor_page, "main", false},
        {"window.set_title", editor_page, "main", false},
        {"window.close", editor_page, "main", false},
        {"nothing.at_all", editor_page, "main", false},
        {"nothing.at_all", other_site, "main", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " from " + c.page + " in '" + c.window + "'");
        const CallSite site{c.page, c.window, c.window};
        EXPECT_EQ(permissions.check(c.operation, site).has_value(), c.admitted);
    }
}

TEST(PermissionCheck, HandsTheMatchedRowsAndTheServiceScopeToTheOperation) {
    const auto permissions = PagePermissions::standard(kEditor);
    const CallSite editor_in_main{"https://tessavin.com/notepad.php", "main", "main"};

    const auto own = permissions.check("read_text_file", editor_in_main);
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(own->rows.empty()) << "own commands are admitted without the table";
    EXPECT_EQ(own->service_scope, nullptr);

    const auto dialog = permissions.check("dialog.open", editor_in_main);
    ASSERT_TRUE(dialog.has_value());
    ASSERT_EQ(dialog->rows.size(), 1u);
    EXPECT_EQ(dialog->rows.front(), &permissions.grants().at("dialog.open").front());
    EXPECT_EQ(dialog->service_scope, nullptr);

    const auto opener = permissions.check("opener.open_url", editor_in_main);
    ASSERT_TRUE(opener.has_value());
    ASSERT_NE(opener->service_scope, nullptr);
    EXPECT_EQ(opener->service_scope->allow,
              (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
    EXPECT_TRUE(opener->service_scope->deny.empty());
}

TEST(OpenerScope, OpensOnlyMailTelephoneAndWebAddresses) {
    const auto permissions = PagePermissions::standard(kEditor);
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/docs", true},
        {"http://example.com", true},
        {"mailto:someone@example.com", true},
        {"tel:+33123456789", true},
        {"https://", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"tessavin://localhost/index.html", false},
        {"data:text/html,x", false},
        {"/etc/passwd", false},
        {"", false},
        {"http:/example.com", false},
        {" https://example.com", false},
        {"HTTPS://example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(permissions.opener_allows(c.url), c.allowed);
    }
    EXPECT_FALSE(permissions.opener_allows(std::string_view("https://a\0b", 11)));
}

// A call speaks for the document that made it: the frame's address counts only while it
// lies in that document's origin.
TEST(JudgedAddress, IsTheFrameAddressOnlyInsideTheCallingDocumentsOrigin) {
    struct Case {
        const char* frame_uri;
        const char* document_origin;
        const char* expected;
    };
    const Case cases[] = {
        {"https://tessavin.com/notepad.php", "https://tessavin.com",
         "https://tessavin.com/notepad.php"},
        {"https://tessavin.com:443/x?y#z", "https://tessavin.com",
         "https://tessavin.com:443/x?y#z"},
        {"https://LOCALHOST:8443/a", "https://localhost:8443", "https://LOCALHOST:8443/a"},
        {"tessavin://localhost/index.html", "tessavin://localhost",
         "tessavin://localhost/index.html"},
        // a function kept by a foreign document after its frame moved to the editor
        {"https://tessavin.com/notepad.php", "https://evil.example", "null"},
        {"https://tessavin.com/notepad.php", "http://tessavin.com", "null"},
        {"https://localhost:8443/notepad.php", "https://localhost:8444", "null"},
        {"tessavin://localhost/x", "https://localhost:8443", "null"},
        // opaque, stale or unreadable
        {"https://tessavin.com/notepad.php", "null", "null"},
        {"https://tessavin.com/notepad.php", "", "null"},
        {"https://tessavin.com/notepad.php", "https://tessavin.com/notepad.php", "null"},
        {"about:blank", "https://tessavin.com", "null"},
        {"about:srcdoc", "https://tessavin.com", "null"},
        {"https://user@tessavin.com/", "https://tessavin.com", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.frame_uri) + " from " + c.document_origin);
        EXPECT_EQ(judged_address(c.frame_uri, c.document_origin), c.expected);
    }
}

TEST(PermissionCheck, RefusalTextNamesTheOperationAsCalled) {
    EXPECT_EQ(refusal_message("write_text_file"), "Command write_text_file not allowed by ACL");
    EXPECT_EQ(refusal_message("dialog.confirm"), "Command dialog.confirm not allowed by ACL");
}

TEST(PermissionCheck, RefusalTextNamesAtMostTheFirst64BytesOfAName) {
    const std::string a64(64, 'a');
    const std::string e_acute = "\xC3\xA9";   // two bytes
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "read_text_file", "read_text_file"},
        {"exactly 64 bytes", a64, a64},
        {"65 bytes", a64 + "b", a64 + "…"},
        {"a huge name", std::string(64 << 20, 'x'), std::string(64, 'x') + "…"},
        {"two-byte character ending at byte 64", std::string(62, 'a') + e_acute + "zz",
         std::string(62, 'a') + e_acute + "…"},
        {"two-byte character across the cut", std::string(63, 'a') + e_acute,
         std::string(63, 'a') + "…"},
        {"three-byte character across the cut", std::string(62, 'a') + euro + "z",
         std::string(62, 'a') + "…"},
        {"multibyte, exactly 64 bytes", std::string(61, 'a') + euro, std::string(61, 'a') + euro},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal_message(c.name), "Command " + c.shown + " not allowed by ACL");
        EXPECT_EQ(unknown_command_message(c.name), "Command " + c.shown + " not found");
    }
}

TEST(PermissionCheck, LocalOriginsAreSerialisedAsADocumentReadsThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://localhost:47443/notepad.php", "https://localhost:47443"},
        {"https://Tessavin.COM/notepad.php", "https://tessavin.com"},
        {"https://tessavin.com:443/", "https://tessavin.com"},
        {"http://tessavin.com:80/x", "http://tessavin.com"},
        {"http://tessavin.com:8080/x", "http://tessavin.com:8080"},
    };
    for (const auto& [editor, origin] : cases) {
        SCOPED_TRACE(editor);
        EXPECT_EQ(local_origins(editor),
                  (std::vector<std::string>{origin, "tessavin://localhost"}));
        // The shell judges a document of that origin by its frame's address.
        EXPECT_EQ(judged_address(editor, origin), editor);
    }
    EXPECT_EQ(local_origins("not an address"), std::vector<std::string>{"tessavin://localhost"});
}

TEST(LabelPattern, MatchesTheLiteralLabelOnlyOrAWildcard) {
    const LabelPattern main("main");
    EXPECT_TRUE(main.matches("main"));
    for (const char* other : {"Main", "main2", "", " main", "mai"}) {
        EXPECT_FALSE(main.matches(other)) << other;
    }
    const LabelPattern any_editor("editor-*");
    EXPECT_TRUE(any_editor.matches("editor-2"));
    EXPECT_FALSE(any_editor.matches("main"));
}

}  // namespace
}  // namespace tessavin
