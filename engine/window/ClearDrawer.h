#pragma once

#include "engine/window/FrameDrawer.h"

namespace engine {

// Fills the frame with the main camera's background colour (the scene's fog colour when there
// is no main camera), so that the window shows the level's colour before anything is drawn on
// it. The scene renderer takes its place.
class ClearDrawer : public FrameDrawer {
 public:
  void Draw(const World& world, int widthPx, int heightPx) override;
};

}  // namespace engine
