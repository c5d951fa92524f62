#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/internal/Scene.h"

// Trigger entries are read from the contact manifolds after the step and delivered once the
// simulation is done with them, never from inside Bullet.

namespace engine::physics_internal {

ColliderEntry* Scene::ColliderAt(const btCollisionObject* object, int childIndex) {
  ObjectTag tag = TagOf(object);
  if (tag.collider) return tag.collider;
  if (tag.still) return tag.still->EntryAt(childIndex);
  return tag.body ? MemberAt(*tag.body, childIndex) : nullptr;
}

void Scene::CollectTriggerEntries() {
  pairs_.clear();
  int count = dispatcher_->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* a = manifold->getBody0();
    const btCollisionObject* b = manifold->getBody1();
    ObjectTag ta = TagOf(a);
    ObjectTag tb = TagOf(b);
    if (!ta.known() || !tb.known() || !(ta.trigger || tb.trigger)) continue;
    for (int k = 0; k < manifold->getNumContacts(); ++k) {
      const btManifoldPoint& point = manifold->getContactPoint(k);
      if (point.getDistance() > 0) continue;
      ColliderEntry* ea = ColliderAt(a, point.m_index0);
      ColliderEntry* eb = ColliderAt(b, point.m_index1);
      if (!ea || !eb || (!ea->owner && !eb->owner)) continue;
      Collider* ca = ea->collider;
      Collider* cb = eb->collider;
      bool aIsTrigger = ea->trigger && (!eb->trigger || ca->GetInstanceID() < cb->GetInstanceID());
      if (!aIsTrigger) std::swap(ca, cb);
      // A manifold holds up to four points, most often all for the same two colliders: one
      // entry for them keeps the list as long as the overlaps, within what was reserved.
      if (!pairs_.empty() && pairs_.back().trigger == ca && pairs_.back().other == cb) continue;
      pairs_.push_back({ca->GetInstanceID(), cb->GetInstanceID(), ca, cb});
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

}  // namespace engine::physics_internal
