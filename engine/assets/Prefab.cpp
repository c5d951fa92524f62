#include "engine/assets/Prefab.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/World.h"
#include "engine/platform/Log.h"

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

bool Prefab::DestroyImmediate(Object* object) {
  auto owns = [this](const GameObject* candidate) {
    return std::any_of(objects_.begin(), objects_.end(),
                       [&](const auto& owned) { return owned.get() == candidate; });
  };
  if (auto* component = dynamic_cast<Component*>(object)) {
    if (!owns(&component->gameObject())) {
      Log::Error("the component is not part of template " + name());
      return false;
    }
    if (dynamic_cast<Transform*>(component)) {
      Log::Error("a Transform goes only with its game object; destroy the object instead");
      return false;
    }
    RemoveTemplateComponent(*component);
    return true;
  }
  auto* gameObject = dynamic_cast<GameObject*>(object);
  if (!gameObject || !owns(gameObject)) {
    Log::Error("only the objects and components of template " + name() + " can be destroyed here");
    return false;
  }
  if (gameObject == root_) {
    Log::Error("the root of template " + name() + " cannot be destroyed");
    return false;
  }
  std::unordered_set<const GameObject*> doomed;
  std::vector<Transform*> stack{&gameObject->transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    doomed.insert(&t->gameObject());
    for (Transform* child : t->children()) stack.push_back(child);
  }
  gameObject->transform().SetParent(nullptr, false);
  std::erase_if(objects_, [&](const auto& owned) { return doomed.count(owned.get()) > 0; });
  return true;
}

void Prefab::RemoveTemplateComponent(Component& component) {
  component.gameObject().RemoveComponent(&component);
}

bool DestroyImmediate(Object* object) {
  if (!object) return false;
  auto* component = dynamic_cast<Component*>(object);
  const GameObject* owner =
      component ? &component->gameObject() : dynamic_cast<GameObject*>(object);
  if (!owner) {
    Log::Error("only game objects and components can be destroyed");
    return false;
  }
  if (World* world = owner->world()) {
    world->DestroyImmediate(object);
    return true;
  }
  if (!component) {
    Log::Error("a template's object (" + owner->name() + ") is destroyed through its template");
    return false;
  }
  if (dynamic_cast<Transform*>(component)) {
    Log::Error("a Transform goes only with its game object; destroy the object instead");
    return false;
  }
  Prefab::RemoveTemplateComponent(*component);
  return true;
}

}  // namespace engine
