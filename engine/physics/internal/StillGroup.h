#pragma once

// Still colliders sharing one Bullet object. Included only by the physics sources.
//
// A level's keys are solid colliders on no body that nothing moves: thousands of them, each with a
// collision object and a broadphase proxy of its own, would cost far more memory than the few
// that anything ever touches. Those placed together in a large batch share one collision object
// instead, whose shape holds their shapes at their placements under a tree of bounds of its own.
// Bullet still does the collision work: a pair of the shared object and a body runs Bullet's own
// algorithm for each child near the body (StillGroupAlgorithm), each with its own contact manifold
// as a key on its own would have, and rays are cast at the children one by one (SceneQueries.cpp).
// A child that is moved, edited, disabled or destroyed leaves the group for good.

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/internal/Conversions.h"

namespace engine::physics_internal {

struct ColliderEntry;
class StillGroup;

// Axis-aligned bounds as Bullet computes them, stored without SIMD padding.
struct StillBounds {
  float low[3];
  float high[3];
  bool empty() const { return low[0] > high[0]; }
  static StillBounds Empty();
  static StillBounds Of(const btVector3& low, const btVector3& high);
  btVector3 Low() const { return {low[0], low[1], low[2]}; }
  btVector3 High() const { return {high[0], high[1], high[2]}; }
  friend bool operator==(const StillBounds&, const StillBounds&) = default;
};

// The group's shape as Bullet sees it: the bounds of all its children. The pair algorithms know it
// by its type and reach the children through the object's group.
class StillGroupShape final : public btConcaveShape {
 public:
  static constexpr int TYPE = CUSTOM_CONCAVE_SHAPE_TYPE;
  explicit StillGroupShape(const StillGroup& group) : group_(group) { m_shapeType = TYPE; }
  void getAabb(const btTransform& t, btVector3& low, btVector3& high) const override;
  void processAllTriangles(btTriangleCallback*, const btVector3&, const btVector3&) const override {
  }
  void setLocalScaling(const btVector3&) override {}
  const btVector3& getLocalScaling() const override { return scaling_; }
  void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setZero(); }
  const char* getName() const override { return "StillGroup"; }

 private:
  const StillGroup& group_;
  btVector3 scaling_{1, 1, 1};
};

class StillGroupAlgorithm;

// The shared object. While a child's pair is worked on, the object stands for the child: its
// shape is the child's for that time (a new manifold takes its breaking threshold from it).
class StillGroupObject final : public btCollisionObject {
 public:
  void StandFor(const btCollisionShape* shape) {
    m_collisionShape = const_cast<btCollisionShape*>(shape);
  }
};

class StillGroup {
 public:
  // A collider as it joins: its placement (as its own object's would be) and the broadphase id
  // it would have had as an object of its own.
  struct Member {
    ColliderEntry* entry;  // null once it has left
    Vector3 position;
    int id;
    Quaternion rotation;
    StillBounds bounds;  // as Bullet computes them for the shape there (set by the group)
  };
  // Each entry learns its group and child index; the members are reordered for the tree.
  explicit StillGroup(std::vector<Member> members);
  StillGroup(const StillGroup&) = delete;
  StillGroup& operator=(const StillGroup&) = delete;

  StillGroupObject& object() { return object_; }
  const btCollisionObject& object() const { return object_; }
  std::size_t liveCount() const { return live_; }
  const StillBounds& bounds() const { return root_; }

  ColliderEntry* EntryAt(int child) const {
    return child >= 0 && child < static_cast<int>(children_.size()) ? children_[child].entry
                                                                    : nullptr;
  }
  int IdOf(int child) const { return children_[child].id; }
  const btCollisionShape* ShapeOf(int child) const;
  btTransform PlacementOf(int child) const {
    return btTransform(ToBt(children_[child].rotation), ToBt(children_[child].position));
  }

  // Whether a pair algorithm works on the child (its manifold may hold contacts).
  bool Touching(int child) const;
  // Takes the child out (it no longer collides nor is hit) and drops the pair algorithms' work on
  // it. The bounds above it wait for Refit: a level going takes its keys out one by one.
  void Remove(int child);
  // Brings the bounds up to date with the children taken out; true when the group's changed.
  bool Refit();

  // Calls visit(child) for every child still in the group whose bounds overlap [low, high].
  template <class F>
  void ForEachOverlapping(const btVector3& low, const btVector3& high, const F& visit) const;
  // Calls visit(child) for every child still in the group whose bounds the ray meets, by
  // Bullet's own ray and box test (btRayAabb2's arithmetic), so that exactly the children whose
  // proxies the broadphase's walk would have reached are visited.
  template <class F>
  void ForEachOnRay(const btVector3& from, const btVector3& directionInverse,
                    const unsigned signs[3], btScalar lambdaMax, const F& visit) const;

  // The pair algorithms working on the group, so that a child leaving can be dropped from them.
  void Attach(StillGroupAlgorithm* algorithm) { algorithms_.push_back(algorithm); }
  void Detach(StillGroupAlgorithm* algorithm);

 private:
  using Child = Member;
  // The tree of bounds is implicit: children are kept in the order of a median split, so the node
  // over children [first, first + count) splits them at count / 2; its left node (if it has two
  // children or more) follows it and its right one comes `count / 2` places after it. Only the
  // inner nodes are stored (in that order): one fewer than the children.
  struct Range {
    int node;
    int first;
    int count;
  };
  struct Item {
    btVector3 centre;
    int member;
  };
  // Calls visit(child) for every child still in the group whose bounds pass `meets`, going down
  // through the nodes whose bounds pass it; the first half of a node first, or the second.
  template <class Meets, class F>
  void Walk(const Meets& meets, bool secondHalfFirst, const F& visit) const;
  StillBounds Build(int node, Item* first, int count, const std::vector<StillBounds>& leaves);
  StillBounds BoundsOfRange(const Range& range) const;
  StillBounds LeafBounds(int child) const;
  void RefitAbove(int child);
  StillBounds RefitRange(int node, int first, int count);

  StillGroupObject object_;
  StillGroupShape shape_;
  std::vector<Child> children_;
  std::vector<StillBounds> nodes_;
  StillBounds root_;
  std::size_t live_ = 0;
  std::vector<int> removed_;  // since the last Refit
  std::vector<StillGroupAlgorithm*> algorithms_;
};

// Bullet's work on a pair of a group and a convex shape, as it would be on each child near the
// shape paired with it alone: one algorithm from the dispatcher and one manifold per such child.
// The contact points name the child (their index on the group's side).
class StillGroupAlgorithm final : public btCollisionAlgorithm {
 public:
  StillGroupAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                      const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                      bool groupSecond);
  ~StillGroupAlgorithm() override;

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* result) override;
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override;

  void Drop(int child);
  bool Has(int child) const;

 private:
  struct Near {
    btCollisionAlgorithm* algorithm;
    int child;
    bool seen;
  };
  // A body meets a few keys at a time; past that the list goes to the heap.
  static constexpr int INLINE_NEAR = 6;
  Near* Find(int child);
  void Add(int child, btCollisionAlgorithm* algorithm);
  void Sweep();
  int size() const { return static_cast<int>(count_ + more_.size()); }
  Near& at(int i) { return i < INLINE_NEAR ? near_[i] : more_[i - INLINE_NEAR]; }
  void RemoveAt(int i);

  StillGroup* group_;
  bool groupSecond_;
  int count_ = 0;  // in near_
  Near near_[INLINE_NEAR];
  std::vector<Near> more_;
};

class StillGroupPairs final : public btCollisionAlgorithmCreateFunc {
 public:
  explicit StillGroupPairs(bool groupSecond) : groupSecond_(groupSecond) {}
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override;

 private:
  bool groupSecond_;
};

// What the broadphase holds of a still proxy, its bounds made exactly these (as a proxy of them
// created afresh would have), without moving it between the broadphase's trees.
void SetStillBounds(btDbvtBroadphase& broadphase, btBroadphaseProxy* proxy, const btVector3& low,
                    const btVector3& high);

// --- templates ---

template <class Meets, class F>
void StillGroup::Walk(const Meets& meets, bool secondHalfFirst, const F& visit) const {
  const int n = static_cast<int>(children_.size());
  if (n == 0 || root_.empty()) return;
  Range stack[64];
  int depth = 0;
  stack[depth++] = {0, 0, n};
  while (depth > 0) {
    const Range range = stack[--depth];
    if (range.count == 1) {
      if (children_[range.first].entry && meets(children_[range.first].bounds)) visit(range.first);
      continue;
    }
    const StillBounds& node = nodes_[range.node];
    if (node.empty() || !meets(node)) continue;
    const int left = range.count / 2;
    const Range firstHalf{range.node + 1, range.first, left};
    const Range secondHalf{range.node + left, range.first + left, range.count - left};
    stack[depth++] = secondHalfFirst ? firstHalf : secondHalf;
    stack[depth++] = secondHalfFirst ? secondHalf : firstHalf;
  }
}

template <class F>
void StillGroup::ForEachOverlapping(const btVector3& low, const btVector3& high,
                                    const F& visit) const {
  Walk(
      [&](const StillBounds& box) {
        return TestAabbAgainstAabb2(box.Low(), box.High(), low, high);
      },
      false, visit);
}

template <class F>
void StillGroup::ForEachOnRay(const btVector3& from, const btVector3& directionInverse,
                              const unsigned signs[3], btScalar lambdaMax, const F& visit) const {
  // btRayAabb2's arithmetic, step for step, on the stored floats.
  const float origin[3] = {from.x(), from.y(), from.z()};
  const float inverse[3] = {directionInverse.x(), directionInverse.y(), directionInverse.z()};
  auto meets = [&](const StillBounds& box) {
    const float* sides[2] = {box.low, box.high};
    btScalar tmin = (sides[signs[0]][0] - origin[0]) * inverse[0];
    btScalar tmax = (sides[1 - signs[0]][0] - origin[0]) * inverse[0];
    const btScalar tymin = (sides[signs[1]][1] - origin[1]) * inverse[1];
    const btScalar tymax = (sides[1 - signs[1]][1] - origin[1]) * inverse[1];
    if (tmin > tymax || tymin > tmax) return false;
    if (tymin > tmin) tmin = tymin;
    if (tymax < tmax) tmax = tymax;
    const btScalar tzmin = (sides[signs[2]][2] - origin[2]) * inverse[2];
    const btScalar tzmax = (sides[1 - signs[2]][2] - origin[2]) * inverse[2];
    if (tmin > tzmax || tzmin > tmax) return false;
    if (tzmin > tmin) tmin = tzmin;
    if (tzmax < tmax) tmax = tzmax;
    return tmin < lambdaMax && tmax > 0;
  };
  // The second half first, in the order btDbvt walks a tree along a ray.
  Walk(meets, true, visit);
}

}  // namespace engine::physics_internal
