#include "engine/physics/internal/Scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics_internal {

namespace {

// Layers do not filter collisions: every object is in every group.
constexpr int ALL_GROUPS = -1;
constexpr float MIN_EXTENT = 1e-4f;
constexpr float MIN_MASS = 1e-4f;
// Bodies slower than this for two seconds fall asleep (Bullet's own default is 0.8 m/s, which
// stops slow slides and rolls too early).
constexpr float SLEEP_LINEAR = 0.1f;
constexpr float SLEEP_ANGULAR = 0.1f;
constexpr float PROJECTION_DISTANCE = 0.1f;
constexpr std::uint64_t NOT_BELOW = ~std::uint64_t{0};

const ObjectTag* TagOf(const btCollisionObject* object) {
  return static_cast<const ObjectTag*>(object->getUserPointer());
}

bool IsDynamicBody(const ObjectTag& tag) {
  return tag.body && !tag.collider && !tag.body->kinematic;
}

// Identity of the ancestors: changes when the object (or an ancestor) gets a new parent.
std::uintptr_t ChainOf(const Transform* transform) {
  std::uintptr_t chain = 0;
  for (const Transform* t = transform->parent(); t; t = t->parent()) {
    chain = chain * 31u + reinterpret_cast<std::uintptr_t>(t);
  }
  return chain;
}

// Changes when anything from the transform up to (not including) `top` moves or is reparented;
// NOT_BELOW once `top` is no longer an ancestor.
std::uint64_t VersionBelow(const Transform* transform, const Transform* top) {
  std::uint64_t sum = 0;
  for (const Transform* t = transform; t; t = t->parent()) {
    if (t == top) return sum;
    sum = sum * 1000003u + t->localVersion() + reinterpret_cast<std::uintptr_t>(t);
  }
  return NOT_BELOW;
}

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

Vector3 WorldCenter(const Transform& transform, Vector3 center, Vector3 lossyScale,
                    Quaternion rotation) {
  return transform.position() + rotation * Scale(center, lossyScale);
}

class ClosestRay final : public btCollisionWorld::RayResultCallback {
 public:
  ClosestRay(int layerMask, bool hitTriggers) : layerMask_(layerMask), hitTriggers_(hitTriggers) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ObjectTag* tag = TagOf(object);
    if (!tag) return false;
    if (!tag->collider) return true;  // a body: its colliders are judged one by one
    if (tag->trigger && !hitTriggers_) return false;
    return InMask(*tag->collider);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override {
    if (result.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    const ObjectTag* tag = TagOf(result.m_collisionObject);
    ColliderEntry* entry = tag->collider;
    if (!entry && tag->body) {
      int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
      entry = Scene::MemberAt(*tag->body, child);
    }
    if (!entry || !InMask(*entry)) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    hit = entry;
    normal = normalInWorld ? result.m_hitNormalLocal
                           : result.m_collisionObject->getWorldTransform().getBasis() *
                                 result.m_hitNormalLocal;
    return result.m_hitFraction;
  }

  ColliderEntry* hit = nullptr;
  btVector3 normal{0, 0, 0};

 private:
  bool InMask(const ColliderEntry& entry) const {
    int layer = entry.collider->gameObject().layer;
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(layerMask_) >> layer) & 1u);
  }

  int layerMask_;
  bool hitTriggers_;
};

}  // namespace

// --- pair rule ---

class Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;

  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!Scene::ShouldPair(a, b)) return false;
    // Resting solids skip the narrow phase, as Bullet does. Trigger pairs are always examined:
    // a trigger and a kinematic body may both count as resting.
    const ObjectTag* ta = TagOf(a);
    const ObjectTag* tb = TagOf(b);
    if (!ta->trigger && !tb->trigger && !a->isActive() && !b->isActive()) return false;
    return a->checkCollideWith(b) && b->checkCollideWith(a);
  }
};

class PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return Scene::ShouldPair(a, b) && a->checkCollideWith(b) && b->checkCollideWith(a);
  }
};

// Bullet's pair cache keeps its pairs, and a pair once rejected is only looked at again when one of
// the objects moves; whatever changes the rule for an object therefore re-inserts it.
bool Scene::ShouldPair(const btCollisionObject* a, const btCollisionObject* b) {
  const ObjectTag* ta = TagOf(a);
  const ObjectTag* tb = TagOf(b);
  if (!ta || !tb) return false;
  // Without a body on either side nothing happens: no contact, no trigger entry.
  if (!ta->body && !tb->body) return false;
  // A body's own colliders (and triggers riding on it) never meet each other.
  if (ta->body == tb->body) return false;
  // Triggers meet anything with a body, kinematic ones included, which Bullet's default
  // filtering (static and kinematic never pair) would drop.
  if (ta->trigger || tb->trigger) return true;
  // Solid against solid matters only when one side is moved by the simulation.
  return IsDynamicBody(*ta) || IsDynamicBody(*tb);
}

// --- shapes ---

ShapeFields FieldsOf(const Collider& collider) {
  switch (collider.shapeType()) {
    case Collider::ShapeType::Box:
      return {static_cast<const BoxCollider&>(collider).size, 0};
    case Collider::ShapeType::Sphere:
      return {{static_cast<const SphereCollider&>(collider).radius, 0, 0}, 0};
    case Collider::ShapeType::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      return {{capsule.radius, capsule.height, 0}, capsule.direction};
    }
  }
  return {};
}

ShapeSize SizeOf(const Collider& collider, Vector3 scale) {
  ShapeSize size;
  switch (collider.shapeType()) {
    case Collider::ShapeType::Box: {
      Vector3 half = Scale(static_cast<const BoxCollider&>(collider).size, scale) * 0.5f;
      size.halfExtents = {std::max(std::fabs(half.x), MIN_EXTENT),
                          std::max(std::fabs(half.y), MIN_EXTENT),
                          std::max(std::fabs(half.z), MIN_EXTENT)};
      break;
    }
    case Collider::ShapeType::Sphere: {
      float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
      size.radius = std::max(
          std::fabs(static_cast<const SphereCollider&>(collider).radius) * largest, MIN_EXTENT);
      break;
    }
    case Collider::ShapeType::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      int direction = std::clamp(capsule.direction, 0, 2);
      float along = std::fabs(scale[direction]);
      float across =
          std::max(std::fabs(scale[(direction + 1) % 3]), std::fabs(scale[(direction + 2) % 3]));
      size.radius = std::max(std::fabs(capsule.radius) * across, MIN_EXTENT);
      size.cylinder = std::max(0.0f, std::fabs(capsule.height) * along - 2 * size.radius);
      size.direction = direction;
      break;
    }
  }
  return size;
}

std::unique_ptr<btCollisionShape> MakeShape(Collider::ShapeType type, const ShapeSize& size) {
  switch (type) {
    case Collider::ShapeType::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(size.halfExtents));
      // The margin sits inside the box; thin boxes (keys) need a thinner one.
      float thinnest = std::min({size.halfExtents.x, size.halfExtents.y, size.halfExtents.z});
      box->setMargin(std::min(0.04f, thinnest * 0.25f));
      return box;
    }
    case Collider::ShapeType::Sphere:
      return std::make_unique<btSphereShape>(size.radius);
    case Collider::ShapeType::Capsule:
      if (size.direction == 0) return std::make_unique<btCapsuleShapeX>(size.radius, size.cylinder);
      if (size.direction == 2) return std::make_unique<btCapsuleShapeZ>(size.radius, size.cylinder);
      return std::make_unique<btCapsuleShape>(size.radius, size.cylinder);
  }
  return nullptr;
}

// --- lifetime ---

Scene::Scene()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<Dispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      pairFilter_(std::make_unique<PairFilter>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()) {
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter_.get());
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                     solver_.get(), configuration_.get());
  world_->setGravity(ToBt(Physics::gravity()));
  // Static objects are marked asleep and their bounds refreshed only when they move, so 400 still
  // keys cost nothing per step.
  world_->setForceUpdateAllAabbs(false);
  btRigidBody::btRigidBodyConstructionInfo anchorInfo(0, nullptr, nullptr);
  worldAnchor_ = std::make_unique<btRigidBody>(anchorInfo);
}

Scene::~Scene() {
  // Components leave before their world is torn down; anything still here is taken apart in
  // dependency order: links, then objects, then the Bullet world.
  for (auto& joint : joints_) {
    if (joint->constraint) world_->removeConstraint(joint->constraint.get());
    joint->constraint.reset();
    joint->joint->entry_ = nullptr;
    joint->joint->system_ = nullptr;
  }
  for (auto& entry : colliders_) {
    if (entry->object) world_->removeCollisionObject(entry->object.get());
    entry->object.reset();
    entry->collider->entry_ = nullptr;
    entry->collider->system_ = nullptr;
  }
  for (auto& body : bodies_) {
    world_->removeRigidBody(body->body.get());
    body->rigidbody->entry_ = nullptr;
    body->rigidbody->system_ = nullptr;
  }
  joints_.clear();
  bodies_.clear();
  colliders_.clear();
  retiredShapes_.clear();
  world_.reset();
  solver_.reset();
  broadphase_.reset();
  dispatcher_.reset();
  configuration_.reset();
}

std::size_t Scene::linkCount() const {
  return static_cast<std::size_t>(std::count_if(
      joints_.begin(), joints_.end(), [](const auto& j) { return j->constraint != nullptr; }));
}

// --- colliders ---

void Scene::AddCollider(Collider& collider) {
  auto entry = std::make_unique<ColliderEntry>();
  entry->collider = &collider;
  entry->transform = &collider.transform();
  entry->index = colliders_.size();
  collider.entry_ = entry.get();
  MarkPending(*entry);
  colliders_.push_back(std::move(entry));
}

void Scene::RemoveCollider(Collider& collider) {
  ColliderEntry* entry = collider.entry_;
  if (!entry) return;
  BodyEntry* owner = entry->standalone ? nullptr : entry->owner;
  Unplace(*entry);
  // The compound must stop pointing at the shape before the entry takes it away.
  if (owner && owner->compoundDirty) RebuildCompound(*owner);
  if (entry->pending) std::erase(pending_, entry);
  if (delivering_) {
    for (TriggerPair& pair : entries_) {
      if (pair.trigger == &collider) pair.trigger = nullptr;
      if (pair.other == &collider) pair.other = nullptr;
    }
  }
  std::size_t index = entry->index;
  colliders_[index] = std::move(colliders_.back());
  colliders_[index]->index = index;
  colliders_.pop_back();
  collider.entry_ = nullptr;
}

void Scene::MarkPending(ColliderEntry& entry) {
  if (entry.pending) return;
  entry.pending = true;
  pending_.push_back(&entry);
}

Rigidbody* Scene::RegisteredBodyOn(const GameObject& object) {
  for (const auto& component : object.components()) {
    if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->entry_) return body;
  }
  return nullptr;
}

BodyEntry* Scene::FindOwner(const ColliderEntry& entry) const {
  for (const Transform* t = entry.transform; t; t = t->parent()) {
    if (Rigidbody* body = RegisteredBodyOn(t->gameObject())) return body->entry_;
  }
  return nullptr;
}

void Scene::Place(ColliderEntry& entry) {
  const Collider& collider = *entry.collider;
  entry.owner = FindOwner(entry);
  entry.trigger = collider.isTrigger;
  entry.center = collider.center;
  entry.fields = FieldsOf(collider);
  entry.chain = ChainOf(entry.transform);
  Vector3 lossyScale = entry.transform->lossyScale();
  entry.size = SizeOf(collider, lossyScale);
  // A compound may still point at the old shape until it is rebuilt at the end of the sync.
  if (entry.shape) retiredShapes_.push_back(std::move(entry.shape));
  entry.shape = MakeShape(collider.shapeType(), entry.size);
  entry.standalone = entry.trigger || !entry.owner;
  entry.tag = ObjectTag{entry.owner, &entry, entry.trigger};
  if (entry.standalone) {
    entry.watchIndex = watch_.size();
    watch_.push_back({entry.transform, entry.transform->hierarchyVersion(), &entry});
    entry.object = std::make_unique<btCollisionObject>();
    entry.object->setCollisionShape(entry.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (entry.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    entry.object->setCollisionFlags(flags);
    entry.object->setUserPointer(&entry.tag);
    Quaternion rotation = entry.transform->rotation();
    entry.object->setWorldTransform(btTransform(
        ToBt(rotation), ToBt(WorldCenter(*entry.transform, entry.center, lossyScale, rotation))));
    entry.object->forceActivationState(ISLAND_SLEEPING);
    world_->addCollisionObject(entry.object.get(), ALL_GROUPS, ALL_GROUPS);
  } else {
    entry.version = VersionBelow(entry.transform, entry.owner->transform);
    ComputeMemberPlacement(entry, lossyScale);
    entry.owner->members.push_back(&entry);
    entry.owner->compoundDirty = true;
  }
  entry.placed = true;
}

void Scene::Unplace(ColliderEntry& entry) {
  if (!entry.placed) return;
  if (entry.standalone) {
    if (!entry.trigger) WakeTouching(entry.object.get());
    world_->removeCollisionObject(entry.object.get());
    entry.object.reset();
    std::size_t index = entry.watchIndex;
    watch_[index] = watch_.back();
    watch_[index].entry->watchIndex = index;
    watch_.pop_back();
  } else {
    std::erase(entry.owner->members, &entry);
    entry.owner->compoundDirty = true;
  }
  entry.placed = false;
  entry.standalone = false;
  entry.owner = nullptr;
  entry.tag = ObjectTag{};
}

void Scene::Replace(ColliderEntry& entry) {
  Unplace(entry);
  Place(entry);
}

bool Scene::ComputeMemberPlacement(ColliderEntry& entry, Vector3 lossyScale) {
  const Transform& bodyTransform = *entry.owner->transform;
  Vector3 position;
  Quaternion rotation;
  if (entry.transform == &bodyTransform) {
    // Exact, so that a moving body never sees float noise as a change of its shape.
    position = Scale(entry.center, lossyScale);
  } else {
    Quaternion toBody = Inverse(bodyTransform.rotation());
    Quaternion worldRotation = entry.transform->rotation();
    Vector3 worldPosition = WorldCenter(*entry.transform, entry.center, lossyScale, worldRotation);
    position = toBody * (worldPosition - bodyTransform.position());
    rotation = Normalized(toBody * worldRotation);
  }
  bool changed = position != entry.localPosition || !ExactlyEqual(rotation, entry.localRotation);
  entry.localPosition = position;
  entry.localRotation = rotation;
  return changed;
}

// --- bodies ---

void Scene::AddBody(Rigidbody& rigidbody) {
  auto entry = std::make_unique<BodyEntry>();
  BodyEntry& body = *entry;
  body.rigidbody = &rigidbody;
  body.transform = &rigidbody.transform();
  body.index = bodies_.size();
  body.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, body.compound.get());
  body.body = std::make_unique<btRigidBody>(info);
  body.tag.body = &body;
  body.body->setUserPointer(&body.tag);
  body.body->setSleepingThresholds(SLEEP_LINEAR, SLEEP_ANGULAR);
  body.kinematic = rigidbody.isKinematic_;
  ApplyKind(body);
  ApplyDamping(body);
  body.version = body.transform->hierarchyVersion();
  SetBodyWorld(body, body.transform->position(), body.transform->rotation(), true);
  if (!body.kinematic) {
    body.body->setLinearVelocity(ToBt(rigidbody.velocity_));
    body.body->setAngularVelocity(ToBt(rigidbody.angularVelocity_));
  }
  AddBodyToWorld(body);
  rigidbody.entry_ = &body;
  bodies_.push_back(std::move(entry));
  // Colliders at or below the new body may belong to it now.
  for (auto& collider : colliders_) {
    if (collider->transform->IsChildOf(*body.transform)) MarkPending(*collider);
  }
  jointsDirty_ = true;
  writeOrderDirty_ = true;
}

void Scene::RemoveBody(Rigidbody& rigidbody) {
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
  for (auto& collider : colliders_) {
    if (collider->placed && collider->owner == body) {  // triggers riding on the body
      Unplace(*collider);
      MarkPending(*collider);
    }
  }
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
  world_->addRigidBody(body.body.get(), ALL_GROUPS, ALL_GROUPS);
}

void Scene::SetKinematic(BodyEntry& body, bool kinematic) {
  if (body.kinematic == kinematic) return;
  // Out and back in, so that the pair cache judges the body's pairs afresh.
  world_->removeRigidBody(body.body.get());
  body.kinematic = kinematic;
  ApplyKind(body);
  body.body->setLinearVelocity(btVector3(0, 0, 0));
  body.body->setAngularVelocity(btVector3(0, 0, 0));
  body.version = body.transform->hierarchyVersion();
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
  rb.updateInertiaTensor();
  if (rb.getBroadphaseHandle()) world_->updateSingleAabb(&rb);
}

void Scene::RebuildCompound(BodyEntry& body) {
  btCompoundShape& compound = *body.compound;
  for (int i = compound.getNumChildShapes() - 1; i >= 0; --i) compound.removeChildShapeByIndex(i);
  Vector3 centerOfMass;
  float total = 0;
  for (const ColliderEntry* member : body.members) {
    float weight = VolumeOf(member->collider->shapeType(), member->size);
    centerOfMass += member->localPosition * weight;
    total += weight;
  }
  if (total > 0) centerOfMass /= total;
  // One unturned collider: the body uses its shape as it is, which spares Bullet the compound's
  // bookkeeping (and its allocations whenever a pair forms). Ragdoll bones are like that.
  bool direct = body.members.size() == 1 &&
                ExactlyEqual(body.members[0]->localRotation, Quaternion::identity());
  if (direct) {
    centerOfMass = body.members[0]->localPosition;
  } else {
    for (const ColliderEntry* member : body.members) {
      compound.addChildShape(
          btTransform(ToBt(member->localRotation), ToBt(member->localPosition - centerOfMass)),
          member->shape.get());
    }
    compound.recalculateLocalAabb();
  }
  btCollisionShape* shape = direct ? body.members[0]->shape.get() : body.compound.get();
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

// --- joints ---

void Scene::AddJoint(Joint& joint) {
  auto entry = std::make_unique<JointEntry>();
  entry->joint = &joint;
  entry->index = joints_.size();
  joint.entry_ = entry.get();
  joints_.push_back(std::move(entry));
  jointsDirty_ = true;
}

void Scene::RemoveJoint(Joint& joint) {
  JointEntry* entry = joint.entry_;
  if (!entry) return;
  if (entry->constraint) DestroyConstraint(*entry, true);
  std::size_t index = entry->index;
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
  Vector3 y = Normalized(second - x * Dot(x, second));
  if (y == Vector3::zero()) {
    Vector3 helper = std::fabs(x.y) < 0.9f ? Vector3::up() : Vector3::right();
    y = Normalized(helper - x * Dot(x, helper));
  }
  Vector3 z = Cross(x, y);
  btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  btTransform frame(basis, ToBt(transform.TransformPoint(joint.anchor)));

  JointBuild build;
  build.bodyA = connected ? connected->body.get() : worldAnchor_.get();
  build.bodyB = own.body.get();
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
    if (error.length2() <= PROJECTION_DISTANCE * PROJECTION_DISTANCE) continue;
    btTransform moved = b.getWorldTransform();
    moved.setOrigin(moved.getOrigin() + error);
    b.setWorldTransform(moved);
    b.setInterpolationWorldTransform(moved);
  }
}

// --- frame ---

void Scene::Sync(bool full) {
  if (!pending_.empty()) {
    for (ColliderEntry* entry : pending_) {
      entry->pending = false;
      if (!entry->placed) {
        Place(*entry);
      } else if (FindOwner(*entry) != entry->owner) {
        Replace(*entry);
      }
    }
    pending_.clear();
  }
  for (auto& body : bodies_) SyncBody(*body);
  // Replacing changes the lists being walked, so it waits until after the walk.
  replace_.clear();
  for (Watch& watch : watch_) {
    std::uint64_t version = watch.transform->hierarchyVersion();
    if (version == watch.version && !(full && Edited(*watch.entry))) continue;
    SyncStandalone(*watch.entry, watch, version);
  }
  for (auto& body : bodies_) {
    for (ColliderEntry* member : body->members) SyncMember(*member, full);
  }
  for (ColliderEntry* entry : replace_) Replace(*entry);
  replace_.clear();
  for (auto& body : bodies_) {
    if (body->compoundDirty) RebuildCompound(*body);
  }
  retiredShapes_.clear();
  for (auto& joint : joints_) {
    if (joint->joint->connectedBody.get() != joint->connectedRef) jointsDirty_ = true;
  }
  if (jointsDirty_) ResolveJoints();
}

bool Scene::Edited(const ColliderEntry& entry) {
  const Collider& collider = *entry.collider;
  return collider.isTrigger != entry.trigger || collider.center != entry.center ||
         FieldsOf(collider) != entry.fields;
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

void Scene::SyncBody(BodyEntry& body) {
  SyncProperties(body);
  body.placementChanged = false;
  std::uint64_t version = body.transform->hierarchyVersion();
  if (body.hasMovePosition || body.hasMoveRotation) {
    Vector3 position = body.hasMovePosition ? body.movePosition : body.transform->position();
    Quaternion rotation = body.hasMoveRotation ? body.moveRotation : body.transform->rotation();
    SetBodyWorld(body, position, rotation, !body.kinematic);
    if (!body.kinematic) body.body->activate(true);
    body.version = version;
  } else if (version != body.version) {
    // Moved by the game: a kinematic body travels there during the step, a dynamic one jumps.
    body.version = version;
    body.placementChanged = true;
    SetBodyWorld(body, body.transform->position(), body.transform->rotation(), !body.kinematic);
    if (!body.kinematic) body.body->activate(true);
  }
}

void Scene::SyncStandalone(ColliderEntry& entry, Watch& watch, std::uint64_t version) {
  const Collider& collider = *entry.collider;
  if (collider.isTrigger != entry.trigger) {
    replace_.push_back(&entry);
    return;
  }
  if (version != watch.version) {
    std::uintptr_t chain = ChainOf(entry.transform);
    if (chain != entry.chain) {
      entry.chain = chain;
      if (FindOwner(entry) != entry.owner) {  // a new ancestor with a body
        replace_.push_back(&entry);
        return;
      }
    }
    watch.version = version;
  }
  entry.center = collider.center;
  entry.fields = FieldsOf(collider);
  Vector3 lossyScale = entry.transform->lossyScale();
  Quaternion rotation = entry.transform->rotation();
  btCollisionObject& object = *entry.object;
  object.setWorldTransform(btTransform(
      ToBt(rotation), ToBt(WorldCenter(*entry.transform, entry.center, lossyScale, rotation))));
  ShapeSize size = SizeOf(collider, lossyScale);
  if (size != entry.size) {
    // A new shape needs new collision algorithms: take the object out and put it back.
    entry.size = size;
    world_->removeCollisionObject(&object);
    retiredShapes_.push_back(std::move(entry.shape));
    entry.shape = MakeShape(collider.shapeType(), size);
    object.setCollisionShape(entry.shape.get());
    world_->addCollisionObject(&object, ALL_GROUPS, ALL_GROUPS);
  } else {
    world_->updateSingleAabb(&object);
  }
  if (!entry.trigger) WakeTouching(&object);
}

void Scene::SyncMember(ColliderEntry& entry, bool full) {
  const Collider& collider = *entry.collider;
  BodyEntry& body = *entry.owner;
  std::uint64_t below = VersionBelow(entry.transform, body.transform);
  if (below == NOT_BELOW || (full && collider.isTrigger != entry.trigger)) {
    replace_.push_back(&entry);  // moved out from under its body, or became a trigger
    return;
  }
  bool moved = below != entry.version;
  bool edited = full && (collider.center != entry.center || FieldsOf(collider) != entry.fields);
  if (!moved && !edited && !body.placementChanged) return;
  entry.version = below;
  entry.center = collider.center;
  entry.fields = FieldsOf(collider);
  Vector3 lossyScale = entry.transform->lossyScale();
  ShapeSize size = SizeOf(collider, lossyScale);
  bool resized = size != entry.size;
  if (resized) {
    entry.size = size;
    retiredShapes_.push_back(std::move(entry.shape));
    entry.shape = MakeShape(collider.shapeType(), size);
    body.compoundDirty = true;
  }
  if ((moved || edited || resized) && ComputeMemberPlacement(entry, lossyScale)) {
    body.compoundDirty = true;
  }
}

void Scene::Step(float deltaTime) {
  if (deltaTime != fixedDelta_) {
    fixedDelta_ = deltaTime;
    for (auto& body : bodies_) ApplyDamping(*body);
  }
  Sync(true);
  world_->stepSimulation(deltaTime, 0, deltaTime);
  ProjectJoints();
  WriteBack();
  CollectTriggerEntries();
  DeliverTriggerEntries();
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
    body->transform->SetPositionAndRotation(position, rotation);
    body->version = body->transform->hierarchyVersion();
  }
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

ColliderEntry* Scene::ColliderAt(const btCollisionObject* object, int childIndex) {
  const ObjectTag* tag = TagOf(object);
  if (tag->collider) return tag->collider;
  return tag->body ? MemberAt(*tag->body, childIndex) : nullptr;
}

void Scene::CollectTriggerEntries() {
  pairs_.clear();
  int count = dispatcher_->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* a = manifold->getBody0();
    const btCollisionObject* b = manifold->getBody1();
    const ObjectTag* ta = TagOf(a);
    const ObjectTag* tb = TagOf(b);
    if (!ta || !tb || !(ta->trigger || tb->trigger)) continue;
    for (int k = 0; k < manifold->getNumContacts(); ++k) {
      const btManifoldPoint& point = manifold->getContactPoint(k);
      if (point.getDistance() > 0) continue;
      ColliderEntry* ea = ColliderAt(a, point.m_index0);
      ColliderEntry* eb = ColliderAt(b, point.m_index1);
      if (!ea || !eb || (!ea->owner && !eb->owner)) continue;
      Collider* ca = ea->collider;
      Collider* cb = eb->collider;
      bool aIsTrigger = ea->trigger && (!eb->trigger || ca->GetInstanceID() < cb->GetInstanceID());
      if (aIsTrigger) {
        pairs_.push_back({ca->GetInstanceID(), cb->GetInstanceID(), ca, cb});
      } else {
        pairs_.push_back({cb->GetInstanceID(), ca->GetInstanceID(), cb, ca});
      }
    }
  }
  auto less = [](const TriggerPair& x, const TriggerPair& y) {
    return x.triggerId != y.triggerId ? x.triggerId < y.triggerId : x.otherId < y.otherId;
  };
  auto same = [](const TriggerPair& x, const TriggerPair& y) {
    return x.triggerId == y.triggerId && x.otherId == y.otherId;
  };
  std::sort(pairs_.begin(), pairs_.end(), less);
  pairs_.erase(std::unique(pairs_.begin(), pairs_.end(), same), pairs_.end());
  // New overlaps: in this step's pairs and not in the previous step's (ids are never reused, so a
  // pointer left over from a destroyed collider is never mistaken for a live one).
  entries_.clear();
  auto previous = previousPairs_.begin();
  for (const TriggerPair& pair : pairs_) {
    while (previous != previousPairs_.end() && less(*previous, pair)) ++previous;
    if (previous == previousPairs_.end() || !same(*previous, pair)) entries_.push_back(pair);
  }
  pairs_.swap(previousPairs_);
}

void Scene::DeliverTriggerEntries() {
  if (entries_.empty()) return;
  delivering_ = true;
  // Callbacks may destroy objects, disable colliders or turn triggers solid. Removing a collider
  // clears it from entries_, and each call re-checks that before touching the objects again.
  auto deliver = [this](std::size_t i, bool toTriggerSide) {
    auto alive = [&] { return entries_[i].trigger && entries_[i].other; };
    if (!alive()) return;
    GameObject* receiver = &(toTriggerSide ? entries_[i].trigger : entries_[i].other)->gameObject();
    for (std::size_t k = 0;; ++k) {
      if (!alive()) return;
      const auto& components = receiver->components();
      if (k >= components.size()) return;
      Component* component = components[k].get();
      if (component->destroyPending()) continue;
      component->OnTriggerEnter(toTriggerSide ? *entries_[i].other : *entries_[i].trigger);
    }
  };
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    deliver(i, true);
    deliver(i, false);
  }
  entries_.clear();
  delivering_ = false;
}

bool Scene::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                    bool hitTriggers, RaycastHit& hit) {
  Sync(false);
  Vector3 unit = Normalized(direction);
  if (unit == Vector3::zero() || !(maxDistance > 0)) return false;
  // Bullet measures hits as a fraction of the ray; a ray no longer than the scene keeps that
  // fraction precise when the caller asks for an endless ray.
  btVector3 low, high;
  broadphase_->getBroadphaseAabb(low, high);
  float reach = 0;
  for (int corner = 0; corner < 8; ++corner) {
    Vector3 c{(corner & 1) ? high.x() : low.x(), (corner & 2) ? high.y() : low.y(),
              (corner & 4) ? high.z() : low.z()};
    reach = std::max(reach, Distance(c, origin));
  }
  float length = std::min(maxDistance, reach + 1);
  ClosestRay callback(layerMask, hitTriggers);
  world_->rayTest(ToBt(origin), ToBt(origin + unit * length), callback);
  if (!callback.hit) return false;
  hit.distance = callback.m_closestHitFraction * length;
  hit.point = origin + unit * hit.distance;
  hit.normal = Normalized(FromBt(callback.normal));
  hit.collider = callback.hit->collider;
  hit.rigidbody = callback.hit->owner ? callback.hit->owner->rigidbody : nullptr;
  return true;
}

}  // namespace engine::physics_internal
