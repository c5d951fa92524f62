#pragma once

#include <string_view>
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

// How many objects of `root`'s hierarchy, walked as CollectHierarchy walks it, are named
// `name`. The tools give a bone's share to the first of them only, so more than one means the
// rig's other namesakes receive nothing.
int CountNamed(engine::GameObject& root, bool includeRoot, bool activeOnly, std::string_view name);

}  // namespace game
