#pragma once

#include <string>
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

namespace game {

// The bone of `destinationRoot`'s hierarchy that stands for `bone` of `sourceRoot`'s: the one
// object with its name; when several have it (a hand rig has a "Tip" on every finger), the one
// at the bone's own path below its root ("Palm/Finger 2/Tip"), since the first namesake would
// receive what every one of them is owed. Null when there is none, or when the name repeats
// and nothing has the bone's path; `ambiguous` then tells the two apart.
engine::GameObject* FindCounterpart(const engine::GameObject& bone,
                                    const engine::GameObject& sourceRoot,
                                    engine::GameObject& destinationRoot, bool includeRoot,
                                    bool activeOnly, bool& ambiguous);

}  // namespace game
