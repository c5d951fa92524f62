// engine/window/FrameDrawer.h
#pragma once
namespace engine {
class World;
// Draws one frame of a world into the current GL context, on the window's thread; the
// window calls its drawers in order (the scene, then the UI) after the frame's update, then
// swaps. widthPx and heightPx are the drawable's size in pixels.
class FrameDrawer {
 public:
  virtual ~FrameDrawer() = default;
  virtual void Draw(const World& world, int widthPx, int heightPx) = 0;
};
}  // namespace engine
