#pragma once

#include <functional>
#include <memory>
#include <typeinfo>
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

  // The copy of an object of the copied hierarchies, or null. Valid from CopyFields on.
  Object* Remapped(const Object* source) const;

 private:
  void IndexRemap();
  std::unique_ptr<Object> Create(const std::type_info& type);

  World* world_;
  // Original to copy, for every object and component copied, and the same in a hash table made
  // before the fields are copied. A level copies thousands of objects: flat lists, not maps.
  std::vector<std::pair<const Object*, Object*>> remap_;
  std::vector<std::pair<const Object*, Object*>> index_;
  std::size_t mask_ = 0;
  std::vector<std::pair<const std::type_info*, std::function<std::unique_ptr<Object>()>>> makers_;
  std::vector<std::pair<const Component*, Component*>> pairs_;
};

}  // namespace engine
