#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/StandIn.h"

namespace engine {

class AssetDatabase;
struct CompactInstance;

// A few bytes of one field (or of one number of a vector field) of a component, at their place
// in the component's object: what a template instance changes in it.
struct FieldPatch {
  std::uint16_t offset = 0;
  std::uint8_t size = 0;
  unsigned char bytes[4] = {};
};
class Object;
class GameObject;
class Component;
class Transform;
class World;

// Deep-copies object hierarchies: first the structure of every hierarchy given, then the
// fields, so that references between the copied hierarchies point at the copies while
// references to anything else are kept.
//
// A template's compact instances (see Prefab) are copied from the templates they name, with
// their overrides: each one's copies are remapped in a scope of their own, since one template
// object then has as many copies as there are instances of it.
class SceneCloner {
 public:
  // Scene objects; the world's assets hold the templates of any compact instances met.
  explicit SceneCloner(World& world);
  // Asset objects (a template instance expanded inside another template).
  explicit SceneCloner(const AssetDatabase& templates) : templates_(&templates) {}

  GameObject* CloneHierarchy(const GameObject& source, Transform* parent,
                             std::vector<std::unique_ptr<GameObject>>& owner);
  // The objects a compact instance stands for, under `parent`: its template's copied, with the
  // instance's header and changed components. Null when its template is gone.
  GameObject* CloneInstance(const CompactInstance& instance, Transform* parent,
                            std::vector<std::unique_ptr<GameObject>>& owner) {
    return CloneInstance(instance, parent, owner, 0);
  }
  void CopyFields();
  // Compact instances of these originals are copied from their stand-ins (until Reset).
  void SetStandIns(std::span<const StandIn> standIns) { standIns_ = standIns; }

  // Ready for another copy, keeping the room the last one grew its lists to: a cloner kept
  // between copies makes those of play allocate nothing.
  void Reset();
  // Entries of room the lists hold, for a keeper deciding whether to keep the cloner.
  std::size_t roomHeld() const;

  // The copy of an object of the copied hierarchies (compact instances' copies aside), or
  // null. Valid from CopyFields on.
  Object* Remapped(const Object* source) const { return Remapped(source, 0); }
  // The same seen from inside a scope: its own copies first, then those of the scopes around.
  Object* Remapped(const Object* source, std::uint32_t scope) const;

  // A copy of one component's fields that belongs to no object (its gameObject() is the
  // source's): what a compact instance keeps of a component it changes. References are kept.
  static std::unique_ptr<Component> CopyComponent(const Component& source);
  // The patches that turn `original`'s fields into `changed`'s (both of one type), when they
  // differ only in numbers and switches outside lists; false otherwise.
  static bool FieldPatches(const Component& original, const Component& changed,
                           std::vector<FieldPatch>& out);

 private:
  struct Entry {
    const Object* source;
    std::uint32_t scope;
    Object* copy;
  };
  struct Pair {
    const Component* source;
    Component* destination;
    std::uint32_t scope;
    const CompactInstance* patchedBy = nullptr;  // its patches apply over the source's fields
  };

  GameObject* CloneObject(const GameObject& source, const CompactInstance* instance,
                          Transform* parent, std::vector<std::unique_ptr<GameObject>>& owner,
                          std::uint32_t scope);
  GameObject* CloneInstance(const CompactInstance& instance, Transform* parent,
                            std::vector<std::unique_ptr<GameObject>>& owner, std::uint32_t scope);
  void CloneChildren(const GameObject& source, Transform& to,
                     std::vector<std::unique_ptr<GameObject>>& owner, std::uint32_t scope);
  // The template to copy for `instance`: its own, or a stand-in that has what it changes.
  const GameObject* TemplateOf(const CompactInstance& instance, const GameObject& root) const;
  // How many instance ids a copy of the object's hierarchy takes.
  static int IdsOf(const GameObject& object);
  void IndexRemap();
  std::unique_ptr<Object> Create(const std::type_info& type);

  World* world_ = nullptr;
  const AssetDatabase* templates_ = nullptr;
  // Original to copy, for every object and component copied, and the same in a hash table made
  // before the fields are copied. A level copies thousands of objects: flat lists, not maps.
  // Scope 0 is the copied hierarchies; every compact instance copied opens one more, whose
  // lookups fall back to the scope it was met in (scopeParents_).
  std::vector<Entry> remap_;
  std::vector<Entry> index_;
  std::size_t mask_ = 0;
  std::vector<std::uint32_t> scopeParents_{0};
  std::vector<std::pair<const std::type_info*, std::function<std::unique_ptr<Object>()>>> makers_;
  std::vector<Pair> pairs_;
  std::vector<std::pair<const char*, const char*>> copyBases_;  // CopyFields' nesting
  std::span<const StandIn> standIns_;
};

}  // namespace engine
