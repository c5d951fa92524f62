#pragma once

#include "engine/physics/Joint.h"

namespace engine {

// A ball joint with limits, for ragdoll limbs: twist about `axis`, swing about `swingAxis` (swing1)
// and about the axis perpendicular to both (swing2). Angles in degrees; a twist is positive when
// this body turns the positive way about `axis` relative to the connected body.
class CharacterJoint final : public Joint {
 public:
  Vector3 swingAxis{0, 1, 0};
  float lowTwistLimit = -20;
  float highTwistLimit = 70;
  float swing1Limit = 40;
  float swing2Limit = 40;
  // Pulls the bodies back together when the solver lets them drift far apart.
  bool enableProjection = false;
  // Set-up data carried with the joint (the editor tools copy it between rigs): how softly the
  // twist and swing limits hold, and the drift beyond which projection pulls the bodies back.
  // The simulation holds limits hard and projects past a fixed distance of its own.
  SoftJointLimitSpring twistLimitSpring;
  SoftJointLimitSpring swingLimitSpring;
  float projectionDistance = 0.1f;
  float projectionAngle = 180;

  void VisitFields(FieldVisitor& v) override;

 private:
  Vector3 secondaryDirection() const override { return swingAxis; }
  void BuildConstraint(physics_internal::JointBuild& build) const override;
  bool projects() const override { return enableProjection; }
};

}  // namespace engine
