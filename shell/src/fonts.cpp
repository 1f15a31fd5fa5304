/*
 * Collects the font names offered to the page: the installed families from Pango's default font
 * map, once filtered to monospace and once in full, and the family of the desktop's interface font
 * from GTK's settings, with "Sans" standing in when that is not known.
 */
#include "fonts.hpp"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tessavin::shell {
namespace {

constexpr char kFallbackProportional[] = "Sans";

enum class Spacing { Monospace, Any };

std::vector<std::string> installed_families(Spacing spacing) {
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    std::vector<std::string> names;
    for (int index = 0; index < count; ++index) {
        if (spacing == Spacing::Any || pango_font_family_is_monospace(families[index])) {
            names.emplace_back(pango_font_family_get_name(families[index]));
        }
    }
    // Only the array belongs to the caller; the families in it stay the font map's and must not be
    // unreferenced.
    g_free(families);
    std::sort(names.begin(), names.end());
    // std::unique removes only neighbouring duplicates, so the sort has to come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string interface_family() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return kFallbackProportional;
    g_autofree char* font = nullptr;
    g_object_get(settings, "gtk-font-name", &font, nullptr);
    if (font == nullptr) return kFallbackProportional;
    // The setting holds a size as well as a family: "Cantarell 11" yields "Cantarell".
    PangoFontDescription* description = pango_font_description_from_string(font);
    const char* family = pango_font_description_get_family(description);
    // Copied into a string because `family` points into the description freed next.
    std::string name = family != nullptr && *family != '\0' ? family : kFallbackProportional;
    pango_font_description_free(description);
    return name;
}

}  // namespace

Json font_families() {
    Json answer = Json::object();
    answer["monospace"] = installed_families(Spacing::Monospace);
    answer["all"] = installed_families(Spacing::Any);
    answer["proportional"] = interface_family();
    return answer;
}

}  // namespace tessavin::shell
