// The operating system's part of the core on Windows (platform.hpp), and the type of a
// file's bytes, which Windows does not read from content.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "file_guess.hpp"
#include "platform.hpp"
#include "tessavin/file_system.hpp"

namespace tessavin {
namespace {

// Whether `letter` is in the bracket expression that starts `pattern`; `pattern` is left on
// its closing bracket.
bool bracket_matches(const char*& pattern, char letter) {
    const char* at = pattern + 1;
    const bool negated = *at == '!';
    if (negated) ++at;
    bool matched = false;
    const char* first = at;
    while (*at != '\0' && (*at != ']' || at == first)) {
        char low = *at;
        if (low == '\\' && at[1] != '\0') low = *++at;
        char high = low;
        if (at[1] == '-' && at[2] != ']' && at[2] != '\0') {
            high = at[2];
            if (high == '\\' && at[3] != '\0') high = *++at;
            at += 2;
        }
        if (letter >= low && letter <= high) matched = true;
        ++at;
    }
    if (*at != ']') return letter == '[';  // no closing bracket: a plain "["
    pattern = at;
    return matched != negated;
}

}  // namespace

// Written out: Windows' own matchers (PathMatchSpec) know no brackets nor quoting, and the
// same label must match the same patterns on both systems.
bool pattern_matches(const char* pattern, const char* text) {
    const char* star = nullptr;
    const char* star_text = nullptr;
    while (*text != '\0') {
        const char* next = pattern;
        bool step = false;
        if (*pattern == '*') {
            star = pattern++;
            star_text = text;
            continue;
        }
        if (*pattern == '?') {
            step = true;
        } else if (*pattern == '[') {
            const bool closed = std::strchr(pattern + 1, ']') != nullptr;
            step = bracket_matches(next, *text);
            if (!closed) next = pattern;
        } else if (*pattern == '\\' && pattern[1] != '\0') {
            next = pattern + 1;
            step = *next == *text;
        } else {
            step = *pattern != '\0' && *pattern == *text;
        }
        if (step) {
            pattern = next + 1;
            ++text;
        } else if (star != nullptr) {
            pattern = star + 1;
            text = ++star_text;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

std::string account_home_folder() {
    if (const char* profile = std::getenv("USERPROFILE"); profile != nullptr && *profile != '\0') {
        return profile;
    }
    return "C:\\";
}

std::optional<std::string> running_executable() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size()) {
        path.resize(path.size() * 2);
    }
    if (length == 0) return std::nullopt;
    path.resize(length);
    return utf8_of(std::filesystem::path(path));
}

// Windows keeps "who may write" in the file's access list, which a save would find out; the
// read-only attribute is what asks for a file to be left as it is.
bool may_write(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(path_from_utf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND;
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// Windows has no such program; a desktop that reads the files finds them all the same.
void refresh_desktop_database(const std::string&) {}

// Windows has no type database to read (its file types go by name, not content): a file
// that is not text is "binary data" there, without a type.
std::string guessed_mime_type(std::string_view) {
    return "application/octet-stream";
}

}  // namespace tessavin
