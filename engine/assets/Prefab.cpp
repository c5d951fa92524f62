/*
 * Builds and edits a template's hierarchy, part of which may be held as compact instances grouped
 * by the object they sit under. Objects and instances are added first; CompactChangedComponents
 * then swaps small component copies for patches, while ExpandInstances turns the instances into
 * real objects. The groups are keyed by plain pointers into objects_, so destroying an object has
 * to drop its group as well.
 */
#include "engine/assets/Prefab.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/SceneCloner.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace engine {

// The pointer stays good as objects_ grows, since each object has its own allocation. Only the
// first parentless object becomes the root; a later one is owned but leaves root_ alone.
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

std::span<const CompactInstance> Prefab::InstancesUnder(const GameObject& parent) const {
  // The flag spares other objects the search through the groups, so it must be set whenever a
  // group is added.
  if (!parent.holdsInstances_) return {};
  for (const auto& [holder, instances] : instances_) {
    if (holder == &parent) return instances;
  }
  return {};
}

// Keeps one group per parent, so InstancesUnder can stop at its first match. Adding to an existing
// group may move its storage, which leaves earlier spans for that parent dangling.
void Prefab::AddInstances(GameObject& parent, std::vector<CompactInstance> instances) {
  if (instances.empty()) return;
  parent.holdsInstances_ = true;
  for (auto& [holder, held] : instances_) {
    if (holder != &parent) continue;
    for (auto& instance : instances) held.push_back(std::move(instance));
    held.shrink_to_fit();
    return;
  }
  instances.shrink_to_fit();
  instances_.emplace_back(&parent, std::move(instances));
}

void Prefab::CompactChangedComponents() {
  for (auto& [holder, instances] : instances_) {
    for (CompactInstance& instance : instances) {
      const GameObject* root = instance.source.get();
      // An instance has room to name one patched component, so one with two or more changed copies
      // keeps them.
      if (!root || !instance.changed || instance.changed->size() != 1) continue;
      auto& [index, copy] = instance.changed->front();
      const auto& components = root->components();
      // The index must fit the eight bits of patchedComponent; a component past 255 stays a copy.
      if (index >= components.size() || index > 0xFF) continue;
      const Component& original = *components[index];
      if (typeid(original) != typeid(*copy)) continue;
      std::vector<CompactInstance::FieldPatch> patches;
      // With MAX_PATCHES at 3, a copy needing four patches is kept whole.
      if (!SceneCloner::FieldPatches(original, *copy, patches) ||
          patches.size() > CompactInstance::MAX_PATCHES) {
        continue;
      }
      instance.patchedComponent = static_cast<std::uint8_t>(index);
      instance.patchedType = &typeid(original);
      instance.patchCount = static_cast<std::uint8_t>(patches.size());
      std::copy(patches.begin(), patches.end(), instance.patches.begin());
      // Comes last because copy refers into this list, and frees the component it holds.
      instance.changed.reset();
    }
  }
}

void Prefab::ExpandInstances(const AssetDatabase& templates) {
  // Each group's parent gets its children again in the file's order: its own and the
  // instances' copies interleaved by the instances' places.
  for (auto& [holder, instances] : instances_) {
    // AddInstances took the holder as a non-const reference, so writing through it is valid.
    auto* parent = const_cast<GameObject*>(holder);
    Transform& to = parent->transform();
    std::vector<Transform*> own(to.children_.begin(), to.children_.end());
    to.children_.clear();
    to.children_.reserve(own.size() + instances.size());
    SceneCloner cloner(templates);
    std::size_t next = 0;
    for (std::size_t i = 0; i <= own.size(); ++i) {
      // With own children A and B and instances x, y, z at places 0, 1 and 2, the order becomes x,
      // A, y, B, z. The last round, where i equals own.size(), takes whatever remains. Instances
      // must be sorted by place: one with a smaller place than its predecessor still follows it.
      while (next < instances.size() && (i == own.size() || instances[next].place <= i)) {
        cloner.CloneInstance(instances[next++], &to, objects_);
      }
      if (i < own.size()) to.children_.push_back(own[i]);
    }
    cloner.CopyFields();
    parent->holdsInstances_ = false;
  }
  instances_.clear();
}

// A null object fails both casts and ends in the logged refusal below.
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
  // The whole subtree is gathered before anything is freed, as the walk needs live transforms.
  std::unordered_set<const GameObject*> doomed;
  std::vector<Transform*> stack{&gameObject->transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    doomed.insert(&t->gameObject());
    for (Transform* child : t->children()) stack.push_back(child);
  }
  // Detaching first keeps the surviving parent from listing a freed child. Groups held by doomed
  // objects go next, before their keys dangle.
  gameObject->transform().SetParent(nullptr, false);
  std::erase_if(instances_, [&](const auto& group) { return doomed.count(group.first) > 0; });
  std::erase_if(objects_, [&](const auto& owned) { return doomed.count(owned.get()) > 0; });
  return true;
}

// Static, so that the free DestroyImmediate can use it without a template at hand. It does not
// check for a Transform; both callers refuse one first.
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
  // An object without a world is taken to belong to a template.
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
