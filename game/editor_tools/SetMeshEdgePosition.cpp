/*
 * Places the object by reading the rendered bounds of its parent and writing its own position once
 * per call. The horizontal choice picks x and the vertical choice picks y, independently; with
 * bounds from x 1 to 3, Left gives 1, Center 2 and Right 3. Without bounds to read, the position
 * stays untouched.
 */
#include "game/editor_tools/SetMeshEdgePosition.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void SetMeshEdgePosition::VisitFields(engine::FieldVisitor& v) {
  v.Field("verticalAligment", verticalAligment);
  v.Field("horizontalAligment", horizontalAligment);
}

bool SetMeshEdgePosition::SetEdgePosition() {
  engine::Transform& self = transform();
  engine::Transform* parent = self.parent();
  const engine::MeshRenderer* renderer =
      parent ? parent->gameObject().GetComponent<engine::MeshRenderer>() : nullptr;
  if (!renderer) {
    engine::Log::Error("SET MESH EDGE POSITION: " + gameObject().name() +
                       (parent ? "'s parent " + parent->gameObject().name() + " has no renderer"
                               : " has no parent"));
    return false;
  }
  const engine::Bounds b = renderer->bounds();
  const engine::Vector3 q = self.position();
  // Starts from the current x, as y does below, so an enum value outside the listed cases leaves
  // that axis where it was.
  float x = q.x;
  switch (horizontalAligment) {
    case Horizontal::Right:
      x = b.max().x;
      break;
    case Horizontal::Center:
      x = b.center.x;
      break;
    case Horizontal::Left:
      x = b.min().x;
      break;
  }
  float y = q.y;
  switch (verticalAligment) {
    case Vertical::Up:
      y = b.max().y;
      break;
    case Vertical::Down:
      y = b.min().y;
      break;
  }
  self.SetPosition({x, y, q.z});
  return true;
}

}  // namespace game
