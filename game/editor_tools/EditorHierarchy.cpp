#include "game/editor_tools/EditorHierarchy.h"

#include "engine/core/GameObject.h"

namespace game {

void CollectHierarchy(engine::GameObject& root, bool includeRoot, bool activeOnly,
                      std::vector<engine::GameObject*>& out) {
  if (activeOnly && !root.activeInHierarchy()) return;
  if (includeRoot) out.push_back(&root);
  for (engine::Transform* child : root.transform().children()) {
    CollectHierarchy(child->gameObject(), true, activeOnly, out);
  }
}

}  // namespace game
