#include "game/editor_tools/SetPivotCenterOfMesh.h"

#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/render/MeshAsset.h"

namespace game {

void SetPivotCenterOfMesh::VisitFields(engine::FieldVisitor& v) {
  v.Field("_mesh", _mesh);
}

engine::Vector3 SetPivotCenterOfMesh::SetCenterPivot() {
  engine::MeshAsset* mesh = _mesh.get();
  if (!mesh) return {};
  const engine::Vector3 c = mesh->bounds().center;
  const engine::Vector3 e = mesh->bounds().extents;
  // Axis by axis the move is e * (last_p - p), that is -c; it is taken as -c itself, which is
  // also right on an axis of zero extent, where the division would give no number.
  engine::Vector3 move;
  for (int axis = 0; axis < 3; ++axis) {
    last_p[axis] = e[axis] != 0 ? -c[axis] / e[axis] : 0;
    move[axis] = -c[axis];
  }
  p = {};
  std::vector<engine::Vector3> vertices = mesh->vertices();
  for (engine::Vector3& vertex : vertices) vertex += move;
  mesh->SetVertices(std::move(vertices));
  mesh->RecalculateBounds();
  return move;
}

}  // namespace game
