#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;
namespace physics_internal {
struct JointEntry;
struct JointBuild;
class Scene;
}  // namespace physics_internal

// How softly a joint limit is held: a spring force and its damping; 0 and 0 hold it hard. Part
// of a joint's set-up data; the simulation holds limits hard.
struct SoftJointLimitSpring {
  float spring = 0;
  float damper = 0;
  void VisitFields(FieldVisitor& v);
  friend bool operator==(const SoftJointLimitSpring&, const SoftJointLimitSpring&) = default;
};

// Ties the Rigidbody on this object to another body, or to its place in the world when
// connectedBody is null. The link exists while both bodies are in the simulation; it is made
// from the bodies' placement at that moment (the anchor marks the same world point on both).
// Linked bodies do not collide with each other.
class Joint : public Component {
 public:
  Ref<Rigidbody> connectedBody;
  Vector3 anchor;         // local to this object
  Vector3 axis{1, 0, 0};  // local to this object
  // The anchor's place on the connected body, local to it. Kept with the joint's set-up (the
  // editor tools copy it between rigs); the link itself is made from the bodies' placement as
  // said above, which puts it where the anchor is.
  Vector3 connectedAnchor;

  // True while the link is in the simulation.
  bool linked() const;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~Joint() override;

 protected:
  Joint() = default;

 private:
  friend class physics_internal::Scene;
  void Refresh();
  // The second axis of the joint frame (made perpendicular to `axis`).
  virtual Vector3 secondaryDirection() const = 0;
  virtual void BuildConstraint(physics_internal::JointBuild& build) const = 0;
  virtual bool projects() const { return false; }

  bool hooked_ = false;
  physics_internal::JointEntry* entry_ = nullptr;
  PhysicsSystem* system_ = nullptr;
};

}  // namespace engine
