/*
 * Turns a candidate object into what a reference field keeps, as the helpers behind ConvertTo in
 * the header.
 */
#include "engine/core/FieldVisitor.h"

#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine::detail {

Object* GameObjectOf(Object* candidate) {
  return OwnerObjectOf(candidate);
}

GameObject* OwnerObjectOf(Object* candidate) {
  if (auto* object = dynamic_cast<GameObject*>(candidate)) return object;
  if (auto* component = dynamic_cast<Component*>(candidate)) return &component->gameObject();
  if (auto* prefab = dynamic_cast<Prefab*>(candidate)) return prefab->root();
  return nullptr;
}

Component* FirstComponentWhere(GameObject* object, bool (*matches)(Component*)) {
  // The caller must pass a non-null object; ConvertTo returns before this when there is no owner.
  for (const auto& component : object->components()) {
    // Skipping a component that awaits destruction lets a later match be chosen.
    if (!component->destroyPending() && matches(component.get())) return component.get();
  }
  return nullptr;
}

std::string TypeNameFor(const char* mangled) { return TypeRegistry::DemangledName(mangled); }

}  // namespace engine::detail
