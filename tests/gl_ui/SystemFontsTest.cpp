#include <gtest/gtest.h>

#include <filesystem>

#include "engine/gl/ui/SystemFonts.h"
#include "engine/text/Font.h"

namespace {

// This machine has the UI's faces (scripts/deps installs them): fontconfig finds the
// preferred one, and it is a font.
TEST(SystemFonts, FindsTheRoundedBoldFace) {
  const std::string file = engine::gl::FindUiFontFile();
  if (!std::filesystem::exists("/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf")) {
    GTEST_SKIP() << "fonts-comfortaa is not installed";
  }
  EXPECT_NE(file.find("Comfortaa-Bold"), std::string::npos) << file;
  EXPECT_NE(engine::Font::FromFile(file), nullptr);
}

}  // namespace
