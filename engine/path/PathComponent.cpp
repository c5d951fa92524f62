#include "engine/path/PathComponent.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// The curves built lately, by what they were built from. A curve lives as long as a path
// component uses it.
struct BuiltCurve {
  std::vector<Vector3> anchors;
  bool closed;
  float controlSpacing;
  float vertexSpacing;
  std::weak_ptr<const BezierPath> curve;
};
constexpr std::size_t KEPT_CURVES = 16;
// Per thread: the curves are shared by the paths of one game, never between games.
std::vector<BuiltCurve>& BuiltCurves() {
  static thread_local std::vector<BuiltCurve> curves;
  return curves;
}

}  // namespace

void PathComponent::Rebuild() {
  auto& built = BuiltCurves();
  std::erase_if(built, [](const BuiltCurve& b) { return b.curve.expired(); });
  for (const BuiltCurve& b : built) {
    if (b.closed == closed && b.controlSpacing == controlSpacing &&
        b.vertexSpacing == vertexSpacing && b.anchors == anchors) {
      if (auto curve = b.curve.lock()) {
        path_ = std::move(curve);
        return;
      }
    }
  }
  // Sampled once, at this path's own spacing.
  path_ = std::make_shared<const BezierPath>(
      BezierPath::FromAnchors(anchors, closed, controlSpacing, std::max(vertexSpacing, 0.01f)));
  if (built.size() >= KEPT_CURVES) built.erase(built.begin());
  built.push_back({anchors, closed, controlSpacing, vertexSpacing, path_});
}

Vector3 PathComponent::GetPointAtDistance(float distance, EndOfPathInstruction end) const {
  return transform().TransformPoint(path_->GetPointAtDistance(distance, end));
}

Quaternion PathComponent::GetRotationAtDistance(float distance, EndOfPathInstruction end) const {
  return transform().rotation() * path_->GetRotationAtDistance(distance, end);
}

Vector3 PathComponent::GetDirectionAtDistance(float distance, EndOfPathInstruction end) const {
  return transform().TransformDirection(path_->GetDirectionAtDistance(distance, end));
}

float PathComponent::GetClosestDistanceAlongPath(Vector3 worldPoint) const {
  return path_->GetClosestDistanceAlongPath(transform().InverseTransformPoint(worldPoint));
}

void PathComponent::VisitFields(FieldVisitor& v) {
  v.Field("anchors", anchors);
  v.Field("closed", closed);
  v.Field("controlSpacing", controlSpacing);
  v.Field("vertexSpacing", vertexSpacing);
}

}  // namespace engine
