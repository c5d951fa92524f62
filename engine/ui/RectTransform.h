#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Rect.h"

namespace engine {

class UiLayoutSystem;

// The rectangle of a UI object, placed inside its parent's rectangle. It sits beside the
// object's Transform: UiLayoutSystem turns anchors, pivot and anchored position into the
// Transform's local position at the end of the frame (in LateUpdate), for the rectangles that
// changed and the children of a rectangle whose size changed.
//
// Whoever wrote last wins: an object whose Transform is moved directly after its rectangle
// last changed (a note flying across the screen) is left where it was put, until one of the
// setters below or ForceLayout() hands it back to the layout. Reparenting counts as moving, and
// so does a copy made at a given position (World::Instantiate with a position, or in world
// space); a scene object or a copy made without a position is placed by its anchors.
//
// Without a parent RectTransform the rectangle is just sizeDelta and the position is left
// alone; an overlay canvas's root is driven by its Canvas.
class RectTransform final : public Component {
 public:
  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  // The pivot's offset from the anchors' reference point (the point of the anchor rectangle at
  // the pivot's fraction).
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  // The size beyond the anchor rectangle (the full size when both anchors are one point).
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(Vector2 value);
  void SetAnchorMax(Vector2 value);
  void SetPivot(Vector2 value);
  void SetAnchoredPosition(Vector2 value);
  void SetSizeDelta(Vector2 value);
  // Marks the rectangle for the next layout pass.
  void SetDirty();
  bool dirty() const { return dirty_; }

  // In local units, relative to the pivot: x, y is the lower-left corner.
  Rect rect() const;
  Vector2 size() const;
  // World positions of the corners: lower-left, upper-left, upper-right, lower-right.
  void GetWorldCorners(Vector3 out[4]) const;

  // Lays this rectangle (and any pending ancestors, and its children if its size changed) out
  // now, for code that needs the position before the end of the frame.
  void ForceLayout();

  void VisitFields(FieldVisitor& v) override;
  void OnAfterDeserialize() override { MarkDirty(); }
  void Awake() override;
  void OnDestroy() override;

 private:
  friend class UiLayoutSystem;

  RectTransform* parentRect() const;
  // Places the Transform from the anchors when the layout owns it (or `force`), then passes
  // the change on to the children when the rectangle changed.
  void ApplyLayout(bool force);
  void TakeControl();
  // Queues the rectangle for the next layout pass.
  void MarkDirty();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100, 100};

  bool dirty_ = true;
  bool queued_ = false;  // in the layout system's list of dirty rectangles
  UiLayoutSystem* layout_ = nullptr;
  bool drivenByCanvas_ = false;
  // The Transform's local position when the layout last had the right to place it, and
  // whether it has lost that right since (to a direct move).
  Vector3 ownedPosition_;
  bool released_ = false;
  bool laidOut_ = false;
  Rect laidOutRect_;
};

}  // namespace engine
