#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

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
class Canvas : public Behaviour {
 public:
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;  // higher draws later, on top

  Canvas();
  ~Canvas() override;

  // Inside another canvas (which then decides where it is).
  bool isNested() const;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  // The enabled canvases are the world's Active<Canvas>() list, which the UI renderer draws.
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class UiLayoutSystem;
  // isNested as the layout system last found it, and what it depends on: the ancestors (their
  // hierarchyVersion changes with any reparenting) and the canvases that exist (a count of
  // canvases made and destroyed). The layout asks every frame; the answer seldom changes.
  bool NestedAsLastSeen();
  bool layoutRoot_ = false;  // placed and sized by the layout system at its last look
  bool nested_ = false;
  std::uint64_t nestedAncestry_ = 0;
  std::uint64_t nestedCanvases_ = 0;  // 0: not looked at yet
  // As a root, the last placement the layout system found already right and left alone: the
  // transform's hierarchyVersion then and the centre and scale it checked. While all three are
  // the same, the checks would pass again.
  struct Placed {
    std::uint64_t version = 0;
    Vector3 centre;
    float factor = 0;
    bool valid = false;
  };
  Placed placed_;
};

}  // namespace engine
