#pragma once

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

// A template asset: a hierarchy of game objects outside any scene. Its objects get no
// lifecycle calls; World::Instantiate copies them into the scene.
class Prefab final : public NamedObject {
 public:
  GameObject* root() const { return root_; }
  // Makes an object owned by this template (under `parent`, or as the root when none).
  GameObject* CreateObject(std::string name, Transform* parent);
  std::vector<std::unique_ptr<GameObject>>& objects() { return objects_; }
  void SetRoot(GameObject* root) { root_ = root; }

 private:
  std::vector<std::unique_ptr<GameObject>> objects_;
  GameObject* root_ = nullptr;
};

}  // namespace engine
