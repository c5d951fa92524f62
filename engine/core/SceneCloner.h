#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Object;
class GameObject;
class Component;
class Transform;
class World;

// Deep-copies object hierarchies: first the structure of every hierarchy given, then the
// fields, so that references between the copied hierarchies point at the copies while
// references to anything else are kept.
class SceneCloner {
 public:
  // world = null makes asset objects (a prefab instance expanded inside another prefab).
  explicit SceneCloner(World* world) : world_(world) {}

  GameObject* CloneHierarchy(const GameObject& source, Transform* parent,
                             std::vector<std::unique_ptr<GameObject>>& owner);
  void CopyFields();

  Object* Remapped(const Object* source) const;
  const std::unordered_map<const Object*, Object*>& remap() const { return remap_; }

  // Copies one object's serialised fields into another of the same type, remapping references
  // through `remap`.
  static void CopyFields(const Object& source, Object& destination,
                         const std::unordered_map<const Object*, Object*>& remap);

 private:
  World* world_;
  std::unordered_map<const Object*, Object*> remap_;
  std::vector<std::pair<const Component*, Component*>> pairs_;
};

}  // namespace engine
