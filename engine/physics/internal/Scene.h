#pragma once

// The Bullet side of the physics module. Included only by the physics sources.
//
// One class over several files: Scene.cpp (lifetime, the pair rule, registering colliders),
// SceneSync.cpp (following transforms and fields, placing colliders), SceneBodies.cpp,
// SceneJoints.cpp, SceneTriggers.cpp, SceneQueries.cpp and Shapes.cpp.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/internal/Conversions.h"

namespace engine {

class GameObject;
class Joint;
class PhysicsSystem;
class Rigidbody;
class Transform;
struct RaycastHit;

namespace physics_internal {

struct BodyEntry;
struct ColliderEntry;

// What the pair filters and queries know of a Bullet object (its user pointer).
struct ObjectTag {
  BodyEntry* body = nullptr;          // the body it is or rides on
  ColliderEntry* collider = nullptr;  // null for a body's compound
  bool trigger = false;
};

inline const ObjectTag* TagOf(const btCollisionObject* object) {
  return static_cast<const ObjectTag*>(object->getUserPointer());
}

// A collider's serialised dimensions, to notice edits.
struct ShapeFields {
  Vector3 dims;  // box size, or (radius, height, 0)
  int direction = 0;
  friend bool operator==(const ShapeFields&, const ShapeFields&) = default;
};

// A collider's shape in world units.
struct ShapeSize {
  Vector3 halfExtents;  // box
  float radius = 0;     // sphere, capsule
  float cylinder = 0;   // capsule: length between the cap centres
  int direction = 1;
  friend bool operator==(const ShapeSize&, const ShapeSize&) = default;
};

ShapeFields FieldsOf(const Collider& collider);
ShapeSize SizeOf(const Collider& collider, Vector3 lossyScale);
std::unique_ptr<btCollisionShape> MakeShape(Collider::ShapeType type, const ShapeSize& size);

struct ColliderEntry {
  Collider* collider = nullptr;
  Transform* transform = nullptr;
  std::size_t index = 0;       // in Scene::colliders_
  BodyEntry* owner = nullptr;  // the body it belongs to, as placed
  bool placed = false;
  bool pending = false;     // waits in Scene::pending_ to be placed
  bool standalone = false;  // has its own collision object (static solid or trigger)
  bool trigger = false;     // isTrigger as placed
  Vector3 center;
  ShapeFields fields;
  ShapeSize size;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // standalone only
  ObjectTag tag;
  std::uint64_t version =
      0;  // member: VersionBelow its body (standalone ones keep theirs in watch_)
  std::size_t watchIndex = 0;  // standalone: in Scene::watch_
  std::uintptr_t chain = 0;    // identity of the ancestors, to notice a new parent
  // Member placement in the body's frame, before the centre-of-mass shift.
  Vector3 localPosition;
  Quaternion localRotation;
};

struct BodyEntry {
  Rigidbody* rigidbody = nullptr;
  Transform* transform = nullptr;
  std::size_t index = 0;  // in Scene::bodies_
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  ObjectTag tag;
  std::vector<ColliderEntry*> members;  // solid colliders, in compound child order
  Vector3 centerOfMass;                 // in the body's frame
  std::uint64_t version = 0;            // hierarchyVersion when last read or written
  bool kinematic = false;
  bool compoundDirty = false;
  bool placementChanged = false;  // moved by the game since the last sync
  float appliedMass = -1;
  float appliedDrag = -1;
  float appliedAngularDrag = -1;
  bool appliedGravity = true;
  bool hasMovePosition = false;
  bool hasMoveRotation = false;
  Vector3 movePosition;
  Quaternion moveRotation;
  int depth = 0;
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
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void AddBody(Rigidbody& rigidbody);
  void RemoveBody(Rigidbody& rigidbody);
  void AddJoint(Joint& joint);
  void RemoveJoint(Joint& joint);

  void SetKinematic(BodyEntry& body, bool kinematic);
  // Applies edits of the body's fields (mass, drag...); forces call it before they act.
  void SyncProperties(BodyEntry& body);

  // Brings the simulation up to date with the transforms; a full sync also notices edited
  // collider fields (size, centre, trigger flag). Steps sync fully, queries only placement.
  void Sync(bool full);
  void Step(float deltaTime);
  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
               bool hitTriggers, RaycastHit& hit);

  std::size_t colliderCount() const { return colliders_.size(); }
  std::size_t bodyCount() const { return bodies_.size(); }
  std::size_t linkCount() const;

  // The pair rule shared by the broadphase and the narrowphase.
  static bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b);

 private:
  // Layers do not filter collisions: every object is in every group.
  static constexpr int ALL_GROUPS = -1;

  // The placement check of a standalone collider, kept small and contiguous: the sync before
  // every query walks all of them.
  struct Watch {
    const Transform* transform;
    std::uint64_t version;
    ColliderEntry* entry;
  };

  struct TriggerPair {
    int triggerId;
    int otherId;
    Collider* trigger;
    Collider* other;
  };

  void Place(ColliderEntry& entry);
  void Unplace(ColliderEntry& entry);
  void Replace(ColliderEntry& entry);
  void MarkPending(ColliderEntry& entry);
  BodyEntry* FindOwner(const ColliderEntry& entry) const;
  void SyncBody(BodyEntry& body);
  void SyncStandalone(ColliderEntry& entry, Watch& watch, std::uint64_t version);
  void SyncMember(ColliderEntry& entry, bool full);
  static bool Edited(const ColliderEntry& entry);
  // False when the placement stayed the same.
  bool ComputeMemberPlacement(ColliderEntry& entry, Vector3 lossyScale);
  static Rigidbody* RegisteredBodyOn(const GameObject& object);
  void RebuildCompound(BodyEntry& body);
  void ApplyMass(BodyEntry& body);
  void ApplyKind(BodyEntry& body);
  void ApplyDamping(BodyEntry& body);
  void ApplyGravity(BodyEntry& body);
  void SetBodyWorld(BodyEntry& body, Vector3 position, Quaternion rotation, bool teleport);
  void AddBodyToWorld(BodyEntry& body);
  void WakeTouching(const btCollisionObject* object);
  void ResolveJoints();
  void BuildJoint(JointEntry& joint, BodyEntry& own, BodyEntry* connected);
  void DestroyConstraint(JointEntry& joint, bool restorePairs);
  void UpdateJointEnabled(JointEntry& joint);
  void ProjectJoints();
  void WriteBack();
  void CollectTriggerEntries();
  void DeliverTriggerEntries();
  static ColliderEntry* ColliderAt(const btCollisionObject* object, int childIndex);

 public:
  static ColliderEntry* MemberAt(const BodyEntry& body, int childIndex);

 private:
  std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;  // with the pair rule
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btOverlapFilterCallback> pairFilter_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btRigidBody> worldAnchor_;  // the fixed end of joints without a connected body

  std::vector<std::unique_ptr<ColliderEntry>> colliders_;
  std::vector<std::unique_ptr<BodyEntry>> bodies_;
  std::vector<std::unique_ptr<JointEntry>> joints_;
  std::vector<ColliderEntry*> pending_;
  std::vector<Watch> watch_;
  std::vector<ColliderEntry*> replace_;
  std::vector<BodyEntry*> writeOrder_;
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes_;
  std::vector<TriggerPair> pairs_;
  std::vector<TriggerPair> previousPairs_;
  std::vector<TriggerPair> entries_;
  float fixedDelta_ = 0.02f;
  bool jointsDirty_ = false;
  bool writeOrderDirty_ = false;
  bool delivering_ = false;
};

}  // namespace physics_internal
}  // namespace engine
