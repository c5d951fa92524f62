/*
 * Connects the component's life cycle and its public calls to the Bullet body that Scene keeps for
 * it. Nearly every call branches on entry_: while it is null the call works on stored fields or
 * the transform, or does nothing, and once it is set the Bullet body holds the live state. Refresh
 * alone decides when to enter or leave the simulation.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/internal/Scene.h"

namespace engine {

using physics_internal::FromBt;
using physics_internal::ToBt;

// Scene's destructor nulls entry_ and system_ in the bodies it still holds, so a component that
// outlives its scene skips the removal.
Rigidbody::~Rigidbody() {
  // Going with its object: the transform may be gone already.
  if (entry_ && system_) system_->scene().RemoveBody(*this, false);
}

void Rigidbody::OnEnable() {
  hooked_ = true;
  Refresh();
}

void Rigidbody::OnDisable() {
  hooked_ = false;
  Refresh();
}

void Rigidbody::OnDestroy() {
  hooked_ = false;
  Refresh();
}

// Compares the wanted state with entry_, so repeated calls are harmless: OnDestroy after OnDisable
// finds entry_ already null and does nothing.
void Rigidbody::Refresh() {
  bool wanted = hooked_ && InWorld();
  if (wanted && !entry_) {
    system_ = &PhysicsSystem::Of(world());
    system_->scene().AddBody(*this);
  } else if (!wanted && entry_) {
    system_->scene().RemoveBody(*this);
  }
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  isKinematic_ = kinematic;
  if (entry_) system_->scene().SetKinematic(*entry_, kinematic);
}

// A step without a dynamic body leaves kinematic velocities uncomputed, so the pending one must be
// settled before Bullet's value is read.
Vector3 Rigidbody::velocity() const {
  if (!entry_) return velocity_;
  physics_internal::SettleVelocity(*entry_);
  return FromBt(entry_->body->getLinearVelocity());
}

void Rigidbody::SetVelocity(Vector3 velocity) {
  if (!entry_) {
    velocity_ = velocity;
    return;
  }
  if (entry_->kinematic) return;
  entry_->body->setLinearVelocity(ToBt(velocity));
  // Bullet does not integrate a sleeping body, so without waking it the new velocity would move
  // nothing.
  entry_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
  if (!entry_) return angularVelocity_;
  physics_internal::SettleVelocity(*entry_);
  return FromBt(entry_->body->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(Vector3 angularVelocity) {
  if (!entry_) {
    angularVelocity_ = angularVelocity;
    return;
  }
  if (entry_->kinematic) return;
  entry_->body->setAngularVelocity(ToBt(angularVelocity));
  entry_->body->activate(true);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (!entry_) return;
  // Mass may have been written since the last sync. With mass just set to 2, an Acceleration of 5
  // must become a force of 10, which needs the new mass in Bullet first.
  system_->scene().SyncProperties(*entry_);
  if (entry_->kinematic) return;
  btRigidBody& body = *entry_->body;
  body.activate(true);
  switch (mode) {
    case ForceMode::Force:
      body.applyCentralForce(ToBt(force));
      break;
    case ForceMode::Acceleration:
      body.applyCentralForce(ToBt(force) * body.getMass());
      break;
    case ForceMode::Impulse:
      body.applyCentralImpulse(ToBt(force));
      break;
    case ForceMode::VelocityChange:
      body.setLinearVelocity(body.getLinearVelocity() + ToBt(force));
      break;
  }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (!entry_) return;
  system_->scene().SyncProperties(*entry_);
  if (entry_->kinematic) return;
  btRigidBody& body = *entry_->body;
  body.activate(true);
  switch (mode) {
    case ForceMode::Force:
      body.applyTorque(ToBt(torque));
      break;
    case ForceMode::Acceleration: {
      // Torque = I * alpha, with the inertia taken about the body's own axes.
      const btMatrix3x3& basis = body.getWorldTransform().getBasis();
      btVector3 local = basis.transpose() * ToBt(torque);
      const btVector3& inverse = body.getInvInertiaDiagLocal();
      // Bullet stores inverse inertia: an acceleration of 3 with an inverse of 0.5 gives a torque
      // of 6. An inverse of 0 means the axis cannot turn, so it gets no torque instead of a
      // division by zero.
      for (int i = 0; i < 3; ++i) local[i] = inverse[i] != 0 ? local[i] / inverse[i] : 0;
      body.applyTorque(basis * local);
      break;
    }
    case ForceMode::Impulse:
      body.applyTorqueImpulse(ToBt(torque));
      break;
    case ForceMode::VelocityChange:
      body.setAngularVelocity(body.getAngularVelocity() + ToBt(torque));
      break;
  }
}

// Bullet's origin is the centre of mass, so the rotated offset is taken off: origin (0, 3, 0), no
// rotation and offset (0, 1, 0) give (0, 2, 0).
Vector3 Rigidbody::position() const {
  if (!entry_) return transform().position();
  const btTransform& placement = entry_->body->getWorldTransform();
  return FromBt(placement.getOrigin()) - FromBt(placement.getRotation()) * entry_->centerOfMass;
}

Quaternion Rigidbody::rotation() const {
  if (!entry_) return transform().rotation();
  return FromBt(entry_->body->getWorldTransform().getRotation());
}

// In the simulation this only records a target: position() is unchanged on return, and a second
// call before the step replaces the first.
void Rigidbody::MovePosition(Vector3 position) {
  if (!entry_) {
    transform().SetPosition(position);
    return;
  }
  entry_->hasMovePosition = true;
  entry_->movePosition = position;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
  if (!entry_) {
    transform().SetRotation(rotation);
    return;
  }
  entry_->hasMoveRotation = true;
  entry_->moveRotation = rotation;
}

void Rigidbody::WakeUp() {
  if (entry_ && !entry_->kinematic) entry_->body->activate(true);
}

// False outside the simulation, and also for a body that is merely about to fall asleep.
bool Rigidbody::IsSleeping() const {
  return entry_ && entry_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::VisitFields(FieldVisitor& v) {
  v.Field("mass", mass);
  v.Field("useGravity", useGravity);
  v.Field("isKinematic", isKinematic_);
  v.Field("drag", drag);
  v.Field("angularDrag", angularDrag);
}

}  // namespace engine
