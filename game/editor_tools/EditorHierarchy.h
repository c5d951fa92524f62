#pragma once

#include <vector>

namespace engine {
class GameObject;
}

namespace game {

// The objects of a hierarchy in hierarchy order (an object before its children, siblings in
// order), as the editor tools walk them: `root` first unless excluded; with activeOnly, an
// inactive object is skipped with everything below it.
void CollectHierarchy(engine::GameObject& root, bool includeRoot, bool activeOnly,
                      std::vector<engine::GameObject*>& out);

}  // namespace game
