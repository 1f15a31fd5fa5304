#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The application's fixed configuration: identity, main window, addresses.
namespace tessavin::config {

inline constexpr std::string_view kProductName = "Tessavin Notepad";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "com.tessavin.notepad";
inline constexpr std::string_view kPackageName = "tessavin-notepad";

// Extensions offered by the open dialog and registered with the desktop, in this order.
inline constexpr std::array<std::string_view, 10> TEXT_EXTENSIONS = {
    "txt", "csv", "tsv", "ini", "md", "log", "json", "html", "css", "js"};

// The only window and its web view carry this label, which the grant table names.
inline constexpr std::string_view kMainWindowLabel = "main";

struct WindowSettings {
    std::string_view title;
    int width;
    int height;
    int min_width;
    int min_height;
    bool resizable;
};

inline constexpr WindowSettings kMainWindow = {
    .title = kProductName,
    .width = 1100,
    .height = 750,
    .min_width = 640,
    .min_height = 480,
    .resizable = true,
};

// The origin under which the shell serves its packed files.
inline constexpr std::string_view kAppScheme = "tessavin";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "tessavin://localhost/";
inline constexpr std::string_view kStartAddress = "tessavin://localhost/index.html";

// The editor page address compiled in (build option NOTEPAD_EDITOR_URL).
std::string_view editor_url();

// PEM certificate file trusted for the editor host, or empty (build option NOTEPAD_TRUSTED_CERT).
std::string_view trusted_cert_path();

// 16 x 16 window icon, 8-bit RGBA, rows top to bottom.
inline constexpr int kWindowIconSize = 16;
std::span<const std::uint8_t, 1024> window_icon_rgba();

}  // namespace tessavin::config
