#pragma once

#include <utility>
#include <vector>

#include "engine/core/WorldSystem.h"

namespace engine {

class Canvas;
class RectTransform;
class World;

// Places UI objects at the end of every frame (LateUpdate): overlay canvas roots follow the
// screen (centred, scaled by their CanvasScaler, as large as the screen in canvas units), then
// the rectangles that changed are laid out, parents before children. Added to a world by the
// first RectTransform or Canvas that wakes. A rectangle that changes queues itself, so a frame
// visits only those, however many rectangles exist.
class UiLayoutSystem : public WorldSystem {
 public:
  static UiLayoutSystem& Of(World& world);

  SystemOrder order() const override { return SystemOrder::UiLayout; }

  void LateUpdate(World& world) override;
  // Moves the overlay canvas roots to the current screen; their rectangles are laid out with
  // the rest.
  void UpdateCanvasRoots(World& world);

  void Register(RectTransform& rect);
  void Unregister(RectTransform& rect);
  void Queue(RectTransform& rect);

  // Rectangles changed since the last pass.
  std::size_t queuedCount() const { return dirty_.size(); }
  void Register(Canvas& canvas);
  void Unregister(Canvas& canvas);

 private:
  std::vector<RectTransform*> dirty_;  // in the order they changed
  std::vector<Canvas*> canvases_;
  std::vector<std::pair<int, RectTransform*>> pending_;
  std::size_t rects_ = 0;
};

}  // namespace engine
