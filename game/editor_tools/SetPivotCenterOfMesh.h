#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {
class MeshAsset;
}

namespace game {

// Editor tool: moves the vertices of a mesh asset so that the centre of its bounds becomes its
// local origin; the mesh is changed in place. A second run moves nothing. Takes no part in
// play.
class SetPivotCenterOfMesh : public engine::Behaviour {
 public:
  engine::Ref<engine::MeshAsset> _mesh;

  // Returns the move added to every vertex (zero when _mesh is not set).
  engine::Vector3 SetCenterPivot();

  // The last run's record: the negated bounds centre over the extents, axis by axis (0 on an
  // axis of zero extent, which moves by the negated centre all the same).
  engine::Vector3 lastPivot() const { return last_p; }

  void VisitFields(engine::FieldVisitor& v) override;

 private:
  engine::Vector3 p;
  engine::Vector3 last_p;
};

}  // namespace game
