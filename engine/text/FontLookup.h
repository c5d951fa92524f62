#pragma once

#include <span>
#include <string>
#include <string_view>

namespace engine {

// A face installed on the system, as the font service lists it: one entry per family name
// (a face with several names comes once per name).
struct InstalledFont {
  std::string family;
  std::string style;
  std::string path;
};

struct FontWish {
  std::string_view family;
  std::string_view style;
};

// The UI's typeface, best first: the rounded bold face the screens are drawn for, then a bold
// face every Debian desktop has.
inline constexpr FontWish UI_FONT_WISHES[] = {
    {"Comfortaa", "Bold"},
    {"DejaVu Sans", "Bold"},
};

// The installed face that fulfils the earliest wish (family and style compared without letter
// case), or nullptr when none does. Among faces fulfilling the same wish the first listed wins.
const InstalledFont* ChooseFont(std::span<const InstalledFont> installed,
                                std::span<const FontWish> wishes = UI_FONT_WISHES);

}  // namespace engine
