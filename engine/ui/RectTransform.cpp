#include "engine/ui/RectTransform.h"

#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiLayoutSystem.h"

namespace engine {

void RectTransform::VisitFields(FieldVisitor& v) {
  v.Field("anchorMin", anchorMin_);
  v.Field("anchorMax", anchorMax_);
  v.Field("pivot", pivot_);
  v.Field("anchoredPosition", anchoredPosition_);
  v.Field("sizeDelta", sizeDelta_);
}

void RectTransform::Awake() {
  TakeControl();
  // A copy made at a given position (a note spawned where a key was hit) has been placed on
  // purpose: its clone started at version 0 and placing it moved that on. Scene objects and
  // copies made without a position are still at 0 and take their place from the anchors.
  if (transform().localVersion() != 0) released_ = true;
  UiLayoutSystem::Of(world()).Register(*this);
}

void RectTransform::OnDestroy() {
  if (layout_) layout_->Unregister(*this);
}

void RectTransform::MarkDirty() {
  dirty_ = true;
  if (layout_ && !queued_) layout_->Queue(*this);
}

void RectTransform::TakeControl() {
  MarkDirty();
  released_ = false;
  ownedPosition_ = transform().localPosition();
}

void RectTransform::SetDirty() {
  TakeControl();
}

void RectTransform::SetAnchorMin(Vector2 value) {
  anchorMin_ = value;
  TakeControl();
}

void RectTransform::SetAnchorMax(Vector2 value) {
  anchorMax_ = value;
  TakeControl();
}

void RectTransform::SetPivot(Vector2 value) {
  pivot_ = value;
  TakeControl();
}

void RectTransform::SetAnchoredPosition(Vector2 value) {
  anchoredPosition_ = value;
  TakeControl();
}

void RectTransform::SetSizeDelta(Vector2 value) {
  sizeDelta_ = value;
  TakeControl();
}

RectTransform* RectTransform::parentRect() const {
  Transform* parent = transform().parent();
  return parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
}

Vector2 RectTransform::size() const {
  const RectTransform* parent = drivenByCanvas_ ? nullptr : parentRect();
  if (!parent) return sizeDelta_;
  return Scale(parent->size(), anchorMax_ - anchorMin_) + sizeDelta_;
}

Rect RectTransform::rect() const {
  const Vector2 s = size();
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  const Rect r = rect();
  const Transform& t = transform();
  out[0] = t.TransformPoint({r.x, r.y, 0});
  out[1] = t.TransformPoint({r.x, r.y + r.height, 0});
  out[2] = t.TransformPoint({r.x + r.width, r.y + r.height, 0});
  out[3] = t.TransformPoint({r.x + r.width, r.y, 0});
}

void RectTransform::ApplyLayout(bool force) {
  dirty_ = false;
  Transform& t = transform();
  if (RectTransform* parent = drivenByCanvas_ ? nullptr : parentRect()) {
    // Someone else has moved the Transform since the layout last placed it: theirs now. Only a
    // move counts: a tween that scales or turns the object (a label popping in as its screen
    // opens) leaves the placing to the layout.
    if (t.localPosition() != ownedPosition_) released_ = true;
    if (force || !released_) {
      const Rect area = parent->rect();
      const Vector2 lower = area.min() + Scale(area.size(), anchorMin_);
      const Vector2 upper = area.min() + Scale(area.size(), anchorMax_);
      const Vector2 at = lower + Scale(upper - lower, pivot_) + anchoredPosition_;
      const Vector3 local{at.x, at.y, t.localPosition().z};
      if (local != t.localPosition()) t.SetLocalPosition(local);
      ownedPosition_ = t.localPosition();
      released_ = false;
    }
  }
  const Rect now = rect();
  if (laidOut_ && now == laidOutRect_) return;
  laidOut_ = true;
  laidOutRect_ = now;
  // Children are placed inside this rectangle: all of them move with it.
  for (Transform* child : t.children()) {
    if (auto* childRect = child->gameObject().GetComponent<RectTransform>()) {
      childRect->ApplyLayout(false);
    }
  }
}

void RectTransform::ForceLayout() {
  if (InWorld()) {
    if (auto* layout = world().GetSystem<UiLayoutSystem>()) layout->UpdateCanvasRoots(world());
  }
  // Pending ancestors first, from the top, so that this one sees their final rectangles.
  std::vector<RectTransform*> pending;
  for (RectTransform* up = parentRect(); up; up = up->parentRect()) {
    if (up->dirty_) pending.push_back(up);
  }
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    if ((*it)->dirty_) (*it)->ApplyLayout(false);
  }
  ApplyLayout(true);
}

}  // namespace engine
