/*
 * Adds a joint to the physics scene and takes it out again as the component hooks run. They set
 * hooked_ and call Refresh, which acts only when the wanted state and entry_ disagree.
 */
#include "engine/physics/Joint.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/Scene.h"

namespace engine {

Joint::~Joint() {
  if (entry_ && system_) system_->scene().RemoveJoint(*this);
}

bool Joint::linked() const {
  // A registered joint can be without a constraint, since the link needs both bodies in the
  // simulation, so both are tested.
  return entry_ && entry_->constraint;
}

void Joint::OnEnable() {
  hooked_ = true;
  Refresh();
}

void Joint::OnDisable() {
  hooked_ = false;
  Refresh();
}

void Joint::OnDestroy() {
  hooked_ = false;
  Refresh();
}

void Joint::Refresh() {
  bool wanted = hooked_ && InWorld();
  if (wanted && !entry_) {
    system_ = &PhysicsSystem::Of(world());
    system_->scene().AddJoint(*this);
  } else if (!wanted && entry_) {
    system_->scene().RemoveJoint(*this);
  }
}

void Joint::VisitFields(FieldVisitor& v) {
  v.Field("connectedBody", connectedBody);
  v.Field("anchor", anchor);
  v.Field("axis", axis);
  v.Field("connectedAnchor", connectedAnchor);
}

void SoftJointLimitSpring::VisitFields(FieldVisitor& v) {
  v.Field("spring", spring);
  v.Field("damper", damper);
}

}  // namespace engine
