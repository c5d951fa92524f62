#include "engine/text/FontLookup.h"

namespace engine {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const InstalledFont* ChooseFont(std::span<const InstalledFont> installed,
                                std::span<const FontWish> wishes) {
  for (const FontWish& wish : wishes) {
    for (const InstalledFont& font : installed) {
      if (font.path.empty()) continue;
      if (SameIgnoringCase(font.family, wish.family) && SameIgnoringCase(font.style, wish.style)) {
        return &font;
      }
    }
  }
  return nullptr;
}

}  // namespace engine
