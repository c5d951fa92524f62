#include <algorithm>

#include "engine/physics/internal/Scene.h"

// Still solids placed in a large batch share their group's object (see StillGroup.h); one that
// anything changes leaves the group and goes on as an object of its own.

namespace engine::physics_internal {

void Scene::MakeGroup() {
  if (groupBatch_.empty()) return;
  auto group = std::make_unique<StillGroup>(std::move(groupBatch_));
  groupBatch_ = {};
  // Into the broadphase's tree of still objects with the batch's other objects, paired with
  // whatever rests there already.
  stillBatch_.push_back({&group->object(), WITHOUT_BODY | STILL_SOLID, ++broadphase_->m_gid});
  groups_.push_back(std::move(group));
}

void Scene::LeaveGroup(ColliderEntry& entry) {
  StillGroup& group = *entry.group;
  const int child = static_cast<int>(entry.child);
  const btTransform placement = group.PlacementOf(child);
  const int id = group.IdOf(child);
  RemoveFromGroup(entry);
  entry.pairs = 0;
  entry.object = new btCollisionObject();
  btCollisionObject& object = *entry.object;
  object.setCollisionShape(entry.shape->shape.get());
  object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  object.setUserPointer(&entry);
  object.setUserIndex(COLLIDER_OBJECT);
  object.setWorldTransform(placement);
  object.forceActivationState(ISLAND_SLEEPING);
  // Resting in the tree of still objects under the id it was placed with, as it would be had it
  // been an object of its own from the start.
  const StillObject still{&object, GroupOf(entry), id};
  AddStillObjects(*broadphase_, {&still, 1}, WITHOUT_BODY);
}

void Scene::RemoveFromGroup(ColliderEntry& entry) {
  StillGroup& group = *entry.group;
  const int child = static_cast<int>(entry.child);
  entry.group = nullptr;
  entry.grouped = false;
  if (group.Touching(child)) WakeTouchingChild(group, child);
  group.Remove(child);
  if (group.liveCount() == 0) DestroyGroup(group);
}

void Scene::RefitGroups() {
  for (const auto& group : groups_) {
    if (!group->Refit()) continue;
    SetStillBounds(*broadphase_, group->object().getBroadphaseHandle(), group->bounds().Low(),
                   group->bounds().High());
  }
}

void Scene::DestroyGroup(StillGroup& group) {
  btCollisionObject& object = group.object();
  if (btBroadphaseProxy* proxy = object.getBroadphaseHandle()) {
    // Its pairs' algorithms go with their pairs, before the group they work on.
    broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher_.get());
    broadphase_->destroyProxy(proxy, dispatcher_.get());
    object.setBroadphaseHandle(nullptr);
  }
  std::erase_if(groups_, [&](const std::unique_ptr<StillGroup>& g) { return g.get() == &group; });
}

// What WakeTouching does for an object of its own: the bodies in contact with the child.
void Scene::WakeTouchingChild(const StillGroup& group, int child) {
  const btCollisionObject* object = &group.object();
  int count = dispatcher_->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
    if (manifold->getNumContacts() == 0) continue;
    const btManifoldPoint& point = manifold->getContactPoint(0);
    const btCollisionObject* other = nullptr;
    if (manifold->getBody0() == object && point.m_index0 == child) other = manifold->getBody1();
    if (manifold->getBody1() == object && point.m_index1 == child) other = manifold->getBody0();
    if (other) const_cast<btCollisionObject*>(other)->activate();
  }
}

}  // namespace engine::physics_internal
