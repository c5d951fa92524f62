#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneCloner.h"

namespace engine {

class AssetDatabase;

// An instance of another template inside a template, kept as what it changes rather than as
// copied objects: a level names thousands of keys, each a few objects and components that
// differ from their template only in the root's name, placement and a field or two. Copying
// it (World::Instantiate) gives exactly the objects reading it in full would have made.
struct CompactInstance {
  using FieldPatch = engine::FieldPatch;
  static constexpr std::size_t MAX_PATCHES = 3;

  Ref<GameObject> source;  // the root of the template it copies
  // The root's header as the instance sets it (the source's where the instance is silent).
  std::string name;
  Tag tag;
  int layer = 0;
  bool active = true;
  // The root component whose few changed numbers and switches are kept as patches
  // (patchCount of them), and its type, checked before they are applied.
  std::uint8_t patchedComponent = 0;
  std::uint8_t patchCount = 0;
  // How many of the parent's own children come before it.
  std::uint32_t place = 0;
  Vector3 localPosition;
  Quaternion localRotation;
  Vector3 localScale{1, 1, 1};
  const std::type_info* patchedType = nullptr;
  std::array<FieldPatch, MAX_PATCHES> patches{};
  // Copies of the root's components the instance changes, patched, by their index in the
  // source root's component list (the Transform is index 0 and never among them). Once the
  // file is read, a copy that differs from its template in no more than a few numbers and
  // switches, all of one component, gives way to patches. Null when there are none.
  using ChangedList = std::vector<std::pair<std::uint32_t, std::unique_ptr<Component>>>;
  std::unique_ptr<ChangedList> changed;
};

// A template asset: a hierarchy of game objects outside any scene. Its objects get no
// lifecycle calls; World::Instantiate copies them into the scene.
class Prefab final : public NamedObject {
 public:
  GameObject* root() const { return root_; }
  // Makes an object owned by this template (under `parent`, or as the root when none).
  GameObject* CreateObject(std::string name, Transform* parent);
  std::vector<std::unique_ptr<GameObject>>& objects() { return objects_; }
  void SetRoot(GameObject* root) { root_ = root; }

  // The compact instances placed among `parent`'s children, in order; empty for nearly every
  // object. Tools that walk a template read with compact instances on see only real objects,
  // and go through here for the rest.
  std::span<const CompactInstance> InstancesUnder(const GameObject& parent) const;
  // Replaces every compact instance by the objects it stands for, so that tools walking the
  // template's objects see all of them: the hierarchy is then the one the file read in full
  // gives (the new objects come last in objects()). `templates` holds the instances' templates.
  void ExpandInstances(const AssetDatabase& templates);
  // Puts instances among the children of one of this template's objects (the reader does).
  void AddInstances(GameObject& parent, std::vector<CompactInstance> instances);
  // Every compact instance, grouped by the object they are placed under.
  template <class F>
  void ForEachInstance(const F& visit) const {
    for (const auto& group : instances_) {
      for (const auto& instance : group.second) visit(instance);
    }
  }
  // Every compact instance's patched components, for the calls made once a file is read.
  template <class F>
  void ForEachChangedComponent(const F& visit) const {
    for (const auto& group : instances_) {
      for (const auto& instance : group.second) {
        if (!instance.changed) continue;
        for (const auto& change : *instance.changed) visit(*change.second);
      }
    }
  }

  // Turns the changed copies that differ from their templates in a few numbers and switches
  // into patches (once the copies are complete: the file read and its references resolved).
  void CompactChangedComponents();

  // Removes one of this template's components, or one of its objects with its children, at
  // once (the editor tools edit templates; play never does). References to what goes read
  // false from then on. False, with an error logged, for anything this template does not own,
  // for a Transform (it goes with its object) and for the root.
  bool DestroyImmediate(Object* object);

 private:
  friend bool DestroyImmediate(Object* object);
  static void RemoveTemplateComponent(Component& component);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::pair<const GameObject*, std::vector<CompactInstance>>> instances_;
  GameObject* root_ = nullptr;
};

// Destroys at once, for editor tools: a scene object or component through its world
// (World::DestroyImmediate), a template's component straight away. A template's object needs
// its template (Prefab::DestroyImmediate); asked here, it is refused with an error. False when
// nothing was destroyed.
bool DestroyImmediate(Object* object);

}  // namespace engine
