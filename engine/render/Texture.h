#pragma once

#include <string>

#include "engine/core/Object.h"

namespace engine {

// An image asset. The pixels are read by the renderer when it first draws the texture;
// headless runs only need its identity and size.
class Texture final : public NamedObject {
 public:
  std::string sourcePath;  // asset path of the image file
  int width = 0;
  int height = 0;
};

}  // namespace engine
