#pragma once

namespace engine {

// The size of the screen (or window) in pixels. Headless runs default to a phone held upright.
struct Screen {
  int width = 1080;
  int height = 1920;
};

}  // namespace engine
