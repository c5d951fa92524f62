#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/text/Font.h"

namespace testsupport {

// A bold face every Debian machine with fonts-dejavu-core has; the cases skip without it.
inline std::unique_ptr<engine::Font> TestFont() {
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                           "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"}) {
    if (std::filesystem::exists(path)) return engine::Font::FromFile(path);
  }
  return nullptr;
}

}  // namespace testsupport
