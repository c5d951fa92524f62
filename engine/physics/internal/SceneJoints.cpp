/*
 * Keeps one Bullet constraint per usable joint. Adding a joint only lists it and raises the dirty
 * flag; the sync then resolves the list once bodies are placed, dropping constraints whose bodies
 * changed and building those that are ready. Building derives one world frame from the joint and
 * stores it relative to both bodies. Projection later compares those two stored frames to close
 * joints that have drifted apart.
 */
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/Scene.h"

namespace engine::physics_internal {

namespace {

constexpr float PROJECTION_DISTANCE = 0.1f;

}  // namespace

void Scene::AddJoint(Joint& joint) {
  auto entry = std::make_unique<JointEntry>();
  entry->joint = &joint;
  entry->index = joints_.size();
  // The entry lives on the heap, so this pointer survives growth and reordering of the list.
  joint.entry_ = entry.get();
  joints_.push_back(std::move(entry));
  jointsDirty_ = true;
}

void Scene::RemoveJoint(Joint& joint) {
  JointEntry* entry = joint.entry_;
  if (!entry) return;
  if (entry->constraint) DestroyConstraint(*entry, true);
  std::size_t index = entry->index;
  // The last entry fills the gap and the removed one is freed: taking A out of A, B, C leaves C,
  // B, with C's index now 0.
  joints_[index] = std::move(joints_.back());
  joints_[index]->index = index;
  joints_.pop_back();
  joint.entry_ = nullptr;
}

void Scene::ResolveJoints() {
  jointsDirty_ = false;
  for (auto& entry : joints_) {
    JointEntry& joint = *entry;
    Rigidbody* ownBody = RegisteredBodyOn(joint.joint->gameObject());
    BodyEntry* own = ownBody ? ownBody->entry_ : nullptr;
    const Ref<Rigidbody>& connectedRef = joint.joint->connectedBody;
    Rigidbody* connectedBody = connectedRef.get();
    BodyEntry* connected = connectedBody ? connectedBody->entry_ : nullptr;
    // A connected body that died takes the link with it; only an unset one means the world.
    bool ready = own && (connectedBody ? connected != nullptr : !connectedRef.IsMissing()) &&
                 own != connected;
    if (joint.constraint && (!ready || own != joint.own || connected != joint.connected)) {
      DestroyConstraint(joint, true);
    }
    // Recorded even when nothing is built, since each sync compares it with the joint's field to
    // notice a new connected body.
    joint.connectedRef = connectedBody;
    if (!joint.constraint && ready) BuildJoint(joint, *own, connected);
  }
}

void Scene::BuildJoint(JointEntry& entry, BodyEntry& own, BodyEntry* connected) {
  const Joint& joint = *entry.joint;
  const Transform& transform = joint.transform();
  Quaternion rotation = transform.rotation();
  Vector3 x = Normalized(rotation * joint.axis);
  if (x == Vector3::zero()) x = rotation * Vector3::right();
  Vector3 second = rotation * joint.secondaryDirection();
  // Only the part of the second direction square to x is kept: x (1,0,0) and second (1,1,0) give y
  // (0,1,0).
  Vector3 y = Normalized(second - x * Dot(x, second));
  if (y == Vector3::zero()) {
    // The second direction was zero or parallel to x. World up stands in, unless x is within about
    // 26 degrees of vertical, where too little of it would remain.
    Vector3 helper = std::fabs(x.y) < 0.9f ? Vector3::up() : Vector3::right();
    y = Normalized(helper - x * Dot(x, helper));
  }
  Vector3 z = Cross(x, y);
  // Bullet takes the matrix row by row, so the axes end up as its columns.
  btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  btTransform frame(basis, ToBt(transform.TransformPoint(joint.anchor)));

  JointBuild build;
  build.bodyA = connected ? connected->body.get() : worldAnchor_.get();
  build.bodyB = own.body.get();
  // Both frames describe the same world frame, so the pose at build time is the joint's rest pose.
  build.frameA = build.bodyA->getWorldTransform().inverse() * frame;
  build.frameB = build.bodyB->getWorldTransform().inverse() * frame;
  joint.BuildConstraint(build);
  if (!build.constraint) return;
  world_->addConstraint(build.constraint.get(), connected != nullptr);
  if (connected) {
    // The pair cache may hold the two bodies as a pair already; drop it so the filter (which
    // now sees the link) decides again.
    btBroadphaseProxy* a = own.body->getBroadphaseHandle();
    btBroadphaseProxy* b = connected->body->getBroadphaseHandle();
    if (a && b) world_->getPairCache()->removeOverlappingPair(a, b, dispatcher_.get());
  }
  entry.frameA = build.frameA;
  entry.frameB = build.frameB;
  entry.constraint = std::move(build.constraint);
  entry.own = &own;
  entry.connected = connected;
  // Reads the constraint and both body pointers, so it must follow their assignment.
  UpdateJointEnabled(entry);
  own.body->activate(true);
  if (connected) connected->body->activate(true);
}

void Scene::UpdateJointEnabled(JointEntry& entry) {
  // Between two bodies the game moves (an animated rig before it goes limp) there is nothing to
  // solve; the link waits, with its frames, until one end turns dynamic.
  bool bothDriven = entry.own->kinematic && (!entry.connected || entry.connected->kinematic);
  entry.constraint->setEnabled(!bothDriven);
}

void Scene::DestroyConstraint(JointEntry& entry, bool restorePairs) {
  // Bullet also unhooks the constraint from its two bodies here, so both must still exist.
  world_->removeConstraint(entry.constraint.get());
  entry.constraint.reset();
  if (restorePairs && entry.connected) {
    // The two bodies may collide again; re-insert one so the pair cache looks at them afresh.
    world_->removeRigidBody(entry.own->body.get());
    AddBodyToWorld(*entry.own);
  }
  entry.own = nullptr;
  entry.connected = nullptr;
}

void Scene::ProjectJoints() {
  for (auto& entry : joints_) {
    if (!entry->constraint || !entry->joint->projects() || entry->own->kinematic) continue;
    btRigidBody& a = entry->constraint->getRigidBodyA();
    btRigidBody& b = entry->constraint->getRigidBodyB();
    btVector3 error = (a.getWorldTransform() * entry->frameA).getOrigin() -
                      (b.getWorldTransform() * entry->frameB).getOrigin();
    // Squared lengths are compared: a gap of 0.05 is left to the solver, one of 0.2 is closed
    // entirely by shifting the joint's own body, without turning it.
    if (error.length2() <= PROJECTION_DISTANCE * PROJECTION_DISTANCE) continue;
    btTransform moved = b.getWorldTransform();
    moved.setOrigin(moved.getOrigin() + error);
    b.setWorldTransform(moved);
    // Bullet feeds motion states from the interpolation transform, which would otherwise keep the
    // old position.
    b.setInterpolationWorldTransform(moved);
  }
}

}  // namespace engine::physics_internal
