#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"

namespace engine {

// An image asset. The pixels are read by the renderer when it first draws the texture;
// headless runs only need its identity and size.
class Texture final : public NamedObject {
 public:
  std::string sourcePath;  // asset path of the image file
  int width = 0;
  int height = 0;
  // Pixels made in code (a colour swatch), width × height, rows from the bottom; empty for an
  // image file, whose pixels the renderer reads from sourcePath.
  std::vector<Color> pixels;
};

}  // namespace engine
