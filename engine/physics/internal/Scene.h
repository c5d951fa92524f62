#pragma once

// The Bullet side of the physics module. Included only by the physics sources.
//
// One class over several files: Scene.cpp (lifetime, the pair rule, registering colliders),
// SceneSync.cpp (following moved transforms and edited fields, placing colliders),
// SceneBodies.cpp, SceneJoints.cpp, SceneTriggers.cpp and SceneQueries.cpp; shapes are shared
// through ShapeCache.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/internal/Conversions.h"
#include "engine/physics/internal/ShapeCache.h"
#include "engine/physics/internal/StillGroup.h"
#include "engine/physics/internal/StillTree.h"

namespace engine {

class GameObject;
class Joint;
class Rigidbody;
class Transform;
class World;
struct RaycastHit;

namespace physics_internal {

struct BodyEntry;
struct ColliderEntry;

// A Bullet object's user pointer is its entry (or its group); the user index says which kind.
enum ObjectKind : int { COLLIDER_OBJECT = 1, BODY_OBJECT = 2, STILL_GROUP_OBJECT = 3 };

// What the pair filters and queries know of a Bullet object.
struct ObjectTag {
  BodyEntry* body = nullptr;          // the body it is or rides on
  ColliderEntry* collider = nullptr;  // null for a body or a group
  StillGroup* still = nullptr;        // a group of still solids: each child as a collider on no body
  bool trigger = false;
  bool known() const { return body || collider || still; }
};

ObjectTag TagOf(const btCollisionObject* object);

// A member's placement in its body's frame before the centre-of-mass shift, and VersionBelow the
// body when last read.
struct MemberPlacement {
  std::uint64_t version = 0;
  Vector3 localPosition;
  Quaternion localRotation;
  Vector3 sizedScale;  // the lossy scale its shape was last sized for
};

// Kept small: a level has one per key (72 bytes, an 80-byte heap block).
struct ColliderEntry {
  Collider* collider = nullptr;
  BodyEntry* owner = nullptr;   // the body it belongs to, as placed
  SharedShape* shape = nullptr;  // while placed
  // Standalone only: its own collision object (made and freed by the scene), or when `grouped`
  // the group whose object it shares as child number `child` (see StillGroup.h).
  union {
    btCollisionObject* object = nullptr;
    StillGroup* group;
  };
  std::unique_ptr<MemberPlacement> member;  // members only
  std::uintptr_t chain = 0;  // identity of the ancestors, to notice a new parent
  std::uint64_t seenVersion = 0;  // polled: the transform's hierarchyVersion when last looked at
  std::uint32_t index = 0;   // in Scene::colliders_
  union {
    std::uint32_t pairs = 0;  // own object: broadphase pairs it is in (Scene::PairCounter)
    std::uint32_t child;      // grouped
  };
  bool grouped : 1 = false;
  bool placed : 1 = false;
  bool pending : 1 = false;     // waits in Scene::pending_ to be placed
  bool edited : 1 = false;      // waits in Scene::edited_
  bool stale : 1 = false;       // moved, and waits in Scene::stale_ to be placed there
  // Placed on a kinematic body (a member or a rider): its moves are found by looking, see
  // Scene::polledColliders_; otherwise the transform's moves are watched.
  bool polled : 1 = false;
  bool watching : 1 = false;
  bool standalone : 1 = false;  // not a member of a body's shape (static solid or trigger)
  bool trigger : 1 = false;     // isTrigger as placed

  Transform* transform() const { return &collider->transform(); }
};

struct BodyEntry {
  Rigidbody* rigidbody = nullptr;
  Transform* transform = nullptr;
  std::size_t index = 0;  // in Scene::bodies_
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderEntry*> members;  // solid colliders, in compound child order
  std::vector<ColliderEntry*> riders;   // triggers on the body or below it
  Vector3 centerOfMass;                 // in the body's frame
  bool kinematic = false;
  bool polled = false;  // kinematic: its moves are looked for (Scene::polledBodies_)
  bool watching = false;
  bool inSight = true;  // polled: whether the sync under way may skip it (Scene::PollMoves)
  std::uint64_t seenVersion = 0;
  bool compoundDirty = false;
  bool moved = false;  // by the game, since the last sync
  // The placement the last step wrote to the transform, to tell that write from the game's own
  // moves when the transform comes back in the moved list.
  bool wroteBack = false;
  Vector3 writtenPosition;
  Quaternion writtenRotation;
  float appliedMass = -1;
  float appliedDrag = -1;
  float appliedAngularDrag = -1;
  bool appliedGravity = true;
  bool hasMovePosition = false;
  bool hasMoveRotation = false;
  Vector3 movePosition;
  Quaternion moveRotation;
  int depth = 0;
  // Kinematic: the step's velocity not worked out yet, and what it is to be worked out from (see
  // Scene::SaveKinematicStates); SettleVelocity does it when the velocity is read.
  bool velocityDeferred = false;
  float deferredStep = 0;
  btTransform deferredFrom;
  btTransform deferredTo;
};

// Works out a kinematic body's velocity left for later by the step, before it is read.
void SettleVelocity(BodyEntry& body);

// What a ray can hit, to judge which moves it needs placed before it is cast.
struct QueryFilter {
  int layerMask = -1;
  bool hitTriggers = true;
  bool MaySee(const ColliderEntry& entry) const;
  bool MaySee(const BodyEntry& body) const;  // one of its colliders
};

struct JointEntry {
  Joint* joint = nullptr;
  std::size_t index = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  btTransform frameA;  // as built, for projection
  btTransform frameB;
  BodyEntry* own = nullptr;
  BodyEntry* connected = nullptr;
  Rigidbody* connectedRef = nullptr;  // connectedBody when built, to notice a new one
};

// Handed to a joint to make its constraint: A is the connected body (or the world), B the joint's
// own body; both frames sit at the anchor with X along the joint axis and Y along the second axis.
struct JointBuild {
  btRigidBody* bodyA = nullptr;
  btRigidBody* bodyB = nullptr;
  btTransform frameA;
  btTransform frameB;
  std::unique_ptr<btTypedConstraint> constraint;
};

class Scene {
 public:
  explicit Scene(World& world);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void AddCollider(Collider& collider);
  // `transformAlive` is false when the collider goes with its object, whose transform may be
  // gone already.
  void RemoveCollider(Collider& collider, bool transformAlive = true);
  void AddBody(Rigidbody& rigidbody);
  void RemoveBody(Rigidbody& rigidbody, bool transformAlive = true);
  void AddJoint(Joint& joint);
  void RemoveJoint(Joint& joint);

  // A field of the collider was written.
  void MarkEdited(ColliderEntry& entry);
  void SetKinematic(BodyEntry& body, bool kinematic);
  // Applies edits of the body's fields (mass, drag...); forces call it before they act.
  void SyncProperties(BodyEntry& body);

  // Brings the simulation up to date: the transforms moved since the last sync (the world's
  // moved list), new colliders, edited collider fields, body settings and links. Steps and
  // queries start with it; a steady sync allocates nothing.
  void Sync();
  // The same for a query: moves it cannot see wait for the next full sync (the step's, or a
  // query that sees them), as the character's bones do for a ray at the keys.
  void Sync(const QueryFilter& query);
  void Step(float deltaTime);
  // Bullet's saving of the kinematic bodies' placements at the start of a step, which also gives
  // them the velocity of their move. Only the solver reads those velocities inside the step, and
  // only with a dynamic body in the world; otherwise they are left for SettleVelocity.
  void SaveKinematicStates(btAlignedObjectArray<btCollisionObject*>& objects, float timeStep);
  // True during a step without a dynamic body in the world (see Step).
  bool solverIdle() const { return solverIdle_; }
  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
               bool hitTriggers, RaycastHit& hit);

  std::size_t colliderCount() const { return colliders_.size(); }
  std::size_t bodyCount() const { return bodies_.size(); }
  std::size_t linkCount() const;
  std::size_t shapeCount() const { return shapes_.shapeCount(); }

  // The pair rule shared by the broadphase and the narrowphase.
  static bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b);
  // The part of it the broadphase's groups tell: false when the two proxies never pair.
  static bool MayPair(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    const int both = a->m_collisionFilterGroup & b->m_collisionFilterGroup;
    return (both & (WITHOUT_BODY | STILL_SOLID)) == 0;
  }
  // The collider behind a hit on a body's shape (its compound child, or its one collider).
  static ColliderEntry* MemberAt(const BodyEntry& body, int childIndex);

 private:
  // Layers do not filter collisions: every object is in every group. The pair filter replaces
  // Bullet's group test, so a proxy's group carries instead what the pair rule needs to know
  // most often, read from the proxy itself without a visit to its object and entry.
  static constexpr int ALL_GROUPS = -1;
  static constexpr int WITHOUT_BODY = 1;  // a collider on no body
  static constexpr int STILL_SOLID = 2;   // a solid that the simulation does not move
  static int GroupOf(const ColliderEntry& entry);
  static int GroupOf(const BodyEntry& body);

  struct TriggerPair {
    int triggerId;
    int otherId;
    Collider* trigger;
    Collider* other;
  };

  // --- placing colliders (Scene.cpp) ---
  void Place(ColliderEntry& entry);
  void Unplace(ColliderEntry& entry);
  void Replace(ColliderEntry& entry);
  void MarkPending(ColliderEntry& entry);
  // A standalone collider's collision object, from those given back when there are any.
  btCollisionObject* NewObject();
  void FreeObject(btCollisionObject* object);
  BodyEntry* FindOwner(const ColliderEntry& entry) const;
  static Rigidbody* RegisteredBodyOn(const GameObject& object);
  void AddStandaloneObject(btCollisionObject& object);
  void RemoveStandaloneObject(btCollisionObject& object);
  // --- still groups (SceneGroups.cpp) ---
  void MakeGroup();
  // The entry becomes a standalone object resting where it was placed, as it would have been all
  // along without its group; what follows (a move, an edit) then goes as for any such object.
  void LeaveGroup(ColliderEntry& entry);
  void RemoveFromGroup(ColliderEntry& entry);
  void DestroyGroup(StillGroup& group);
  // The groups' bounds (and their proxies') after children left, before anything reads them.
  void RefitGroups();
  void WakeTouchingChild(const StillGroup& group, int child);
  // Gives the entry the shared shape of that size; false when it has it already.
  bool Reshape(ColliderEntry& entry, const ShapeSize& size);

  // --- following the game (SceneSync.cpp) ---
  void SyncFor(const QueryFilter* query);
  void TransformMoved(Transform& transform, const QueryFilter* query);
  void ColliderMoved(ColliderEntry& entry, const QueryFilter* query);
  void SyncStale(const QueryFilter* query);
  void PollMoves(const QueryFilter* query);
  void SetPolled(ColliderEntry& entry, bool polled);
  void SetPolled(BodyEntry& body, bool polled);
  void BodyMoved(BodyEntry& body);
  void PlacePending();
  void ApplyEdits();
  void SyncStandalone(ColliderEntry& entry);
  void SyncMember(ColliderEntry& entry, bool edited);
  void SyncBody(BodyEntry& body);
  // False when the placement stayed the same.
  bool ComputeMemberPlacement(ColliderEntry& entry, Vector3 lossyScale);

  // --- bodies (SceneBodies.cpp) ---
  void RebuildCompound(BodyEntry& body);
  void ApplyMass(BodyEntry& body);
  void ApplyKind(BodyEntry& body);
  void ApplyDamping(BodyEntry& body);
  void ApplyGravity(BodyEntry& body);
  void SetBodyWorld(BodyEntry& body, Vector3 position, Quaternion rotation, bool teleport);
  void AddBodyToWorld(BodyEntry& body);
  void WakeTouching(const btCollisionObject* object);
  void WriteBack();

  // --- joints (SceneJoints.cpp) ---
  void ResolveJoints();
  void BuildJoint(JointEntry& joint, BodyEntry& own, BodyEntry* connected);
  void DestroyConstraint(JointEntry& joint, bool restorePairs);
  void UpdateJointEnabled(JointEntry& joint);
  void ProjectJoints();

  // --- triggers (SceneTriggers.cpp) ---
  void CollectTriggerEntries();
  void DeliverTriggerEntries();
  static ColliderEntry* ColliderAt(const btCollisionObject* object, int childIndex);

  World& gameWorld_;
  std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;  // with the pair rule
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btOverlapFilterCallback> pairFilter_;
  std::unique_ptr<btOverlappingPairCallback> pairCounter_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btRigidBody> worldAnchor_;  // the fixed end of joints without a connected body

  ShapeCache shapes_;
  std::vector<std::unique_ptr<ColliderEntry>> colliders_;
  // Entries and collision objects of colliders that went, kept (up to SPARE_ROOM of each) for
  // the next ones: objects made and destroyed during play then allocate nothing.
  static constexpr std::size_t SPARE_ROOM = 256;
  std::vector<std::unique_ptr<ColliderEntry>> spareEntries_;
  std::vector<btCollisionObject*> spareObjects_;
  std::vector<std::unique_ptr<BodyEntry>> bodies_;
  std::vector<std::unique_ptr<JointEntry>> joints_;
  std::vector<ColliderEntry*> pending_;
  // Colliders on no body placed in a large batch (a level being loaded) wait here for their
  // proxies, which are then made all at once (see AddStillObjects).
  std::vector<StillObject> stillBatch_;
  // The still solids of that batch, which share a group's object instead (see StillGroup.h).
  std::vector<StillGroup::Member> groupBatch_;
  std::vector<std::unique_ptr<StillGroup>> groups_;
  bool batchingStill_ = false;
  std::vector<ColliderEntry*> edited_;
  std::vector<ColliderEntry*> replace_;
  std::vector<ColliderEntry*> stale_;  // standalone colliders moved out of sight of a query
  // A character's bones are kinematic bodies under one another, all moved with it every frame:
  // watched, each would be queued in the world's moved list (and its placement worked out) on
  // every move of the character, once for each ray cast before the step. Bodies that are
  // kinematic, and the colliders placed on them, are instead looked at when a sync needs them,
  // by their transform's hierarchyVersion.
  std::vector<BodyEntry*> polledBodies_;
  std::vector<ColliderEntry*> polledColliders_;
  std::vector<BodyEntry*> writeOrder_;
  // Shapes given up during a sync; a compound may point at one until it is rebuilt.
  std::vector<SharedShape*> retiredShapes_;
  std::vector<TriggerPair> pairs_;
  std::vector<TriggerPair> previousPairs_;
  std::vector<TriggerPair> entries_;
  float fixedDelta_ = 0.02f;
  bool jointsDirty_ = false;
  bool writeOrderDirty_ = false;
  bool delivering_ = false;
  bool stepping_ = false;  // syncing for the step about to run
  bool solverIdle_ = false;  // the step under way has no dynamic body (see Step)
};

inline ObjectTag TagOf(const btCollisionObject* object) {
  void* entry = object->getUserPointer();
  if (!entry) return {};
  if (object->getUserIndex() == BODY_OBJECT) return {static_cast<BodyEntry*>(entry)};
  if (object->getUserIndex() == STILL_GROUP_OBJECT) {
    return {nullptr, nullptr, static_cast<StillGroup*>(entry)};
  }
  auto* collider = static_cast<ColliderEntry*>(entry);
  return {collider->owner, collider, nullptr, collider->trigger};
}

}  // namespace physics_internal
}  // namespace engine
