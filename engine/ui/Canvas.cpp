/*
 * Keeps a canvas known to its world's layout system from waking until destruction.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayoutSystem.h"

namespace engine {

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

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
  UiLayoutSystem::Of(world()).Register(*this);
}

// Uses GetSystem because Of would add a system merely to unregister from it.
void Canvas::OnDestroy() {
  if (auto* layout = world().GetSystem<UiLayoutSystem>()) layout->Unregister(*this);
}

}  // namespace engine
