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
  std::string path;
  for (const engine::Transform* t = &bone.transform(); t && t != &sourceRoot.transform();
       t = t->parent()) {
    path = path.empty() ? t->gameObject().name() : t->gameObject().name() + "/" + path;
    if (!t->parent()) return ambiguous = true, nullptr;  // the bone is not below sourceRoot
  }
  for (engine::GameObject* object : objects) {
    std::string candidate;
    for (const engine::Transform* t = &object->transform(); t && t != &destinationRoot.transform();
         t = t->parent()) {
      candidate =
          candidate.empty() ? t->gameObject().name() : t->gameObject().name() + "/" + candidate;
    }
    if (candidate == path) return object;
  }
  ambiguous = true;
  return nullptr;
}

}  // namespace game
