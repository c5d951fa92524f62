#pragma once

#include <array>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

// Overlay canvases are drawn over the scene in screen pixels; world-space canvases are placed
// in the scene like any object (their units are world units).
enum class CanvasRenderMode : int { ScreenSpaceOverlay, WorldSpace };
constexpr auto EnumNames(CanvasRenderMode) {
  return std::array<std::string_view, 2>{"ScreenSpaceOverlay", "WorldSpace"};
}

// The root of a piece of UI; drawn while enabled. An overlay canvas that is not inside another
// canvas is a root: UiLayoutSystem keeps it at the centre of the screen, scaled by its
// CanvasScaler, so every UI object's transform().position() is its point on the screen in
// pixels. A canvas without a RectTransform gets one when it wakes.
class CanvasScaler;
class RectTransform;

class Canvas : public Behaviour {
 public:
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;  // higher draws later, on top

  // Inside another canvas (which then decides where it is).
  bool isNested() const;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  friend class UiLayoutSystem;
  bool layoutRoot_ = false;  // placed and sized by the layout system at its last look
  // What the root pass looked up, kept while the hierarchy above the canvas, the set of
  // canvases and the object's components stay as they were.
  struct RootLookup {
    std::uint64_t key = 0;
    Ref<RectTransform> rect;
    Ref<CanvasScaler> scaler;
    bool nested = false;
  } lookup_;
};

}  // namespace engine
