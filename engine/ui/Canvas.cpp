#include "engine/ui/Canvas.h"

#include <atomic>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayoutSystem.h"

namespace engine {

namespace {

// Bumped whenever a canvas is made or destroyed, in any world (games on other threads share
// it: a bump there only makes a cached answer be looked up again). Starts at 1, so that no
// canvas takes its first look for a cached one.
std::atomic<std::uint64_t> canvasChanges{1};

}  // namespace

Canvas::Canvas() {
  canvasChanges.fetch_add(1, std::memory_order_relaxed);
}

Canvas::~Canvas() {
  canvasChanges.fetch_add(1, std::memory_order_relaxed);
}

void Canvas::VisitFields(FieldVisitor& v) {
  v.Field("renderMode", renderMode);
  v.Field("sortingOrder", sortingOrder);
}

// The search starts at the parent, so a canvas never counts itself.
bool Canvas::isNested() const {
  for (Transform* up = transform().parent(); up; up = up->parent()) {
    if (up->gameObject().GetComponent<Canvas>()) return true;
  }
  return false;
}

bool Canvas::NestedAsLastSeen() {
  const std::uint64_t canvases = canvasChanges.load(std::memory_order_relaxed);
  const Transform* parent = transform().parent();
  const std::uint64_t ancestry = parent ? parent->hierarchyVersion() : 0;
  if (canvases != nestedCanvases_ || ancestry != nestedAncestry_) {
    nested_ = isNested();
    nestedCanvases_ = canvases;
    nestedAncestry_ = ancestry;
  }
  return nested_;
}

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
  UiLayoutSystem::Of(world()).Register(*this);
}

void Canvas::OnEnable() { world().Active<Canvas>().Add(*this); }
void Canvas::OnDisable() { world().Active<Canvas>().Remove(*this); }

// Uses GetSystem because Of would add a system merely to unregister from it.
void Canvas::OnDestroy() {
  if (auto* layout = world().GetSystem<UiLayoutSystem>()) layout->Unregister(*this);
}

}  // namespace engine
