/*
 * Walks an object tree depth first for the editor tools, and counts names on top of that same
 * walk.
 */
#include "game/editor_tools/EditorHierarchy.h"

#include "engine/core/GameObject.h"

namespace game {

void CollectHierarchy(engine::GameObject& root, bool includeRoot, bool activeOnly,
                      std::vector<engine::GameObject*>& out) {
  // Applies to an excluded root too: an inactive root yields nothing when activeOnly is set.
  if (activeOnly && !root.activeInHierarchy()) return;
  if (includeRoot) out.push_back(&root);
  for (engine::Transform* child : root.transform().children()) {
    // Only the starting object can be excluded, so children always pass true.
    CollectHierarchy(child->gameObject(), true, activeOnly, out);
  }
}

int CountNamed(engine::GameObject& root, bool includeRoot, bool activeOnly, std::string_view name) {
  std::vector<engine::GameObject*> objects;
  CollectHierarchy(root, includeRoot, activeOnly, objects);
  int count = 0;
  for (const engine::GameObject* object : objects) count += object->name() == name;
  return count;
}

}  // namespace game
