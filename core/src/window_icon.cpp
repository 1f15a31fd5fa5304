#include "tessavin/config.hpp"

namespace tessavin::embedded {
std::string_view window_icon_rgba();
}

namespace tessavin::config {

std::span<const std::uint8_t, 1024> window_icon_rgba() {
    // The build refuses an icon file of any other size.
    const auto pixels = embedded::window_icon_rgba();
    return std::span<const std::uint8_t, 1024>(reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                               1024);
}

}  // namespace tessavin::config
