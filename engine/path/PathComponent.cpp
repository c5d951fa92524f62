#include "engine/path/PathComponent.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"

namespace engine {

void PathComponent::Rebuild() {
  path_ = BezierPath::FromAnchors(anchors, closed, controlSpacing);
  path_.Rebuild(std::max(vertexSpacing, 0.01f));
}

Vector3 PathComponent::GetPointAtDistance(float distance, EndOfPathInstruction end) const {
  return transform().TransformPoint(path_.GetPointAtDistance(distance, end));
}

Quaternion PathComponent::GetRotationAtDistance(float distance, EndOfPathInstruction end) const {
  return transform().rotation() * path_.GetRotationAtDistance(distance, end);
}

Vector3 PathComponent::GetDirectionAtDistance(float distance, EndOfPathInstruction end) const {
  return transform().TransformDirection(path_.GetDirectionAtDistance(distance, end));
}

float PathComponent::GetClosestDistanceAlongPath(Vector3 worldPoint) const {
  return path_.GetClosestDistanceAlongPath(transform().InverseTransformPoint(worldPoint));
}

void PathComponent::VisitFields(FieldVisitor& v) {
  v.Field("anchors", anchors);
  v.Field("closed", closed);
  v.Field("controlSpacing", controlSpacing);
  v.Field("vertexSpacing", vertexSpacing);
}

}  // namespace engine
