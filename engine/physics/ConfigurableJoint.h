#pragma once

#include <array>
#include <string_view>

#include "engine/physics/Joint.h"

namespace engine {

enum class ConfigurableJointMotion { Locked, Limited, Free };

enum class JointProjectionMode { None, PositionAndRotation };

constexpr auto EnumNames(JointProjectionMode) {
  return std::array<std::string_view, 2>{"None", "PositionAndRotation"};
}

constexpr auto EnumNames(ConfigurableJointMotion) {
  return std::array<std::string_view, 3>{"Locked", "Limited", "Free"};
}

// A joint whose six degrees of freedom are each locked, limited or free, in the frame made of
// `axis` (X), `secondaryAxis` (Y) and their cross product (Z). Linear limits are a distance from
// the anchor; angles are in degrees, positive when this body turns the positive way about the
// axis relative to the connected body. Keep the Y limit below 90 degrees.
class ConfigurableJoint final : public Joint {
 public:
  Vector3 secondaryAxis{0, 1, 0};
  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Locked;
  ConfigurableJointMotion yMotion = ConfigurableJointMotion::Locked;
  ConfigurableJointMotion zMotion = ConfigurableJointMotion::Locked;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
  float linearLimit = 0;
  float lowAngularXLimit = -45;
  float highAngularXLimit = 45;
  float angularYLimit = 45;
  float angularZLimit = 45;
  // Set-up data carried with the joint (the editor tools write it when converting joints):
  // whether the solver pre-processes the joint, and how far the bodies may drift before
  // projection pulls them back. The simulation projects a joint whose linear motion is locked
  // on every axis when projectionMode asks for it, past a fixed distance of its own.
  bool enablePreprocessing = true;
  JointProjectionMode projectionMode = JointProjectionMode::None;
  float projectionDistance = 0.1f;
  float projectionAngle = 180;

  void VisitFields(FieldVisitor& v) override;

 private:
  Vector3 secondaryDirection() const override { return secondaryAxis; }
  void BuildConstraint(physics_internal::JointBuild& build) const override;
  // Projection pulls the anchors together: only right when they may not move apart.
  bool projects() const override {
    return projectionMode != JointProjectionMode::None &&
           xMotion == ConfigurableJointMotion::Locked &&
           yMotion == ConfigurableJointMotion::Locked && zMotion == ConfigurableJointMotion::Locked;
  }
};

}  // namespace engine
