// The fixed configuration and the packed start page.
#include "tessavin/config.hpp"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tessavin/start_page.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

TEST(StartPage, IsTheThreeLinePageThatMovesOnToTheEditor) {
    const auto page = packed_file("/index.html");
    ASSERT_TRUE(page.has_value());
    // The page is compared byte for byte, down to its last newline. The address macro sits between
    // two literals and is joined to them at compile time, so it has to be a string literal itself.
    const std::string expected =
        "<!doctype html>\n"
        "<html><head><meta charset=\"utf-8\"><title>Tessavin Notepad</title></head>\n"
        "<body><script>location.replace(\"" TESSAVIN_EXPECTED_EDITOR_URL
        "\");</script></body></html>\n";
    EXPECT_EQ(*page, expected);
}

TEST(StartPage, NoOtherPathIsServed) {
    // The lookup is by exact path: a change of case, a missing leading slash, an added query or a
    // trailing slash is enough to find nothing.
    for (const char* path : {"/", "", "index.html", "/index.htm", "/INDEX.HTML", "/index.html?x=1",
                             "/index.html/", "/../index.html", "/notepad.php", "/favicon.ico"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(packed_file(path).has_value());
    }
}

// The one caller is compiled out on Windows, where the function would otherwise raise an unused
// warning. A page that unpacks to more than 64 KiB does not fit the buffer, and the expectation on
// the decoder's result reports it.
[[maybe_unused]] std::string brotli_decoded(const std::string& packed) {
    std::vector<std::uint8_t> decoded(1 << 16);
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    std::size_t decoded_size = decoded.size();
    EXPECT_EQ(
        BrotliDecoderDecompress(packed.size(), reinterpret_cast<const std::uint8_t*>(packed.data()),
                                &decoded_size, decoded.data()),
        BROTLI_DECODER_RESULT_SUCCESS);
    return {reinterpret_cast<const char*>(decoded.data()), decoded_size};
}

TEST(StartPagePacking, WritesTheAddressAsAScriptStringThatCannotEndTheScript) {
#ifdef _WIN32
    GTEST_SKIP() << "the start page packer runs on the build machine; the Linux build tests it";
#else
    testing::ScratchFolder folder;
    const auto page_template = folder.path("index.html");
    testing::write_bytes(page_template, "<script>go(@EDITOR_URL_LITERAL@);</script>\n");
    struct Case {
        const char* address;
        const char* literal;
    };
    const Case cases[] = {
        {"https://h/notepad.php", "\"https://h/notepad.php\""},
        {"https://h/</script><script>alert(1)//",
         "\"https://h/\\u003c/script>\\u003cscript>alert(1)//\""},
        {"https://h/\"quote\\back", "\"https://h/\\\"quote\\\\back\""},
        {"https://h/<!--", "\"https://h/\\u003c!--\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto packed = folder.path("index.html.br");
        const std::string command = std::string("'") + TESSAVIN_PACK_START_PAGE + "' '" +
                                    page_template + "' '" + c.address + "' '" + packed + "'";
        // Stops the test on failure, since the packed file read next could be the one left by the
        // case before.
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(brotli_decoded(testing::read_bytes(packed)),
                  std::string("<script>go(") + c.literal + ");</script>\n");
    }
#endif
}

TEST(StartPagePacking, RefusesATemplateWithoutExactlyOnePlaceholder) {
#ifdef _WIN32
    GTEST_SKIP() << "the start page packer runs on the build machine; the Linux build tests it";
#else
    testing::ScratchFolder folder;
    // No placeholder at all, then two of them: both must make the packer exit with an error.
    for (const char* text : {"<script></script>", "@EDITOR_URL_LITERAL@ @EDITOR_URL_LITERAL@"}) {
        SCOPED_TRACE(text);
        testing::write_bytes(folder.path("index.html"), text);
        const std::string command = std::string("'") + TESSAVIN_PACK_START_PAGE + "' '" +
                                    folder.path("index.html") + "' https://h/ '" +
                                    folder.path("out.br") + "' 2>/dev/null";
        EXPECT_NE(std::system(command.c_str()), 0);
    }
#endif
}

TEST(Configuration, CarriesTheBuildOptionsAndTheWindowIcon) {
    EXPECT_EQ(config::editor_url(), TESSAVIN_EXPECTED_EDITOR_URL);
    // The icon is square, with four bytes for each pixel.
    EXPECT_EQ(config::window_icon_rgba().size(),
              std::size_t{config::kWindowIconSize * config::kWindowIconSize * 4});
}

}  // namespace
}  // namespace tessavin
