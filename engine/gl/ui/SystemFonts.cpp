#include "engine/gl/ui/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <vector>

#include "engine/text/FontLookup.h"

namespace engine::gl {

namespace {

// Every face of the family, once per family name it carries.
void ListFamily(FcConfig* config, std::string_view family, std::vector<InstalledFont>& out) {
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr);
  FcFontSet* set = FcFontList(config, pattern, wanted);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    FcChar8* style = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style) != FcResultMatch) continue;
    FcChar8* names = nullptr;
    for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &names) == FcResultMatch; ++n) {
      out.push_back({reinterpret_cast<const char*>(names), reinterpret_cast<const char*>(style),
                     reinterpret_cast<const char*>(file)});
    }
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(pattern);
}

}  // namespace

std::string FindUiFontFile() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::vector<InstalledFont> installed;
  for (const FontWish& wish : UI_FONT_WISHES) ListFamily(config, wish.family, installed);
  const InstalledFont* chosen = ChooseFont(installed);
  std::string path = chosen ? chosen->path : std::string();
  FcConfigDestroy(config);
  return path;
}

}  // namespace engine::gl
