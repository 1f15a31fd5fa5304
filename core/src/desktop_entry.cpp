// The texts that associate_files writes: the desktop entry and the default applications.
#include "tessavin/associations.hpp"
#include "tessavin/config.hpp"

namespace tessavin {
namespace {

// Characters that the desktop entry rules reserve in an Exec program.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

// A desktop entry value is itself an escaped string.
std::string escaped_value(std::string_view text) {
    // The four characters below become two each: a tab turns into a backslash and a "t".
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

const std::vector<std::string>& associated_mime_types() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. The desktop entry and the defaults block both read this list, which keeps the types
    // they name the same.
    static const std::vector<std::string> types = [] {
        std::vector<std::string> list;
        for (const auto extension : config::TEXT_EXTENSIONS) {
            // An extension "abc" gives "text/abc".
            list.push_back("text/" + std::string(extension));
        }
        // What the shared MIME database really gives these extensions.
        for (const auto* type :
             {"text/plain", "text/markdown", "application/json", "text/tab-separated-values",
              "text/x-log", "application/javascript", "text/javascript"}) {
            list.emplace_back(type);
        }
        return list;
    }();
    return types;
}

// Works in two layers: first the quoting of an Exec program, then the escaping of any entry value.
// For /opt/a$b the first gives "/opt/a\$b" with its quotes, and the second doubles the backslash:
// "/opt/a\\$b".
std::string exec_program_value(std::string_view executable) {
    const bool needs_quotes = executable.find_first_of(kReservedInExec) != std::string_view::npos ||
                              executable.find('%') != std::string_view::npos;
    std::string program;
    if (needs_quotes) {
        program += '"';
    }
    for (char c : executable) {
        // A lone percent sign starts a field code such as %f, so a literal one is doubled:
        // /opt/50% is written "/opt/50%%", quotes included.
        if (c == '%') {
            program += "%%";
            continue;
        }
        // Inside the quotes only these four need a backslash; the quotes themselves cover the
        // other reserved characters, such as a space or "&".
        if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            program += '\\';
        }
        program += c;
    }
    if (needs_quotes) {
        program += '"';
    }
    // Must come after the quoting: a reader undoes the value's escapes first, then the quotes.
    return escaped_value(program);
}

std::string desktop_entry_text(std::string_view executable) {
    std::string mime_list;
    for (const auto& type : associated_mime_types()) {
        // Every type ends with a semicolon, the last one included, as a desktop entry list allows.
        mime_list += type + ";";
    }
    // " %f" is added after the program has been quoted and escaped, so it stays a field code,
    // which the launcher replaces with the file to open.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           std::string(config::kProductName) +
           "\n"
           "Exec=" +
           exec_program_value(executable) +
           " %f\n"
           "MimeType=" +
           mime_list +
           "\n"
           "Terminal=false\n"
           "Categories=Utility;TextEditor;\n"
           "Icon=tessavin-notepad\n";
}

std::string default_applications_block() {
    // The leading newline puts the header on a line of its own even when the text before it ends
    // without one.
    std::string block = "\n[Default Applications]\n";
    for (const auto& type : associated_mime_types()) {
        block += type + "=" + std::string(kDesktopFileName) + "\n";
    }
    return block;
}

}  // namespace tessavin
