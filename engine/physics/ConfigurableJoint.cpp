/*
 * Turns the joint's six motion settings into a Bullet six-degree-of-freedom constraint and passes
 * its fields to visitors. BuildConstraint maps each setting through Range to a lower and an upper
 * limit, the linear three before the angular three, and leaves the result in build, whose bodies
 * and frames must already be set.
 */
#include "engine/physics/ConfigurableJoint.h"

#include <algorithm>
#include <utility>

#include "engine/core/FieldVisitor.h"
#include "engine/physics/internal/Scene.h"

namespace engine {

namespace {

// Bullet reads a lower limit above the upper one as "free".
void Range(ConfigurableJointMotion motion, float low, float high, btScalar& lower,
           btScalar& upper) {
  switch (motion) {
    case ConfigurableJointMotion::Locked:
      lower = upper = 0;
      break;
    case ConfigurableJointMotion::Limited:
      // The two may come in either order: 45 and -45 still give -45 to 45. Unsorted, a swapped
      // pair would read as free.
      lower = std::min(low, high);
      upper = std::max(low, high);
      break;
    case ConfigurableJointMotion::Free:
      lower = 1;
      upper = -1;
      break;
  }
}

}  // namespace

void ConfigurableJoint::BuildConstraint(physics_internal::JointBuild& build) const {
  // RO_XYZ makes Y the middle angle, the one capped below.
  auto constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
      *build.bodyA, *build.bodyB, build.frameA, build.frameB, RO_XYZ);
  btVector3 lower, upper;
  const ConfigurableJointMotion linear[3] = {xMotion, yMotion, zMotion};
  // A linearLimit of 2 lets a Limited axis travel from -2 to 2.
  for (int i = 0; i < 3; ++i) Range(linear[i], -linearLimit, linearLimit, lower[i], upper[i]);
  // Bullet copies the limits here, so the same two vectors can be refilled with the angular ones
  // afterwards.
  constraint->setLinearLowerLimit(lower);
  constraint->setLinearUpperLimit(upper);
  constexpr float D = Mathf::Deg2Rad;
  // The middle angle of an X-Y-Z decomposition breaks down at 90 degrees.
  float y = std::min(angularYLimit, 89.0f);
  Range(angularXMotion, lowAngularXLimit * D, highAngularXLimit * D, lower[0], upper[0]);
  Range(angularYMotion, -y * D, y * D, lower[1], upper[1]);
  Range(angularZMotion, -angularZLimit * D, angularZLimit * D, lower[2], upper[2]);
  constraint->setAngularLowerLimit(lower);
  constraint->setAngularUpperLimit(upper);
  build.constraint = std::move(constraint);
}

void ConfigurableJoint::VisitFields(FieldVisitor& v) {
  Joint::VisitFields(v);
  v.Field("secondaryAxis", secondaryAxis);
  v.Field("xMotion", xMotion);
  v.Field("yMotion", yMotion);
  v.Field("zMotion", zMotion);
  v.Field("angularXMotion", angularXMotion);
  v.Field("angularYMotion", angularYMotion);
  v.Field("angularZMotion", angularZMotion);
  v.Field("linearLimit", linearLimit);
  v.Field("lowAngularXLimit", lowAngularXLimit);
  v.Field("highAngularXLimit", highAngularXLimit);
  v.Field("angularYLimit", angularYLimit);
  v.Field("angularZLimit", angularZLimit);
  v.Field("enablePreprocessing", enablePreprocessing);
  v.Field("projectionMode", projectionMode);
  v.Field("projectionDistance", projectionDistance);
  v.Field("projectionAngle", projectionAngle);
}

}  // namespace engine
