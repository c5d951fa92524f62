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

namespace game {

namespace {

// The names from below `root` down to `t` ("Palm/Finger 2/Tip"; empty for the root itself), or
// false when `t` is not in root's hierarchy.
bool PathBelow(const engine::Transform& t, const engine::Transform& root, std::string& path) {
  std::vector<const std::string*> names;
  const engine::Transform* at = &t;
  for (; at && at != &root; at = at->parent()) names.push_back(&at->gameObject().name());
  if (!at) return false;
  path.clear();
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += '/';
    path += **name;
  }
  return true;
}

}  // namespace

engine::GameObject* FindCounterpart(const engine::GameObject& bone,
                                    const engine::GameObject& sourceRoot,
                                    engine::GameObject& destinationRoot, bool includeRoot,
                                    bool activeOnly, bool& ambiguous) {
  ambiguous = false;
  std::vector<engine::GameObject*> objects;
  CollectHierarchy(destinationRoot, includeRoot, activeOnly, objects);
  engine::GameObject* first = nullptr;
  int namesakes = 0;
  for (engine::GameObject* object : objects) {
    if (object->name() != bone.name()) continue;
    if (!first) first = object;
    ++namesakes;
  }
  if (namesakes <= 1) return first;
  ambiguous = true;
  std::string path, candidate;
  if (!PathBelow(bone.transform(), sourceRoot.transform(), path)) return nullptr;
  for (engine::GameObject* object : objects) {
    if (object->name() != bone.name()) continue;
    if (PathBelow(object->transform(), destinationRoot.transform(), candidate) &&
        candidate == path) {
      ambiguous = false;
      return object;
    }
  }
  return nullptr;
}

}  // namespace game
