#include "engine/physics/internal/StillTree.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <new>
#include <vector>

namespace engine::physics_internal {

namespace {

// Nodes are made as btDbvt makes its own, so that the tree frees them as its own.
btDbvtNode* NewNode() {
  return new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
}

btDbvtNode* NewLeaf(const btDbvtVolume& volume, void* data) {
  btDbvtNode* leaf = NewNode();
  leaf->volume = volume;
  leaf->parent = nullptr;
  leaf->data = data;
  leaf->childs[1] = nullptr;
  return leaf;
}

btDbvtNode* Join(btDbvtNode* node, btDbvtNode* a, btDbvtNode* b) {
  node->parent = nullptr;
  node->childs[0] = a;
  node->childs[1] = b;
  Merge(a->volume, b->volume, node->volume);
  a->parent = node;
  b->parent = node;
  return node;
}

struct Placed {
  btVector3 centre;
  btDbvtNode* leaf;
};

// Halves at the median along the axis the leaves' centres spread most, down to single leaves:
// a tree of depth log2(n) whatever order the leaves come in.
// `inner` holds the nodes to join them with, one fewer than the leaves.
btDbvtNode* Build(Placed* first, Placed* last, btDbvtNode**& inner) {
  const std::ptrdiff_t count = last - first;
  if (count == 1) return first->leaf;
  btVector3 low = first->centre;
  btVector3 high = low;
  for (const Placed* p = first + 1; p != last; ++p) {
    low.setMin(p->centre);
    high.setMax(p->centre);
  }
  const int axis = (high - low).maxAxis();
  Placed* middle = first + count / 2;
  std::nth_element(first, middle, last, [axis](const Placed& a, const Placed& b) {
    return a.centre[axis] < b.centre[axis];
  });
  btDbvtNode* left = Build(first, middle, inner);
  btDbvtNode* right = Build(middle, last, inner);
  return Join(*inner++, left, right);
}

void Append(btDbvtProxy* proxy, btDbvtProxy*& list) {
  proxy->links[0] = nullptr;
  proxy->links[1] = list;
  if (list) list->links[0] = proxy;
  list = proxy;
}

void Unlink(btDbvtProxy* proxy, btDbvtProxy*& list) {
  if (proxy->links[0]) {
    proxy->links[0]->links[1] = proxy->links[1];
  } else {
    list = proxy->links[1];
  }
  if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
}

class PairWith final : public btDbvt::ICollide {
 public:
  PairWith(btOverlappingPairCache& pairs, btBroadphaseProxy& other) : pairs_(pairs), other_(other) {}
  void Process(const btDbvtNode* leaf) override {
    pairs_.addOverlappingPair(static_cast<btBroadphaseProxy*>(leaf->data), &other_);
  }

 private:
  btOverlappingPairCache& pairs_;
  btBroadphaseProxy& other_;
};

}  // namespace

void AddStillObjects(btDbvtBroadphase& broadphase, std::span<const StillObject> objects,
                     int neverPairs) {
  if (objects.empty()) return;
  btDbvt& still = broadphase.m_sets[1];
  btDbvtProxy*& resting = broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT];
  btDbvtProxy* restingBefore = resting;
  std::vector<Placed> leaves;
  leaves.reserve(objects.size());
  // Each object's nodes are made next to its proxy, as inserting it would make them: the heap
  // then hands them back as cheaply when the level goes.
  std::vector<btDbvtNode*> inner;
  inner.reserve(objects.size());
  for (const StillObject& entry : objects) {
    btCollisionObject& object = *entry.object;
    btVector3 low, high;
    const btCollisionShape& shape = *object.getCollisionShape();
    shape.getAabb(object.getWorldTransform(), low, high);
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
        btDbvtProxy(low, high, &object, entry.group, btBroadphaseProxy::AllFilter);
    proxy->stage = btDbvtBroadphase::STAGECOUNT;
    proxy->m_uniqueId = entry.uniqueId;
    proxy->leaf = NewLeaf(btDbvtVolume::FromMM(low, high), proxy);
    Append(proxy, resting);
    object.setBroadphaseHandle(proxy);
    leaves.push_back({proxy->leaf->volume.Center(), proxy->leaf});
    inner.push_back(NewNode());
  }
  btDbvtNode** nextInner = inner.data();
  btDbvtNode* subtree = Build(leaves.data(), leaves.data() + leaves.size(), nextInner);
  btOverlappingPairCache& pairs = *broadphase.getOverlappingPairCache();
  for (btDbvtProxy* proxy = restingBefore; proxy; proxy = proxy->links[1]) {
    if (proxy->m_collisionFilterGroup & neverPairs) continue;
    PairWith collider(pairs, *proxy);
    still.collideTV(subtree, proxy->leaf->volume, collider);
  }
  // The one node left over joins the new subtree to the tree, or goes back.
  if (still.m_root) {
    still.m_root = Join(*nextInner, still.m_root, subtree);
  } else {
    still.m_root = subtree;
    btAlignedFree(*nextInner);
  }
  still.m_leaves += static_cast<int>(objects.size());
}

void DestroyProxyWithoutPairs(btDbvtBroadphase& broadphase, btBroadphaseProxy* proxy) {
  auto* dbvtProxy = static_cast<btDbvtProxy*>(proxy);
  const bool still = dbvtProxy->stage == btDbvtBroadphase::STAGECOUNT;
  broadphase.m_sets[still ? 1 : 0].remove(dbvtProxy->leaf);
  Unlink(dbvtProxy, broadphase.m_stageRoots[dbvtProxy->stage]);
  btAlignedFree(dbvtProxy);
  broadphase.m_needcleanup = true;
}

}  // namespace engine::physics_internal
