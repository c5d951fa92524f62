#include "engine/gl/ui/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/platform/SharedLibrary.h"
#include "engine/text/FontLookup.h"

namespace engine::gl {

namespace {

// fontconfig, loaded the first time a font is looked for: the game's executable does not link
// it, so that a headless run does not load it and the libraries it brings (freetype, expat,
// png, brotli), which would cost a headless start-up more than its own work.
struct Fontconfig {
  decltype(&::FcInitLoadConfigAndFonts) InitLoadConfigAndFonts;
  decltype(&::FcConfigDestroy) ConfigDestroy;
  decltype(&::FcPatternCreate) PatternCreate;
  decltype(&::FcPatternDestroy) PatternDestroy;
  decltype(&::FcPatternAddString) PatternAddString;
  decltype(&::FcPatternGetString) PatternGetString;
  decltype(&::FcObjectSetBuild) ObjectSetBuild;
  decltype(&::FcObjectSetDestroy) ObjectSetDestroy;
  decltype(&::FcFontList) FontList;
  decltype(&::FcFontSetDestroy) FontSetDestroy;

  // The loaded library (it stays loaded to the exit), or null after one warning saying why.
  static const Fontconfig* Load() {
    static Fontconfig fc;
    static const bool loaded = [] {
      constexpr const char* kName = "libfontconfig.so.1";
      std::string why;
      void* library = shared_library::Open(kName, why);
      bool all = library != nullptr;
      auto resolve = [&](const char* name, auto& function) {
        if (all) all = shared_library::Resolve(library, kName, name, function, why);
      };
      resolve("FcInitLoadConfigAndFonts", fc.InitLoadConfigAndFonts);
      resolve("FcConfigDestroy", fc.ConfigDestroy);
      resolve("FcPatternCreate", fc.PatternCreate);
      resolve("FcPatternDestroy", fc.PatternDestroy);
      resolve("FcPatternAddString", fc.PatternAddString);
      resolve("FcPatternGetString", fc.PatternGetString);
      resolve("FcObjectSetBuild", fc.ObjectSetBuild);
      resolve("FcObjectSetDestroy", fc.ObjectSetDestroy);
      resolve("FcFontList", fc.FontList);
      resolve("FcFontSetDestroy", fc.FontSetDestroy);
      if (!all) Log::Warning("fontconfig: " + why);
      return all;
    }();
    return loaded ? &fc : nullptr;
  }
};

// Every face of the family, once per family name it carries.
void ListFamily(const Fontconfig& fc, FcConfig* config, std::string_view family,
                std::vector<InstalledFont>& out) {
  const std::string name(family);
  FcPattern* pattern = fc.PatternCreate();
  fc.PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* wanted = fc.ObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr);
  FcFontSet* set = fc.FontList(config, pattern, wanted);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    FcChar8* style = nullptr;
    if (fc.PatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    if (fc.PatternGetString(set->fonts[i], FC_STYLE, 0, &style) != FcResultMatch) continue;
    FcChar8* names = nullptr;
    for (int n = 0; fc.PatternGetString(set->fonts[i], FC_FAMILY, n, &names) == FcResultMatch; ++n) {
      out.push_back({reinterpret_cast<const char*>(names), reinterpret_cast<const char*>(style),
                     reinterpret_cast<const char*>(file)});
    }
  }
  if (set) fc.FontSetDestroy(set);
  fc.ObjectSetDestroy(wanted);
  fc.PatternDestroy(pattern);
}

}  // namespace

std::string FindUiFontFile() {
  const Fontconfig* fc = Fontconfig::Load();
  if (!fc) return {};
  FcConfig* config = fc->InitLoadConfigAndFonts();
  if (!config) return {};
  std::vector<InstalledFont> installed;
  for (const FontWish& wish : UI_FONT_WISHES) ListFamily(*fc, config, wish.family, installed);
  const InstalledFont* chosen = ChooseFont(installed);
  std::string path = chosen ? chosen->path : std::string();
  fc->ConfigDestroy(config);
  return path;
}

}  // namespace engine::gl
