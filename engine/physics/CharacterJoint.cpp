#include "engine/physics/CharacterJoint.h"

#include <algorithm>
#include <utility>

#include "engine/core/FieldVisitor.h"
#include "engine/physics/internal/Scene.h"

namespace engine {

void CharacterJoint::BuildConstraint(physics_internal::JointBuild& build) const {
  float low = lowTwistLimit;
  float high = highTwistLimit;
  if (low > high) std::swap(low, high);
  // Bullet's twist range is symmetric about the frames' rest; turning the connected side's frame
  // by the middle of the range centres it on [low, high].
  float middle = (low + high) * 0.5f * Mathf::Deg2Rad;
  float half = (high - low) * 0.5f * Mathf::Deg2Rad;
  btTransform frameA = build.frameA;
  frameA.setBasis(frameA.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), middle)));
  auto constraint =
      std::make_unique<btConeTwistConstraint>(*build.bodyA, *build.bodyB, frameA, build.frameB);
  // Bullet's first swing span turns about the frame's Z axis, the second about Y (swingAxis).
  constraint->setLimit(std::max(swing2Limit, 0.0f) * Mathf::Deg2Rad,
                       std::max(swing1Limit, 0.0f) * Mathf::Deg2Rad, half);
  build.constraint = std::move(constraint);
}

void CharacterJoint::VisitFields(FieldVisitor& v) {
  Joint::VisitFields(v);
  v.Field("swingAxis", swingAxis);
  v.Field("lowTwistLimit", lowTwistLimit);
  v.Field("highTwistLimit", highTwistLimit);
  v.Field("swing1Limit", swing1Limit);
  v.Field("swing2Limit", swing2Limit);
  v.Field("enableProjection", enableProjection);
  v.Field("twistLimitSpring", twistLimitSpring);
  v.Field("swingLimitSpring", swingLimitSpring);
  v.Field("projectionDistance", projectionDistance);
  v.Field("projectionAngle", projectionAngle);
}

}  // namespace engine
