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

  // Removes one of this template's components, or one of its objects with its children, at
  // once (the editor tools edit templates; play never does). References to what goes read
  // false from then on. False, with an error logged, for anything this template does not own,
  // for a Transform (it goes with its object) and for the root.
  bool DestroyImmediate(Object* object);

 private:
  friend bool DestroyImmediate(Object* object);
  static void RemoveTemplateComponent(Component& component);

  std::vector<std::unique_ptr<GameObject>> objects_;
  GameObject* root_ = nullptr;
};

// Destroys at once, for editor tools: a scene object or component through its world
// (World::DestroyImmediate), a template's component straight away. A template's object needs
// its template (Prefab::DestroyImmediate); asked here, it is refused with an error. False when
// nothing was destroyed.
bool DestroyImmediate(Object* object);

}  // namespace engine
