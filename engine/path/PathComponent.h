#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/BezierPath.h"

namespace engine {

// A smooth path through anchor points given in the object's local space. Distances are world
// units along the curve; points and rotations come back in world space. The object is expected
// to be unscaled.
class PathComponent : public Component {
 public:
  std::vector<Vector3> anchors;
  bool closed = false;
  float controlSpacing = 0.5f;  // how far the automatic controls reach toward the neighbours
  float vertexSpacing = 0.1f;   // sampling resolution along the curve

  // Rebuilds the curve after anchors or settings changed in code.
  void Rebuild();

  const BezierPath& path() const { return *path_; }
  float length() const { return path_->Length(); }
  Vector3 GetPointAtDistance(float distance,
                             EndOfPathInstruction end = EndOfPathInstruction::Stop) const;
  Quaternion GetRotationAtDistance(float distance,
                                   EndOfPathInstruction end = EndOfPathInstruction::Stop) const;
  Vector3 GetDirectionAtDistance(float distance,
                                 EndOfPathInstruction end = EndOfPathInstruction::Stop) const;
  float GetClosestDistanceAlongPath(Vector3 worldPoint) const;

  void VisitFields(FieldVisitor& v) override;
  void OnAfterDeserialize() override { Rebuild(); }

 private:
  // Built curves are shared between a template and its copies: a level's path is sampled
  // every tenth of a unit, and a copy is made at every load of the level.
  std::shared_ptr<const BezierPath> path_ = std::make_shared<const BezierPath>();
};

}  // namespace engine
