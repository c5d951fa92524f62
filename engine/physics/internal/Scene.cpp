#include "engine/physics/internal/Scene.h"

#include <algorithm>
#include <new>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/TriggerContacts.h"

namespace engine::physics_internal {

namespace {

bool IsDynamicBody(const ObjectTag& tag) {
  return tag.body && !tag.collider && !tag.body->kinematic;
}

}  // namespace

// --- pair rule ---

class Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;

  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!Scene::ShouldPair(a, b)) return false;
    // Resting solids skip the narrow phase, as Bullet does. Trigger pairs are always examined:
    // a trigger and a kinematic body may both count as resting.
    if (!TagOf(a).trigger && !TagOf(b).trigger && !a->isActive() && !b->isActive()) return false;
    return a->checkCollideWith(b) && b->checkCollideWith(a);
  }
};

class PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    // The bones of a character overlap each other at every step, all of them still solids.
    if (!Scene::MayPair(p0, p1)) return false;
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return Scene::ShouldPair(a, b) && a->checkCollideWith(b) && b->checkCollideWith(a);
  }
};

// Bullet's world, with the parts of a step that a step without a dynamic body can leave out
// (see Scene::Step).
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(Scene& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* configuration)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), scene_(scene) {}

  void solveConstraints(btContactSolverInfo& info) override {
    if (!scene_.solverIdle()) btDiscreteDynamicsWorld::solveConstraints(info);
  }

 protected:
  void saveKinematicState(btScalar timeStep) override {
    scene_.SaveKinematicStates(m_collisionObjects, timeStep);
  }
  // The islands are for the solver alone; a step that needs them sorts every object afresh.
  void calculateSimulationIslands() override {
    if (!scene_.solverIdle()) btDiscreteDynamicsWorld::calculateSimulationIslands();
  }

 private:
  Scene& scene_;
};

// Counts the pairs of each standalone collider as the pair cache makes and drops them: most of a
// level's keys are in none when the level goes, and their removal can then skip looking.
class PairCounter final : public btOverlappingPairCallback {
 public:
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    Count(a, 1);
    Count(b, 1);
    return nullptr;
  }
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override {
    Count(a, -1);
    Count(b, -1);
    return nullptr;
  }
  // The cache never calls this one on its callback.
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

 private:
  static void Count(btBroadphaseProxy* proxy, int change) {
    if (ColliderEntry* entry = TagOf(static_cast<btCollisionObject*>(proxy->m_clientObject)).collider) {
      entry->pairs += static_cast<std::uint32_t>(change);
    }
  }
};

// Bullet's pair cache keeps its pairs, and a pair once rejected is only looked at again when one of
// the objects moves; whatever changes the rule for an object therefore re-inserts it.
bool Scene::ShouldPair(const btCollisionObject* a, const btCollisionObject* b) {
  ObjectTag ta = TagOf(a);
  ObjectTag tb = TagOf(b);
  if (!ta.known() || !tb.known()) return false;
  // Without a body on either side nothing happens: no contact, no trigger entry.
  if (!ta.body && !tb.body) return false;
  // A body's own colliders (and triggers riding on it) never meet each other.
  if (ta.body == tb.body) return false;
  // Triggers meet anything with a body, kinematic ones included, which Bullet's default
  // filtering (static and kinematic never pair) would drop.
  if (ta.trigger || tb.trigger) return true;
  // Solid against solid matters only when one side is moved by the simulation.
  return IsDynamicBody(ta) || IsDynamicBody(tb);
}

// Kept in step with the rule above: whatever changes an object's group (its body, its kind,
// isTrigger) takes it out of the broadphase and puts it back.
int Scene::GroupOf(const ColliderEntry& entry) {
  if (entry.owner) return 0;
  return entry.trigger ? WITHOUT_BODY : WITHOUT_BODY | STILL_SOLID;
}

int Scene::GroupOf(const BodyEntry& body) {
  return body.kinematic ? STILL_SOLID : 0;
}

// --- lifetime ---

Scene::Scene(World& world)
    : gameWorld_(world),
      configuration_(MakeCollisionConfiguration()),
      dispatcher_(std::make_unique<Dispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      pairFilter_(std::make_unique<PairFilter>()),
      pairCounter_(std::make_unique<PairCounter>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()) {
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter_.get());
  broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(pairCounter_.get());
  // Made now, not when the first collider goes in the middle of play.
  spareEntries_.reserve(SPARE_ROOM);
  spareObjects_.reserve(SPARE_ROOM);
  world_ = std::make_unique<DynamicsWorld>(*this, dispatcher_.get(), broadphase_.get(),
                                           solver_.get(), configuration_.get());
  world_->setGravity(ToBt(Physics::gravity()));
  // Bodies asleep keep their bounds; the scene refreshes those of static objects it moves.
  world_->setForceUpdateAllAabbs(false);
  // After objects come to rest in the broadphase's tree of still ones, Bullet re-sorts a share of
  // that whole tree every step for a hundred steps: with a level's keys in it, a cost that
  // follows what exists. One pass a step keeps the tree tidy all the same (it is built balanced,
  // see PlacePending).
  broadphase_->m_fupdates = 0;
  // A moved object's new pairs are looked for once, in the step, rather than on every move: the
  // character's bones move each frame and are synced before each of several rays.
  broadphase_->m_deferedcollide = true;
  btRigidBody::btRigidBodyConstructionInfo anchorInfo(0, nullptr, nullptr);
  worldAnchor_ = std::make_unique<btRigidBody>(anchorInfo);
  // A few edits, moves out of a body and trigger entries in a frame are usual; their lists
  // start with room for them so that the first ones in play do not allocate.
  constexpr std::size_t USUAL = 16;
  // Overlaps and moved triggers: a character's bones inside its own trigger make a dozen of
  // them at all times.
  constexpr std::size_t USUAL_OVERLAPS = 64;
  edited_.reserve(USUAL);
  replace_.reserve(USUAL);
  stale_.reserve(USUAL_OVERLAPS);
  polledBodies_.reserve(USUAL_OVERLAPS);
  polledColliders_.reserve(USUAL_OVERLAPS);
  retiredShapes_.reserve(USUAL);
  groups_.reserve(USUAL);
  entries_.reserve(USUAL);
  pairs_.reserve(USUAL_OVERLAPS);
  previousPairs_.reserve(USUAL_OVERLAPS);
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
  while (!groups_.empty()) DestroyGroup(*groups_.back());
  for (auto& entry : colliders_) {
    if (!entry->grouped && entry->object) {
      RemoveStandaloneObject(*entry->object);
      delete entry->object;
    }
    entry->object = nullptr;
    entry->grouped = false;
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
  world_.reset();
  solver_.reset();
  broadphase_.reset();
  dispatcher_.reset();
  configuration_.reset();
  for (btCollisionObject* object : spareObjects_) delete object;
}

btCollisionObject* Scene::NewObject() {
  if (spareObjects_.empty()) return new btCollisionObject();
  btCollisionObject* object = spareObjects_.back();
  spareObjects_.pop_back();
  return new (object) btCollisionObject();
}

void Scene::FreeObject(btCollisionObject* object) {
  if (spareObjects_.size() >= SPARE_ROOM) {
    delete object;
    return;
  }
  object->~btCollisionObject();
  spareObjects_.push_back(object);
}

std::size_t Scene::linkCount() const {
  return static_cast<std::size_t>(std::count_if(
      joints_.begin(), joints_.end(), [](const auto& j) { return j->constraint != nullptr; }));
}

// --- colliders ---

// Standalone objects go into the broadphase only, not into the Bullet world's list of objects:
// every step Bullet walks that list several times over (bounds, kinematic state, islands), which
// with a level's keys in it would cost what exists. Still objects need none of those passes;
// pairs, contacts and ray tests all reach them through the broadphase.
void Scene::AddStandaloneObject(btCollisionObject& object) {
  const int group = GroupOf(*static_cast<const ColliderEntry*>(object.getUserPointer()));
  if (batchingStill_ && (group & WITHOUT_BODY)) {
    // The id is taken now, as createProxy would, so that every pair orders its two objects
    // as before.
    stillBatch_.push_back({&object, group, ++broadphase_->m_gid});
    return;
  }
  btVector3 low, high;
  const btCollisionShape& shape = *object.getCollisionShape();
  shape.getAabb(object.getWorldTransform(), low, high);
  object.setBroadphaseHandle(broadphase_->createProxy(low, high, shape.getShapeType(), &object,
                                                      group, ALL_GROUPS, dispatcher_.get()));
}

void Scene::RemoveStandaloneObject(btCollisionObject& object) {
  btBroadphaseProxy* proxy = object.getBroadphaseHandle();
  if (!proxy) {
    std::erase_if(stillBatch_, [&](const StillObject& still) { return still.object == &object; });
    return;
  }
  if (static_cast<const ColliderEntry*>(object.getUserPointer())->pairs == 0) {
    DestroyProxyWithoutPairs(*broadphase_, proxy);
    object.setBroadphaseHandle(nullptr);
    return;
  }
  broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher_.get());
  broadphase_->destroyProxy(proxy, dispatcher_.get());
  object.setBroadphaseHandle(nullptr);
}

void Scene::AddCollider(Collider& collider) {
  std::unique_ptr<ColliderEntry> entry;
  if (spareEntries_.empty()) {
    entry = std::make_unique<ColliderEntry>();
  } else {
    entry = std::move(spareEntries_.back());
    spareEntries_.pop_back();
  }
  entry->collider = &collider;
  entry->index = static_cast<std::uint32_t>(colliders_.size());
  entry->transform()->WatchMoves();
  entry->watching = true;
  collider.entry_ = entry.get();
  MarkPending(*entry);
  colliders_.push_back(std::move(entry));
}

void Scene::RemoveCollider(Collider& collider, bool transformAlive) {
  ColliderEntry* entry = collider.entry_;
  if (!entry) return;
  BodyEntry* owner = entry->standalone ? nullptr : entry->owner;
  Unplace(*entry);
  // The compound must stop pointing at the shape before the entry goes.
  if (owner && owner->compoundDirty) RebuildCompound(*owner);
  if (entry->pending) std::erase(pending_, entry);
  if (entry->edited) std::erase(edited_, entry);
  std::erase(replace_, entry);
  if (entry->stale) std::erase(stale_, entry);
  if (transformAlive && entry->watching) entry->transform()->UnwatchMoves();
  if (delivering_) {
    for (TriggerPair& pair : entries_) {
      if (pair.trigger == &collider) pair.trigger = nullptr;
      if (pair.other == &collider) pair.other = nullptr;
    }
  }
  std::size_t index = entry->index;
  std::unique_ptr<ColliderEntry> gone = std::move(colliders_[index]);
  if (index + 1 < colliders_.size()) {
    colliders_[index] = std::move(colliders_.back());
    colliders_[index]->index = static_cast<std::uint32_t>(index);
  }
  colliders_.pop_back();
  collider.entry_ = nullptr;
  if (spareEntries_.size() < SPARE_ROOM) {
    *gone = ColliderEntry{};
    spareEntries_.push_back(std::move(gone));
  }
}

void Scene::MarkPending(ColliderEntry& entry) {
  if (entry.pending) return;
  entry.pending = true;
  pending_.push_back(&entry);
}

void Scene::MarkEdited(ColliderEntry& entry) {
  // Placing reads every field, so only a placed collider has edits to catch up with.
  if (!entry.placed || entry.edited) return;
  entry.edited = true;
  edited_.push_back(&entry);
}

// --- frame ---

void Scene::Step(float deltaTime) {
  if (deltaTime != fixedDelta_) {
    fixedDelta_ = deltaTime;
    for (auto& body : bodies_) ApplyDamping(*body);
  }
  // Bullet steps (and so refreshes the bounds of awake bodies) whenever the time is not zero.
  stepping_ = !btFuzzyZero(deltaTime);
  Sync();
  stepping_ = false;
  // Kinematic bodies, triggers and still solids give the solver nothing to do: a contact needs a
  // dynamic body on one side, and a link between two bodies the game moves is off (see
  // UpdateJointEnabled). Nor does Bullet's sorting into islands change anything then: it wakes
  // and puts to sleep only dynamic bodies. A step without one skips both, and leaves the kinematic
  // bodies' velocities for when they are read (SaveKinematicStates).
  solverIdle_ = std::none_of(bodies_.begin(), bodies_.end(),
                             [](const auto& body) { return !body->kinematic; });
  world_->stepSimulation(deltaTime, 0, deltaTime);
  solverIdle_ = false;
  ProjectJoints();
  WriteBack();
  CollectTriggerEntries();
  DeliverTriggerEntries();
}

}  // namespace engine::physics_internal
