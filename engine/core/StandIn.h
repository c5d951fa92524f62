#pragma once

#include <vector>

namespace engine {

class GameObject;

// A lighter template copied in place of another wherever a template's compact instances name
// the other: the game keeps the parts it lends out separately (the keys' looks) off the
// scene's copies. The lighter one is the first part of the original: its first components,
// in the same order, and none of its children; so an instance's changes find their
// components, and the copies made after it get the ids they would after a whole copy. An
// instance that changes a component the lighter one lacks is copied from the original.
struct StandIn {
  const GameObject* original = nullptr;
  const GameObject* lighter = nullptr;
  // When set, the copies made from the lighter template are added here, in the order made.
  std::vector<GameObject*>* copies = nullptr;
};

}  // namespace engine
