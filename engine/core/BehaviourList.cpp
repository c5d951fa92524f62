/*
 * Keeps behaviours sorted by serial number, found by binary search, and lets the list change
 * during a run by shifting the cursor along with the members.
 */
#include "engine/core/BehaviourList.h"

#include <algorithm>

#include "engine/core/Component.h"

namespace engine {

std::size_t BehaviourList::Place(std::uint64_t serial) const {
  auto at = std::lower_bound(members_.begin(), members_.end(), serial,
                             [](const Behaviour* b, std::uint64_t s) { return b->serial() < s; });
  return static_cast<std::size_t>(at - members_.begin());
}

bool BehaviourList::Contains(const Behaviour& behaviour) const {
  std::size_t at = Place(behaviour.serial());
  return at < members_.size() && members_[at] == &behaviour;
}

void BehaviourList::Add(Behaviour& behaviour) {
  // Behaviours mostly join in creation order: the end is the common place.
  std::size_t at = !members_.empty() && members_.back()->serial() < behaviour.serial()
                       ? members_.size()
                       : Place(behaviour.serial());
  if (at < members_.size() && members_[at] == &behaviour) return;
  members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(at), &behaviour);
  // Inserting at or before the cursor moves the current behaviour up one: with the cursor at 2,
  // inserting at 1 puts it at 3.
  if (running_ && static_cast<std::ptrdiff_t>(at) <= cursor_) ++cursor_;
}

void BehaviourList::Remove(Behaviour& behaviour) {
  std::size_t at = Place(behaviour.serial());
  if (at >= members_.size() || members_[at] != &behaviour) return;
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(at));
  // Removing the current behaviour steps the cursor back too: with the cursor at 2, its successor
  // now sits at 2 and the cursor at 1, so advancing does not skip it.
  if (running_ && static_cast<std::ptrdiff_t>(at) <= cursor_) --cursor_;
}

}  // namespace engine
