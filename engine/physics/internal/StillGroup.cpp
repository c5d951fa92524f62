/*
 * Packs many unmoving colliders into one Bullet collision object while Bullet still collides
 * bodies with them one by one. The group's constructor orders the children into an implicit tree
 * of bounds and tells each entry its index. For a pair with the shared object, a
 * StillGroupAlgorithm asks that tree which children are near and keeps one Bullet algorithm for
 * each. These pair algorithms attach themselves to the group, so Remove can drop a leaving child's
 * contacts at once, while the bounds above it stay as they were until Refit.
 */
#include "engine/physics/internal/StillGroup.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <limits>
#include <new>

#include "engine/physics/internal/Scene.h"

namespace engine::physics_internal {

namespace {

StillBounds Merged(const StillBounds& a, const StillBounds& b) {
  StillBounds merged;
  for (int i = 0; i < 3; ++i) {
    merged.low[i] = std::min(a.low[i], b.low[i]);
    merged.high[i] = std::max(a.high[i], b.high[i]);
  }
  return merged;
}

// The object was built in place in the dispatcher's memory, so it is destroyed by hand and the
// memory handed back; delete would use the wrong allocator.
void DestroyAlgorithm(btDispatcher& dispatcher, btCollisionAlgorithm* algorithm) {
  algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(algorithm);
}

}  // namespace

// Inverted infinities leave the other operand of Merged unchanged, so a child that has left adds
// nothing to the nodes above it.
StillBounds StillBounds::Empty() {
  constexpr float INF = std::numeric_limits<float>::infinity();
  return {{INF, INF, INF}, {-INF, -INF, -INF}};
}

StillBounds StillBounds::Of(const btVector3& low, const btVector3& high) {
  return {{low.x(), low.y(), low.z()}, {high.x(), high.y(), high.z()}};
}

void StillGroupShape::getAabb(const btTransform&, btVector3& low, btVector3& high) const {
  // The children are placed in the world: the object stays at the origin.
  const StillBounds& bounds = group_.bounds();
  // Once no child is left the bounds are inverted infinities; a point at the origin is reported
  // instead.
  if (bounds.empty()) {
    low.setZero();
    high.setZero();
    return;
  }
  low = bounds.Low();
  high = bounds.High();
}

// --- the group ---

StillGroup::StillGroup(std::vector<Member> members) : shape_(*this) {
  const int n = static_cast<int>(members.size());
  live_ = members.size();
  object_.setCollisionShape(&shape_);
  object_.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  // StillGroupAlgorithm casts this pointer back to a StillGroup, so the group must keep its
  // address.
  object_.setUserPointer(this);
  object_.setUserIndex(STILL_GROUP_OBJECT);
  object_.forceActivationState(ISLAND_SLEEPING);
  // The bodies above a level: its character's bones and trigger, a few props.
  algorithms_.reserve(16);
  removed_.reserve(16);
  // Returns before nodes_.resize(n - 1), where -1 would become a huge size.
  if (n == 0) {
    root_ = StillBounds::Empty();
    return;
  }
  // The bounds Bullet would give each as an object of its own.
  children_ = std::move(members);
  // Stays in the order the members came in: Build moves only the items, and each finds its bounds
  // here by its member index.
  std::vector<StillBounds> leaves(n);
  std::vector<Item> items(n);
  for (int i = 0; i < n; ++i) {
    btVector3 low, high;
    ShapeOf(i)->getAabb(PlacementOf(i), low, high);
    children_[i].bounds = leaves[i] = StillBounds::Of(low, high);
    items[i] = {(low + high) * btScalar(0.5), i};
  }
  nodes_.resize(n - 1);
  root_ = Build(0, items.data(), n, leaves);
  std::vector<Child> ordered(n);
  for (int i = 0; i < n; ++i) ordered[i] = children_[items[i].member];
  children_.swap(ordered);
  // The indices are final only after the reordering: a child's index is its place in the tree.
  for (int i = 0; i < n; ++i) {
    children_[i].entry->group = this;
    children_[i].entry->grouped = true;
    children_[i].entry->child = static_cast<std::uint32_t>(i);
  }
}

// Halves at the median along the axis the centres spread most, as AddStillObjects does: a tree of
// depth log2(n) whatever order the children come in.
StillBounds StillGroup::Build(int node, Item* first, int count,
                              const std::vector<StillBounds>& leaves) {
  if (count == 1) return leaves[first->member];
  btVector3 low = first->centre;
  btVector3 high = low;
  for (const Item* item = first + 1; item != first + count; ++item) {
    low.setMin(item->centre);
    high.setMax(item->centre);
  }
  const int axis = (high - low).maxAxis();
  const int left = count / 2;
  // Splitting by position, not by coordinate, leaves neither half empty even if the centres
  // coincide, so the recursion ends.
  std::nth_element(first, first + left, first + count, [axis](const Item& a, const Item& b) {
    return a.centre[axis] < b.centre[axis];
  });
  // A subtree of k children stores k - 1 nodes, so the left half fills node + 1 up to node + left
  // - 1 and the right half starts at node + left. With five children the root is node 0, its left
  // pair node 1 and its right three nodes 2 and 3. RefitRange, RefitAbove and Walk repeat this
  // arithmetic and must change with it.
  const StillBounds a = Build(node + 1, first, left, leaves);
  const StillBounds b = Build(node + left, first + left, count - left, leaves);
  nodes_[node] = Merged(a, b);
  return nodes_[node];
}

// Reads through the entry, so the child must still be in the group.
const btCollisionShape* StillGroup::ShapeOf(int child) const {
  return children_[child].entry->shape->shape.get();
}

StillBounds StillGroup::LeafBounds(int child) const {
  return children_[child].entry ? children_[child].bounds : StillBounds::Empty();
}

// The node number of a single-child range is not its own: it may be another node's or lie past the
// end, so nodes_ is not read with it.
StillBounds StillGroup::BoundsOfRange(const Range& range) const {
  return range.count == 1 ? LeafBounds(range.first) : nodes_[range.node];
}

bool StillGroup::Touching(int child) const {
  for (const StillGroupAlgorithm* algorithm : algorithms_) {
    if (algorithm->Has(child)) return true;
  }
  return false;
}

// Call once per child, as each call lowers live_. The slot stays with a null entry, so the other
// children keep their indices and walks skip this one even before Refit.
void StillGroup::Remove(int child) {
  for (StillGroupAlgorithm* algorithm : algorithms_) algorithm->Drop(child);
  children_[child].entry = nullptr;
  --live_;
  removed_.push_back(child);
}

bool StillGroup::Refit() {
  if (removed_.empty()) return false;
  const StillBounds before = root_;
  const int n = static_cast<int>(children_.size());
  int depth = 0;
  while ((1 << depth) < n) ++depth;
  // Each path costs its depth; past a share of the tree, all of it at once costs less.
  if (static_cast<std::size_t>(depth) * 4 * removed_.size() < children_.size()) {
    // With 1000 children the depth is 10, so 24 removals (960 < 1000) still go path by path, and
    // 25 refit the whole tree.
    for (int child : removed_) RefitAbove(child);
  } else {
    RefitRange(0, 0, n);
  }
  removed_.clear();
  root_ = n >= 2 ? nodes_[0] : LeafBounds(0);
  return !(root_ == before);
}

StillBounds StillGroup::RefitRange(int node, int first, int count) {
  if (count == 1) return LeafBounds(first);
  const int left = count / 2;
  // The two calls may run in either order, as the halves write separate nodes.
  nodes_[node] = Merged(RefitRange(node + 1, first, left),
                        RefitRange(node + left, first + left, count - left));
  return nodes_[node];
}

void StillGroup::RefitAbove(int child) {
  const int n = static_cast<int>(children_.size());
  // The nodes above the child, from the root down; then refitted from the child up, as far as
  // they change.
  Range path[64];
  // An int count halves to one in at most 31 steps, so the path fits. With five children, child 3
  // records nodes 0, 2 and 3.
  int depth = 0;
  for (Range range{0, 0, n}; range.count >= 2;) {
    path[depth++] = range;
    const int left = range.count / 2;
    if (child < range.first + left) {
      range = {range.node + 1, range.first, left};
    } else {
      range = {range.node + left, range.first + left, range.count - left};
    }
  }
  for (int d = depth - 1; d >= 0; --d) {
    const Range& range = path[d];
    const int left = range.count / 2;
    const StillBounds bounds =
        Merged(BoundsOfRange({range.node + 1, range.first, left}),
               BoundsOfRange({range.node + left, range.first + left, range.count - left}));
    // The nodes further up depend on this one only through its bounds, so they cannot change
    // either.
    if (bounds == nodes_[range.node]) break;
    nodes_[range.node] = bounds;
  }
}

void StillGroup::Detach(StillGroupAlgorithm* algorithm) {
  std::erase(algorithms_, algorithm);
}

// --- pairs ---

StillGroupAlgorithm::StillGroupAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                                         const btCollisionObjectWrapper* a,
                                         const btCollisionObjectWrapper* b, bool groupSecond)
    : btCollisionAlgorithm(info), groupSecond_(groupSecond) {
  const btCollisionObjectWrapper* groupSide = groupSecond ? b : a;
  group_ = static_cast<StillGroup*>(groupSide->getCollisionObject()->getUserPointer());
  group_->Attach(this);
}

// Reaches the group through group_, so the group must outlive its pair algorithms.
StillGroupAlgorithm::~StillGroupAlgorithm() {
  for (int i = 0; i < size(); ++i) DestroyAlgorithm(*m_dispatcher, at(i).algorithm);
  group_->Detach(this);
}

// The pointer holds only until the next Add or RemoveAt, which may move the entries.
StillGroupAlgorithm::Near* StillGroupAlgorithm::Find(int child) {
  for (int i = 0; i < size(); ++i) {
    if (at(i).child == child) return &at(i);
  }
  return nullptr;
}

void StillGroupAlgorithm::Add(int child, btCollisionAlgorithm* algorithm) {
  if (count_ < INLINE_NEAR) {
    near_[count_++] = {algorithm, child, true};
  } else {
    more_.push_back({algorithm, child, true});
  }
}

// Fills the gap with the last entry, so near_ stays full while more_ holds any, as at() assumes.
// With eight entries, removing 2 moves entry 7 there and shortens more_. The algorithm must
// already be destroyed.
void StillGroupAlgorithm::RemoveAt(int i) {
  const int last = size() - 1;
  at(i) = at(last);
  if (last >= INLINE_NEAR) {
    more_.pop_back();
  } else {
    --count_;
  }
}

// Goes from the end, so the entry RemoveAt moves into a gap has already been checked.
void StillGroupAlgorithm::Sweep() {
  for (int i = size() - 1; i >= 0; --i) {
    if (at(i).seen) continue;
    DestroyAlgorithm(*m_dispatcher, at(i).algorithm);
    RemoveAt(i);
  }
}

bool StillGroupAlgorithm::Has(int child) const {
  for (int i = 0; i < size(); ++i) {
    if ((i < INLINE_NEAR ? near_[i] : more_[i - INLINE_NEAR]).child == child) return true;
  }
  return false;
}

// Stops at the first match: processCollision adds a child only when Find has not found it, so
// there is no second.
void StillGroupAlgorithm::Drop(int child) {
  for (int i = 0; i < size(); ++i) {
    if (at(i).child != child) continue;
    DestroyAlgorithm(*m_dispatcher, at(i).algorithm);
    RemoveAt(i);
    return;
  }
}

void StillGroupAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
  for (int i = 0; i < size(); ++i) at(i).algorithm->getAllContactManifolds(manifolds);
}

void StillGroupAlgorithm::processCollision(const btCollisionObjectWrapper* a,
                                           const btCollisionObjectWrapper* b,
                                           const btDispatcherInfo& info, btManifoldResult* result) {
  const btCollisionObjectWrapper* groupSide = groupSecond_ ? b : a;
  const btCollisionObjectWrapper* other = groupSecond_ ? a : b;
  auto* object = static_cast<StillGroupObject*>(
      const_cast<btCollisionObject*>(groupSide->getCollisionObject()));
  const btCollisionShape* groupShape = object->getCollisionShape();
  // A child can only touch the shape within the contact breaking distance of its bounds.
  const btCollisionShape* otherShape = other->getCollisionShape();
  btVector3 low, high;
  otherShape->getAabb(other->getWorldTransform(), low, high);
  const btScalar reach = otherShape->getContactBreakingThreshold(gContactBreakingThreshold) +
                         result->m_closestPointDistanceThreshold;
  low -= btVector3(reach, reach, reach);
  high += btVector3(reach, reach, reach);
  // Children the walk below does not reach keep false, and Sweep then destroys their algorithms.
  for (int i = 0; i < size(); ++i) at(i).seen = false;
  // The result may hold the two objects in the other order than a and b, so its side is found by
  // comparing objects, apart from groupSecond_.
  const bool groupFirstInResult = result->getBody0Internal() == object;
  group_->ForEachOverlapping(low, high, [&](int child) {
    const btCollisionShape* shape = group_->ShapeOf(child);
    const btTransform placement = group_->PlacementOf(child);
    btCollisionObjectWrapper childSide(groupSide, shape, object, placement, -1, child);
    const btCollisionObjectWrapper* first = groupSecond_ ? other : &childSide;
    const btCollisionObjectWrapper* second = groupSecond_ ? &childSide : other;
    // A new manifold takes its breaking threshold from the objects' shapes: the child's, as it
    // would on its own.
    object->StandFor(shape);
    Near* near = Find(child);
    if (!near) {
      // No shared manifold is passed, so each child's algorithm gets its own. It is kept between
      // calls, and its contacts with it, while the child stays near.
      Add(child, m_dispatcher->findAlgorithm(first, second, nullptr, BT_CONTACT_POINT_ALGORITHMS));
      near = &at(size() - 1);
    }
    near->seen = true;
    const btCollisionObjectWrapper* saved;
    if (groupFirstInResult) {
      saved = result->getBody0Wrap();
      result->setBody0Wrap(&childSide);
      // Contact points carry this index, by which ColliderAt finds the child's entry through
      // EntryAt.
      result->setShapeIdentifiersA(-1, child);
    } else {
      saved = result->getBody1Wrap();
      result->setBody1Wrap(&childSide);
      result->setShapeIdentifiersB(-1, child);
    }
    near->algorithm->processCollision(first, second, info, result);
    // childSide ends with this visit, so the result must not keep pointing to it.
    if (groupFirstInResult) {
      result->setBody0Wrap(saved);
    } else {
      result->setBody1Wrap(saved);
    }
    // Outside a visit Bullet must see the group's own shape, whose type and bounds stand for all
    // the children.
    object->StandFor(groupShape);
  });
  Sweep();
}

btCollisionAlgorithm* StillGroupPairs::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
    const btCollisionObjectWrapper* b) {
  // DestroyAlgorithm's counterpart for this type: Bullet frees the memory through the same
  // dispatcher.
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(StillGroupAlgorithm));
  return new (memory) StillGroupAlgorithm(info, a, b, groupSecond_);
}

void SetStillBounds(btDbvtBroadphase& broadphase, btBroadphaseProxy* proxy, const btVector3& low,
                    const btVector3& high) {
  auto* dbvtProxy = static_cast<btDbvtProxy*>(proxy);
  // A proxy at STAGECOUNT lies in the broadphase's fixed tree, m_sets[1]. The leaf must be updated
  // in the tree that holds it.
  const bool still = dbvtProxy->stage == btDbvtBroadphase::STAGECOUNT;
  btDbvtVolume volume = btDbvtVolume::FromMM(low, high);
  broadphase.m_sets[still ? 1 : 0].update(dbvtProxy->leaf, volume);
  // The proxy keeps its own copy of the bounds, which must agree with the leaf's.
  dbvtProxy->m_aabbMin = low;
  dbvtProxy->m_aabbMax = high;
  // Pairs it no longer overlaps are dropped by the broadphase's next clean-up.
  broadphase.m_needcleanup = true;
}

}  // namespace engine::physics_internal
