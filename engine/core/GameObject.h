#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/Tag.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class World;

// An object of the scene (or of a template asset): a name, tag, layer, active flag, one
// Transform and an ordered list of components.
class GameObject final : public NamedObject {
 public:
  // Game objects are made by a World (scene objects) or by a template asset; see
  // World::CreateGameObject and Prefab.
  // `componentRoom`: how many components (the Transform included) the object is made room for.
  explicit GameObject(std::string name, World* world, std::size_t componentRoom = 1);
  ~GameObject() override;

  Tag tag;

  Transform& transform() const { return const_cast<Transform&>(transform_); }
  World* world() const { return world_; }
  bool isAsset() const { return world_ == nullptr; }
  bool CompareTag(std::string_view other) const { return tag == other; }

  bool activeSelf() const { return activeSelf_; }
  // Kept up to date by SetActive and reparenting: the frame loop asks it of every behaviour.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activating runs Awake for components that never had it, then OnEnable; deactivating runs
  // OnDisable. Both apply to the whole subtree whose active-in-hierarchy state changes.
  void SetActive(bool active);

  template <class T>
  T* AddComponent();
  Component* AddComponent(std::unique_ptr<Component> component);

  using ComponentList = CompactList<std::unique_ptr<Component>>;
  const ComponentList& components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* typed = ComponentCast<T>(c.get()); typed && !c->destroyPending_) return typed;
    }
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
      if (auto* typed = ComponentCast<T>(c.get()); typed && !c->destroyPending_) out.push_back(typed);
    }
  }
  // This object, then its descendants in hierarchy order. Inactive objects are skipped unless
  // includeInactive (the start object is searched when it is active, or when inactive ones are).
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  // This object, then its ancestors.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;

  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class World;
  friend class Transform;
  friend class SceneCloner;
  friend class Prefab;

  void RemoveComponent(Component* component);
  void ChangeActiveInHierarchy(bool nowActive);
  // Recomputes the cached active-in-hierarchy state of this object and its descendants.
  void RefreshActiveInHierarchy();

  World* world_;
  // Part of the object rather than a block of its own; the first entry of components_ points
  // at it without owning it (the destructor lets go of it). Declared first, so that it is made
  // right after the object (instance ids keep their order) and outlives the other components.
  Transform transform_;
  ComponentList components_;

 public:
  // After the components, beside the flags: a level holds thousands of objects.
  int layer = 0;

 private:
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  // The flags asked for only while objects are loaded, unloaded or destroyed share a byte, so
  // that the object ends where its layer and flags fill the last word.
  bool dontDestroyOnLoad_ : 1 = false;
  bool deleting_ : 1 = false;
  // A template's object with compact instances among its children (see Prefab).
  bool holdsInstances_ : 1 = false;
};

template <class T>
T* GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  TypeRegistry::Global().Ensure<T>();
  return static_cast<T*>(AddComponent(std::make_unique<T>()));
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* own = GetComponent<T>()) return own;
  for (Transform* child : transform().children()) {
    GameObject& object = child->gameObject();
    if (!includeInactive && !object.activeSelf()) continue;
    if (T* found = object.GetComponentInChildren<T>(includeInactive)) return found;
  }
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  GetComponents<T>(out);
  for (Transform* child : transform().children()) {
    GameObject& object = child->gameObject();
    if (!includeInactive && !object.activeSelf()) continue;
    object.GetComponentsInChildren<T>(out, includeInactive);
  }
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
  for (Transform* t = &transform(); t; t = t->parent()) {
    GameObject& object = t->gameObject();
    if (!includeInactive && !object.activeInHierarchy()) continue;
    if (T* found = object.GetComponent<T>()) return found;
  }
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
void Component::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  gameObject_->GetComponentsInChildren<T>(out, includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
