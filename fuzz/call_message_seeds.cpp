// Writes the call message fuzzer's seed inputs into the folder given, in the fuzzer's input
// layout (see call_message_fuzzer.cpp). fuzz/corpus/ holds its output:
//   build/fuzz/call_message_seeds fuzz/corpus
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge_protocol.hpp"

namespace {

// The values must match the fuzzer's Flags enum, since they are written raw as the first byte of
// an input.
constexpr std::uint8_t kAnyType = 1;
constexpr std::uint8_t kWithFile = 2;
constexpr std::uint8_t kUnsealed = 4;

constexpr std::string_view kEditorFrame = "https://tessavin.com/notepad.php";
constexpr std::string_view kEditorOrigin = "https://tessavin.com";

// An argument whose value travels in the memory file instead of the arguments' JSON.
struct LongText {
    std::string_view key;
    std::string_view text;
};

// One input before it is laid out. `message` holds the bare call data or, with kAnyType, the type
// string, a NUL and the data.
struct Seed {
    std::string name;
    std::uint8_t flags = 0;
    std::string file;  // the memory file's contents, with kWithFile
    std::string message;
};

// Gives an "ay" with a floating reference, which the enclosing g_variant_new takes over through
// "@ay".
GVariant* bytes(std::string_view text) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
}

// "a(stt)" for `texts`, laid one after the other into `file` as the web process does.
GVariant* long_texts(const std::vector<LongText>& texts, std::string& file) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(stt)"));
    for (const auto& text : texts) {
        // The offset is the file's size before this text is appended, so the order of these two
        // statements matters. For "notes.txt" and then the 7 bytes of "café\r\n", the entries are
        // (0, 9) and (9, 7). The casts are needed because a "t" is read from the variable
        // arguments as 64 bits.
        g_variant_builder_add(&builder, "(stt)", std::string(text.key).c_str(),
                              static_cast<guint64>(file.size()),
                              static_cast<guint64>(text.text.size()));
        file += text.text;
    }
    return g_variant_builder_end(&builder);
}

// Built with an explicit size because serialised data holds NUL bytes. The bytes are copied, so
// the result outlives `value`.
std::string serialised(GVariant* value) {
    return std::string(static_cast<const char*>(g_variant_get_data(value)),
                       g_variant_get_size(value));
}

// `flags` needs only the extras: kWithFile is added whenever there are long texts, so kUnsealed
// with one text becomes 4 | 2 = 6.
Seed call(std::string name, std::string_view frame, std::string_view origin,
          std::string_view operation, std::string_view args,
          const std::vector<LongText>& texts = {}, std::uint8_t flags = 0) {
    Seed seed{std::move(name), flags, {}, {}};
    // long_texts fills seed.file as a side effect while the message is built. The new variant's
    // floating reference is sunk so that g_autoptr releases a reference it owns.
    g_autoptr(GVariant) message = g_variant_ref_sink(g_variant_new(
        "(ssss@ay@a(stt))", std::string(frame).c_str(), std::string(origin).c_str(), "document-1",
        std::string(operation).c_str(), bytes(args), long_texts(texts, seed.file)));
    seed.message = serialised(message);
    if (!texts.empty()) seed.flags |= kWithFile;
    return seed;
}

// A message of another type than a call: the type string, a NUL, then the data.
Seed other_type(std::string name, GVariant* message) {
    // Takes over the floating reference of `message`, so callers can pass a fresh g_variant_new
    // directly.
    g_autoptr(GVariant) owned = g_variant_ref_sink(message);
    std::string text = g_variant_get_type_string(owned);
    // Added as a char: the string literal "\0" would append nothing. The fuzzer searches for this
    // NUL to find where the type ends.
    text += '\0';
    text += serialised(owned);
    return {std::move(name), kAnyType, {}, std::move(text)};
}

// Lays out the flags byte, the optional file block and the message. The message carries no length,
// because the fuzzer takes whatever remains as the parameters.
void write(const std::filesystem::path& folder, const Seed& seed) {
    std::string input(1, static_cast<char>(seed.flags));
    if ((seed.flags & kWithFile) != 0) {
        // Low byte first: the 23 bytes of "first line\nsecond line\n" give 0x17 0x00. Two bytes
        // count up to 65535, so a seed's file must not be longer.
        input += static_cast<char>(seed.file.size() & 0xFF);
        input += static_cast<char>(seed.file.size() >> 8);
        input += seed.file;
    }
    input += seed.message;
    // The seed's name becomes the file name, and an earlier file of that name is replaced.
    std::ofstream(folder / seed.name, std::ios::binary) << input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // A folder that already exists is fine; one that cannot be made throws and ends the run.
    std::filesystem::create_directories(folder);

    // Names must differ, or a later seed overwrites an earlier one. 1e999 is beyond the range of a
    // double, and the last entry has three strings before the arguments where a call has four, so
    // its type differs from the call signature.
    const std::vector<Seed> seeds = {
        call("read_text_file", kEditorFrame, kEditorOrigin, "read_text_file",
             R"({"path":"/home/user/notes.txt"})"),
        call("write_text_file", kEditorFrame, kEditorOrigin, "write_text_file",
             R"({"path":"notes.txt"})", {{"content", "first line\nsecond line\n"}}),
        call("two_long_texts", kEditorFrame, kEditorOrigin, "write_text_file", "{}",
             {{"path", "notes.txt"}, {"content", "caf\xC3\xA9\r\n"}}),
        call("unsealed_file", kEditorFrame, kEditorOrigin, "write_text_file",
             R"({"path":"notes.txt"})", {{"content", "text"}}, kUnsealed),
        call("pick_save_path", kEditorFrame, kEditorOrigin, "pick_save_path",
             R"({"defaultName":"notes.txt"})"),
        call("read_text_stream", kEditorFrame, kEditorOrigin, "read_text_stream",
             R"({"stream":"0123456789abcdef0123456789abcdef"})"),
        call("wrong_types", kEditorFrame, kEditorOrigin, "read_text_file",
             R"({"path":3,"content":[1],"stream":1.5,"defaultName":false})"),
        call("number_overflow", kEditorFrame, kEditorOrigin, "read_text_file",
             R"({"path":"notes.txt","size":1e999})"),
        call("opaque_origin", "data:text/html,<p>", tessavin::bridge::kOpaqueOrigin,
             "pick_open_path", "null"),
        call("service_not_an_object", "tessavin://localhost/index.html", "tessavin://localhost",
             "dialog.open", "[1,2]"),
        other_type("document_gone",
                   g_variant_new(tessavin::bridge::kDocumentGoneSignature, "document-1")),
        other_type("call_without_document",
                   g_variant_new("(sss@ay@a(stt))", std::string(kEditorFrame).c_str(),
                                 std::string(kEditorOrigin).c_str(), "open_from_arg", bytes("{}"),
                                 g_variant_new_array(G_VARIANT_TYPE("(stt)"), nullptr, 0))),
    };
    for (const auto& seed : seeds) write(folder, seed);
    return 0;
}
