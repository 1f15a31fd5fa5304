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
inline constexpr std::string_view kPackageDescription = "Tessavin Notepad - Desktop";
inline constexpr std::string_view kPackageAuthors = "";

// Extensions offered by the open dialog and registered with the desktop, in this order.
inline constexpr std::array<std::string_view, 10> TEXT_EXTENSIONS = {
    "txt", "csv", "tsv", "ini", "md", "log", "json", "html", "css", "js"};

struct WindowSettings {
    std::string_view label;
    std::string_view title;
    std::string_view url;  // relative to the application origin
    int width;
    int height;
    int min_width;
    int min_height;
    bool resizable;
    bool maximizable;
    bool centered;
    bool zoom_hotkeys;
    bool private_browsing;
};

inline constexpr WindowSettings kMainWindow = {
    .label = "main",
    .title = kProductName,
    .url = "index.html",
    .width = 1100,
    .height = 750,
    .min_width = 640,
    .min_height = 480,
    .resizable = true,
    .maximizable = true,
    .centered = false,
    .zoom_hotkeys = false,
    .private_browsing = false,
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
