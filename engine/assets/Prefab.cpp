#include "engine/assets/Prefab.h"

namespace engine {

GameObject* Prefab::CreateObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(std::move(name), nullptr));
  GameObject* object = objects_.back().get();
  if (parent) {
    object->transform().SetParent(parent, false);
  } else if (!root_) {
    root_ = object;
  }
  return object;
}

}  // namespace engine
