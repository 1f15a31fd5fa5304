#include "tessavin/associations.hpp"

namespace tessavin {

const std::vector<std::string>& associated_mime_types() {
    static const std::vector<std::string> types;
    return types;
}
std::string exec_program_value(std::string_view executable) {
    return std::string(executable);
}
std::string desktop_entry_text(std::string_view) {
    return {};
}
std::string default_applications_block() {
    return {};
}

}  // namespace tessavin
