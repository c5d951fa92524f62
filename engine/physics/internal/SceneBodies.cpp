#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/Scene.h"

namespace engine::physics_internal {

namespace {

constexpr float MIN_MASS = 1e-4f;
// Bodies slower than this for two seconds fall asleep (Bullet's own default is 0.8 m/s, which
// stops slow slides and rolls too early).
constexpr float SLEEP_LINEAR = 0.1f;
constexpr float SLEEP_ANGULAR = 0.1f;

int DepthOf(const Transform* transform) {
  int depth = 0;
  for (const Transform* t = transform->parent(); t; t = t->parent()) ++depth;
  return depth;
}

// Bullet damps by a fraction per second, v *= (1 - d)^dt; drag is a rate, integrated per step as
// v /= 1 + drag * dt.
float DampingFor(float drag, float dt) {
  if (!(drag > 0) || !(dt > 0)) return 0;
  return 1 - std::pow(1 + drag * dt, -1 / dt);
}

float VolumeOf(Collider::ShapeType type, const ShapeSize& size) {
  constexpr float PI = Mathf::PI;
  float volume = 0;
  switch (type) {
    case Collider::ShapeType::Box:
      volume = 8 * size.halfExtents.x * size.halfExtents.y * size.halfExtents.z;
      break;
    case Collider::ShapeType::Sphere:
      volume = 4.0f / 3 * PI * size.radius * size.radius * size.radius;
      break;
    case Collider::ShapeType::Capsule:
      volume = PI * size.radius * size.radius * (size.cylinder + 4.0f / 3 * size.radius);
      break;
  }
  return std::max(volume, 1e-9f);
}

// Visits the registered colliders of the transform's object and of its descendants.
template <class F>
void ForEachColliderAtOrBelow(const Transform& top, const F& visit) {
  for (const auto& component : top.gameObject().components()) {
    if (auto* collider = ComponentCast<Collider>(component.get())) visit(*collider);
  }
  for (const Transform* child : top.children()) ForEachColliderAtOrBelow(*child, visit);
}

}  // namespace

void Scene::AddBody(Rigidbody& rigidbody) {
  auto entry = std::make_unique<BodyEntry>();
  BodyEntry& body = *entry;
  body.rigidbody = &rigidbody;
  body.transform = &rigidbody.transform();
  body.index = bodies_.size();
  body.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, body.compound.get());
  body.body = std::make_unique<btRigidBody>(info);
  body.body->setUserPointer(&body);
  body.body->setUserIndex(BODY_OBJECT);
  body.body->setSleepingThresholds(SLEEP_LINEAR, SLEEP_ANGULAR);
  body.kinematic = rigidbody.isKinematic_;
  ApplyKind(body);
  ApplyDamping(body);
  SetPolled(body, body.kinematic);
  SetBodyWorld(body, body.transform->position(), body.transform->rotation(), true);
  if (!body.kinematic) {
    body.body->setLinearVelocity(ToBt(rigidbody.velocity_));
    body.body->setAngularVelocity(ToBt(rigidbody.angularVelocity_));
  }
  AddBodyToWorld(body);
  rigidbody.entry_ = &body;
  bodies_.push_back(std::move(entry));
  // Colliders at or below the new body may belong to it now.
  ForEachColliderAtOrBelow(*body.transform, [this](Collider& collider) {
    if (collider.entry_) MarkPending(*collider.entry_);
  });
  jointsDirty_ = true;
  writeOrderDirty_ = true;
}

void Scene::RemoveBody(Rigidbody& rigidbody, bool transformAlive) {
  BodyEntry* body = rigidbody.entry_;
  if (!body) return;
  if (!body->kinematic) {
    rigidbody.velocity_ = FromBt(body->body->getLinearVelocity());
    rigidbody.angularVelocity_ = FromBt(body->body->getAngularVelocity());
  }
  for (auto& joint : joints_) {
    if (joint->constraint && (joint->own == body || joint->connected == body)) {
      DestroyConstraint(*joint, false);
    }
  }
  while (!body->members.empty()) {
    ColliderEntry* member = body->members.back();
    Unplace(*member);
    MarkPending(*member);
  }
  while (!body->riders.empty()) {
    ColliderEntry* rider = body->riders.back();
    Unplace(*rider);
    MarkPending(*rider);
  }
  if (body->polled) std::erase(polledBodies_, body);
  if (transformAlive && body->watching) body->transform->UnwatchMoves();
  WakeTouching(body->body.get());
  world_->removeRigidBody(body->body.get());
  std::size_t index = body->index;
  bodies_[index] = std::move(bodies_.back());
  bodies_[index]->index = index;
  bodies_.pop_back();
  rigidbody.entry_ = nullptr;
  jointsDirty_ = true;
  writeOrderDirty_ = true;
}

void Scene::AddBodyToWorld(BodyEntry& body) {
  world_->addRigidBody(body.body.get(), GroupOf(body), ALL_GROUPS);
}

void Scene::SetKinematic(BodyEntry& body, bool kinematic) {
  if (body.kinematic == kinematic) return;
  // Out and back in, so that the pair cache judges the body's pairs afresh.
  world_->removeRigidBody(body.body.get());
  body.kinematic = kinematic;
  body.velocityDeferred = false;  // the velocity starts from zero either way
  SetPolled(body, kinematic);
  for (ColliderEntry* member : body.members) SetPolled(*member, kinematic);
  for (ColliderEntry* rider : body.riders) SetPolled(*rider, kinematic);
  ApplyKind(body);
  body.body->setLinearVelocity(btVector3(0, 0, 0));
  body.body->setAngularVelocity(btVector3(0, 0, 0));
  SetBodyWorld(body, body.transform->position(), body.transform->rotation(), true);
  AddBodyToWorld(body);
  for (auto& joint : joints_) {
    if (joint->constraint && (joint->own == &body || joint->connected == &body)) {
      UpdateJointEnabled(*joint);
    }
  }
}

void Scene::ApplyKind(BodyEntry& body) {
  btRigidBody& rb = *body.body;
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (body.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb.setCollisionFlags(flags);
  ApplyGravity(body);
  ApplyMass(body);
  if (body.kinematic) {
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.forceActivationState(ACTIVE_TAG);
    rb.setDeactivationTime(0);
  }
}

void Scene::ApplyMass(BodyEntry& body) {
  btRigidBody& rb = *body.body;
  body.appliedMass = body.rigidbody->mass;
  if (body.kinematic) {
    rb.setMassProps(0, btVector3(0, 0, 0));
  } else {
    float mass = std::max(body.rigidbody->mass, MIN_MASS);
    btVector3 inertia(0, 0, 0);
    btCollisionShape* shape = rb.getCollisionShape();
    if (shape != body.compound.get() || body.compound->getNumChildShapes() > 0) {
      shape->calculateLocalInertia(mass, inertia);
    } else {
      // No solid shape: still let it turn, like a small ball.
      inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);
    }
    rb.setMassProps(mass, inertia);
  }
  rb.updateInertiaTensor();
}

void Scene::ApplyDamping(BodyEntry& body) {
  body.appliedDrag = body.rigidbody->drag;
  body.appliedAngularDrag = body.rigidbody->angularDrag;
  body.body->setDamping(DampingFor(body.appliedDrag, fixedDelta_),
                        DampingFor(body.appliedAngularDrag, fixedDelta_));
}

void Scene::ApplyGravity(BodyEntry& body) {
  btRigidBody& rb = *body.body;
  body.appliedGravity = body.rigidbody->useGravity;
  if (body.appliedGravity) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(world_->getGravity());
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
}

void Scene::SetBodyWorld(BodyEntry& body, Vector3 position, Quaternion rotation, bool teleport) {
  btRigidBody& rb = *body.body;
  btTransform placement(ToBt(rotation), ToBt(position + rotation * body.centerOfMass));
  rb.setWorldTransform(placement);
  // Without teleport a kinematic body keeps its previous placement as the start of the step and
  // so gets the velocity of the move.
  if (teleport) rb.setInterpolationWorldTransform(placement);
  // A kinematic body has no inverse inertia (ApplyMass): turned, it stays zero.
  if (!body.kinematic) rb.updateInertiaTensor();
  // The step about to run refreshes the bounds of every awake body itself, a kinematic one's
  // from this very placement: only queries before it need them now.
  if (stepping_ && body.kinematic && rb.isActive()) return;
  if (rb.getBroadphaseHandle()) world_->updateSingleAabb(&rb);
}

void Scene::RebuildCompound(BodyEntry& body) {
  btCompoundShape& compound = *body.compound;
  for (int i = compound.getNumChildShapes() - 1; i >= 0; --i) compound.removeChildShapeByIndex(i);
  Vector3 centerOfMass;
  float total = 0;
  for (const ColliderEntry* member : body.members) {
    float weight = VolumeOf(member->collider->shapeType(), member->shape->size);
    centerOfMass += member->member->localPosition * weight;
    total += weight;
  }
  if (total > 0) centerOfMass /= total;
  // One unturned collider: the body uses its shape as it is, which spares Bullet the compound's
  // bookkeeping (and its allocations whenever a pair forms). Ragdoll bones are like that.
  bool direct = body.members.size() == 1 &&
                ExactlyEqual(body.members[0]->member->localRotation, Quaternion::identity());
  if (direct) {
    centerOfMass = body.members[0]->member->localPosition;
  } else {
    for (const ColliderEntry* member : body.members) {
      compound.addChildShape(
          btTransform(ToBt(member->member->localRotation),
                      ToBt(member->member->localPosition - centerOfMass)),
          member->shape->shape.get());
    }
    compound.recalculateLocalAabb();
  }
  btCollisionShape* shape = direct ? body.members[0]->shape->shape.get() : body.compound.get();
  if (body.body->getCollisionShape() != shape) {
    // New collision algorithms for the new kind of shape: out of the world and back.
    bool inWorld = body.body->getBroadphaseHandle() != nullptr;
    if (inWorld) world_->removeRigidBody(body.body.get());
    body.body->setCollisionShape(shape);
    if (inWorld) AddBodyToWorld(body);
  }
  // Keep the object where it is while the body's origin moves to the new centre of mass.
  // The start of the step moves with it, so that a kinematic body keeps its velocity.
  btRigidBody& rb = *body.body;
  auto objectPlacement = [&](const btTransform& placement, Vector3& position,
                             Quaternion& rotation) {
    rotation = FromBt(placement.getRotation());
    position = FromBt(placement.getOrigin()) - rotation * body.centerOfMass;
  };
  Vector3 position, startPosition;
  Quaternion rotation, startRotation;
  objectPlacement(rb.getWorldTransform(), position, rotation);
  objectPlacement(rb.getInterpolationWorldTransform(), startPosition, startRotation);
  body.centerOfMass = centerOfMass;
  body.compoundDirty = false;
  ApplyMass(body);
  SetBodyWorld(body, position, rotation, false);
  rb.setInterpolationWorldTransform(
      btTransform(ToBt(startRotation), ToBt(startPosition + startRotation * centerOfMass)));
}

void Scene::WakeTouching(const btCollisionObject* object) {
  int count = dispatcher_->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
    if (manifold->getNumContacts() == 0) continue;
    const btCollisionObject* other = nullptr;
    if (manifold->getBody0() == object) other = manifold->getBody1();
    if (manifold->getBody1() == object) other = manifold->getBody0();
    if (other) const_cast<btCollisionObject*>(other)->activate();
  }
}

void Scene::SyncProperties(BodyEntry& body) {
  const Rigidbody& rigidbody = *body.rigidbody;
  if (rigidbody.isKinematic_ != body.kinematic) SetKinematic(body, rigidbody.isKinematic_);
  if (rigidbody.mass != body.appliedMass) ApplyMass(body);
  if (rigidbody.drag != body.appliedDrag || rigidbody.angularDrag != body.appliedAngularDrag) {
    ApplyDamping(body);
  }
  if (rigidbody.useGravity != body.appliedGravity) ApplyGravity(body);
}

void Scene::WriteBack() {
  if (writeOrderDirty_) {
    writeOrder_.clear();
    for (auto& body : bodies_) writeOrder_.push_back(body.get());
    writeOrderDirty_ = false;
  }
  // Parents first, so that a child's world placement is set under its parent's new one.
  for (BodyEntry* body : writeOrder_) body->depth = DepthOf(body->transform);
  for (std::size_t i = 1; i < writeOrder_.size(); ++i) {
    BodyEntry* body = writeOrder_[i];
    std::size_t j = i;
    for (; j > 0 && writeOrder_[j - 1]->depth > body->depth; --j)
      writeOrder_[j] = writeOrder_[j - 1];
    writeOrder_[j] = body;
  }
  for (BodyEntry* body : writeOrder_) {
    bool moved = body->hasMovePosition || body->hasMoveRotation;
    body->hasMovePosition = false;
    body->hasMoveRotation = false;
    if (body->kinematic ? !moved : !(body->body->isActive() || moved)) continue;
    const btTransform& placement = body->body->getWorldTransform();
    Quaternion rotation = FromBt(placement.getRotation());
    Vector3 position = FromBt(placement.getOrigin()) - rotation * body->centerOfMass;
    Transform& transform = *body->transform;
    transform.SetPositionAndRotation(position, rotation);
    body->wroteBack = true;
    body->writtenPosition = transform.position();
    body->writtenRotation = transform.rotation();
  }
}

// Bullet works out a kinematic body's velocity from its placement at the previous step and the
// new one, a few hundred instructions a body: for every bone of the character at every step,
// though nothing reads them while the character is alive. Inside the step only the solver does,
// and only between a dynamic body and what it touches or is linked to; kinematic bodies, triggers
// and still solids alone give it nothing to solve. In a step without a dynamic body in the
// world (Scene::Step) the body therefore keeps what the velocity is to be worked out from, and
// its new placement becomes the start of the next step just as Bullet's own saving makes it.
void Scene::SaveKinematicStates(btAlignedObjectArray<btCollisionObject*>& objects,
                                float timeStep) {
  if (timeStep == 0) return;  // Bullet's saving leaves everything as it is then
  for (int i = 0; i < objects.size(); ++i) {
    btRigidBody* rb = btRigidBody::upcast(objects[i]);
    if (!rb || rb->getActivationState() == ISLAND_SLEEPING || !rb->isKinematicObject()) continue;
    BodyEntry* body = TagOf(rb).body;
    if (!solverIdle_ || !body) {
      if (body) body->velocityDeferred = false;
      rb->saveKinematicState(timeStep);
      continue;
    }
    body->deferredFrom = rb->getInterpolationWorldTransform();
    body->deferredTo = rb->getWorldTransform();
    body->deferredStep = timeStep;
    body->velocityDeferred = true;
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
  }
}

// Bullet's own saving, from the placements the step had, so that the velocity is the very one
// the step would have given; the body's placements now are put back afterwards.
void SettleVelocity(BodyEntry& body) {
  if (!body.velocityDeferred) return;
  body.velocityDeferred = false;
  btRigidBody& rb = *body.body;
  const btTransform now = rb.getWorldTransform();
  const btTransform start = rb.getInterpolationWorldTransform();
  rb.setInterpolationWorldTransform(body.deferredFrom);
  rb.setWorldTransform(body.deferredTo);
  rb.saveKinematicState(body.deferredStep);
  rb.setWorldTransform(now);
  rb.setInterpolationWorldTransform(start);
}

ColliderEntry* Scene::MemberAt(const BodyEntry& body, int childIndex) {
  const auto& members = body.members;
  // A body of one collider uses that shape itself, without a compound around it.
  if (body.body->getCollisionShape() != body.compound.get()) {
    return members.size() == 1 ? members[0] : nullptr;
  }
  if (childIndex < 0 || childIndex >= static_cast<int>(members.size())) return nullptr;
  return members[childIndex];
}

}  // namespace engine::physics_internal
