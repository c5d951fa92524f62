/*
 * Picks an installed face by walking the wishes in order of preference.
 */
#include "engine/text/FontLookup.h"

#include "engine/text/AsciiCase.h"

namespace engine {

const InstalledFont* ChooseFont(std::span<const InstalledFont> installed,
                                std::span<const FontWish> wishes) {
  for (const FontWish& wish : wishes) {
    for (const InstalledFont& font : installed) {
      // An entry without a path is passed over, even when its names match.
      if (font.path.empty()) continue;
      if (EqualsIgnoringCase(font.family, wish.family) && EqualsIgnoringCase(font.style, wish.style)) {
        // Points into the caller's list, so it lasts only as long as that does.
        return &font;
      }
    }
  }
  return nullptr;
}

}  // namespace engine
