#include "tessavin/files.hpp"

namespace tessavin {

std::variant<std::string, IoFailure> read_utf8_file(const std::string&) {
    return IoFailure{"not yet"};
}

std::optional<IoFailure> write_file_in_place(const std::string&, std::string_view) {
    return IoFailure{"not yet"};
}

}  // namespace tessavin
