#include "engine/core/SceneCloner.h"

#include <cstdint>
#include <cstring>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Prefab.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

class CopyVisitor final : public FieldVisitor {
 public:
  using Bases = std::vector<std::pair<const char*, const char*>>;

  // Without a cloner, references are copied as they are. `bases` is room for the visitor's
  // nesting, lent by its caller so that a copy made during play allocates nothing.
  CopyVisitor(const SceneCloner* cloner, Bases& bases) : cloner_(cloner), bases_(bases) {}

  // One visitor copies every component of a clone, one after the other; references are
  // remapped as seen from `scope`.
  void Copy(const Object& source, Object& destination, std::uint32_t scope = 0) {
    scope_ = scope;
    bases_.clear();
    bases_.emplace_back(reinterpret_cast<const char*>(&destination),
                        reinterpret_cast<const char*>(&source));
    destination.VisitFields(*this);
  }

  void Field(std::string_view, bool& v) override { Copy(v); }
  void Field(std::string_view, int& v) override { Copy(v); }
  void Field(std::string_view, float& v) override { Copy(v); }
  void Field(std::string_view, std::string& v) override { Copy(v); }
  void Field(std::string_view, Vector2& v) override { Copy(v); }
  void Field(std::string_view, Vector3& v) override { Copy(v); }
  void Field(std::string_view, Vector4& v) override { Copy(v); }
  void Field(std::string_view, Quaternion& v) override { Copy(v); }
  void Field(std::string_view, Color& v) override { Copy(v); }
  using FieldVisitor::Field;

 protected:
  void EnumField(std::string_view, int& v, std::span<const std::string_view>) override { Copy(v); }
  void RefField(std::string_view, RefBase& ref, const RefTarget&) override {
    const auto& source = *static_cast<const RefBase*>(SourceOf(&ref));
    ref = source;
    // An asset not loaded yet lies outside anything being copied; it stays unloaded.
    if (source.IsDeferred()) return;
    if (!cloner_) return;
    if (Object* target = source.GetObject()) {
      if (Object* mapped = cloner_->Remapped(target, scope_)) ref.SetObject(mapped);
    }
  }
  bool BeginList(std::string_view, std::size_t&) override { return true; }
  bool BeginRecord(std::string_view) override { return true; }

  const void* SourceOf(const void* destinationField) override {
    const auto& [destination, source] = bases_.back();
    return source + (static_cast<const char*>(destinationField) - destination);
  }
  void PushSource(const void* destination, const void* source) override {
    bases_.emplace_back(static_cast<const char*>(destination), static_cast<const char*>(source));
  }
  void PopSource() override { bases_.pop_back(); }

 private:
  template <class V>
  void Copy(V& value) {
    value = *static_cast<const V*>(SourceOf(&value));
  }

  const SceneCloner* cloner_;
  Bases& bases_;  // destination and source of each record being copied, innermost last
  std::uint32_t scope_ = 0;
};

// Compares a changed copy of a component with the original, field by field, and lists the bytes
// that differ; anything but numbers and switches outside lists that differs, or any list, makes
// it give up.
class PatchVisitor final : public FieldVisitor {
 public:
  PatchVisitor(const Component& original, Component& changed, std::vector<FieldPatch>& out)
      : original_(reinterpret_cast<const char*>(&original)),
        changed_(reinterpret_cast<const char*>(&changed)),
        out_(out) {}
  bool failed() const { return failed_; }

  void Field(std::string_view, bool& v) override { Bytes(&v, sizeof v); }
  void Field(std::string_view, int& v) override { Bytes(&v, sizeof v); }
  void Field(std::string_view, float& v) override { Bytes(&v, sizeof v); }
  void Field(std::string_view, std::string& v) override {
    if (v != *static_cast<const std::string*>(SourceOf(&v))) failed_ = true;
  }
  void Field(std::string_view, Vector2& v) override { Floats(&v, 2); }
  void Field(std::string_view, Vector3& v) override { Floats(&v, 3); }
  void Field(std::string_view, Vector4& v) override { Floats(&v, 4); }
  void Field(std::string_view, Quaternion& v) override { Floats(&v, 4); }
  void Field(std::string_view, Color& v) override { Floats(&v, 4); }
  using FieldVisitor::Field;

  void Bytes(const void* field, std::size_t size) {
    const auto offset = static_cast<std::size_t>(static_cast<const char*>(field) - changed_);
    if (std::memcmp(field, original_ + offset, size) == 0) return;
    if (offset > 0xFFFF || size > sizeof(FieldPatch::bytes)) {
      failed_ = true;
      return;
    }
    FieldPatch& patch = out_.emplace_back();
    patch.offset = static_cast<std::uint16_t>(offset);
    patch.size = static_cast<std::uint8_t>(size);
    std::memcpy(patch.bytes, field, size);
  }

 protected:
  void EnumField(std::string_view, int& v, std::span<const std::string_view>) override {
    Bytes(&v, sizeof v);
  }
  void RefField(std::string_view, RefBase& ref, const RefTarget&) override {
    if (std::memcmp(&ref, SourceOf(&ref), sizeof ref) != 0) failed_ = true;
  }
  // The elements of a list live elsewhere than the object: only lists empty in both compare.
  void SourceListSize(std::size_t own, std::size_t source) override {
    if (own != 0 || source != 0) failed_ = true;
  }
  bool BeginList(std::string_view, std::size_t&) override { return false; }
  bool BeginRecord(std::string_view) override { return true; }
  const void* SourceOf(const void* field) override {
    return original_ + (static_cast<const char*>(field) - changed_);
  }

 private:
  void Floats(const void* field, int count) {
    for (int i = 0; i < count; ++i) Bytes(static_cast<const float*>(field) + i, sizeof(float));
  }

  const char* original_;
  const char* changed_;
  std::vector<FieldPatch>& out_;
  bool failed_ = false;
};

}  // namespace

bool SceneCloner::FieldPatches(const Component& original, const Component& changed,
                               std::vector<FieldPatch>& out) {
  out.clear();
  if (typeid(original) != typeid(changed)) return false;
  auto& visited = const_cast<Component&>(changed);
  PatchVisitor visitor(original, visited, out);
  visited.VisitFields(visitor);
  if (changed.isBehaviour_) {
    const auto& a = static_cast<const Behaviour&>(original);
    const auto& b = static_cast<const Behaviour&>(changed);
    if (a.enabled_ != b.enabled_) visitor.Bytes(&b.enabled_, sizeof b.enabled_);
  }
  return !visitor.failed();
}

SceneCloner::SceneCloner(World& world) : world_(&world), templates_(&world.assets()) {}

void SceneCloner::Reset() {
  remap_.clear();
  index_.clear();
  mask_ = 0;
  scopeParents_.resize(1);
  pairs_.clear();
  standIns_ = {};
}

std::size_t SceneCloner::roomHeld() const {
  return remap_.capacity() + index_.capacity() + pairs_.capacity() + scopeParents_.capacity();
}

std::unique_ptr<Component> SceneCloner::CopyComponent(const Component& source) {
  const TypeRegistry::Entry* entry = TypeRegistry::Global().FindByType(typeid(source));
  std::unique_ptr<Object> made = entry ? entry->create() : nullptr;
  auto* component = dynamic_cast<Component*>(made.get());
  if (!component) return nullptr;
  made.release();
  std::unique_ptr<Component> copy(component);
  copy->gameObject_ = source.gameObject_;
  CopyVisitor::Bases bases;
  CopyVisitor(nullptr, bases).Copy(source, *copy);
  if (copy->isBehaviour_) {
    static_cast<Behaviour&>(*copy).enabled_ = static_cast<const Behaviour&>(source).enabled_;
  }
  return copy;
}

GameObject* SceneCloner::CloneHierarchy(const GameObject& source, Transform* parent,
                                        std::vector<std::unique_ptr<GameObject>>& owner) {
  return CloneObject(source, nullptr, parent, owner, 0);
}

GameObject* SceneCloner::CloneObject(const GameObject& source, const CompactInstance* instance,
                                     Transform* parent,
                                     std::vector<std::unique_ptr<GameObject>>& owner,
                                     std::uint32_t scope) {
  Transform& from = source.transform();
  auto made = std::make_unique<GameObject>(instance ? instance->name : source.name(), world_,
                                           source.components_.size());
  GameObject* copy = made.get();
  Transform& to = copy->transform();
  if (instance) {
    copy->tag = instance->tag;
    copy->layer = instance->layer;
    copy->activeSelf_ = instance->active;
    to.localPosition_ = instance->localPosition;
    to.localRotation_ = instance->localRotation;
    to.localScale_ = instance->localScale;
  } else {
    copy->tag = source.tag;
    copy->layer = source.layer;
    copy->activeSelf_ = source.activeSelf_;
    to.localPosition_ = from.localPosition_;
    to.localRotation_ = from.localRotation_;
    to.localScale_ = from.localScale_;
  }
  remap_.push_back({&source, scope, copy});
  remap_.push_back({&from, scope, &to});

  for (std::size_t index = 0; index < source.components_.size(); ++index) {
    const auto& component = source.components_[index];
    if (component.get() == &from || component->destroyPending_) continue;
    std::unique_ptr<Object> fresh = Create(typeid(*component));
    // Made from the source's own type, so it is a component whenever it was made at all.
    auto* freshComponent = static_cast<Component*>(fresh.get());
    if (!freshComponent) {
      Log::Error("cannot copy a component of unregistered type " +
                 TypeRegistry::DemangledName(typeid(*component).name()) + " on " + source.name());
      continue;
    }
    fresh.release();
    freshComponent->gameObject_ = copy;
    // A component the instance changes is copied from its patched copy; references to the
    // template's own still find this copy.
    const Component* fieldsFrom = component.get();
    const CompactInstance* patchedBy = nullptr;
    if (instance) {
      if (instance->patchCount && index == instance->patchedComponent &&
          typeid(*component) == *instance->patchedType) {
        patchedBy = instance;
      }
      // The type is checked too: a component taken off the template since would shift them.
      if (instance->changed) {
        for (const auto& [changedIndex, changed] : *instance->changed) {
          if (changedIndex == index && typeid(*changed) == typeid(*component))
            fieldsFrom = changed.get();
        }
      }
    }
    remap_.push_back({component.get(), scope, freshComponent});
    pairs_.push_back({fieldsFrom, freshComponent, scope, patchedBy});
    copy->components_.emplace_back(freshComponent);
  }

  if (parent) {
    to.parent_ = parent;
    parent->children_.push_back(&to);
  }
  copy->activeInHierarchy_ = copy->activeSelf_ && (!parent || parent->gameObject().activeInHierarchy());
  owner.push_back(std::move(made));
  CloneChildren(source, to, owner, scope);
  return copy;
}

GameObject* SceneCloner::CloneInstance(const CompactInstance& instance, Transform* parent,
                                       std::vector<std::unique_ptr<GameObject>>& owner,
                                       std::uint32_t scope) {
  const GameObject* root = instance.source.get();
  if (!root) {
    Log::Error("the template of instance " + instance.name + " is gone");
    return nullptr;
  }
  auto inner = static_cast<std::uint32_t>(scopeParents_.size());
  scopeParents_.push_back(scope);
  const GameObject* from = TemplateOf(instance, *root);
  GameObject* copy = CloneObject(*from, &instance, parent, owner, inner);
  if (from != root) {
    // The parts left out would have been made last (the lighter template is the first part
    // of the original): the copies made after this one are numbered as after a whole one.
    Object::SkipInstanceIds(IdsOf(*root) - IdsOf(*from));
    for (const StandIn& standIn : standIns_) {
      if (standIn.lighter == from && standIn.copies) standIn.copies->push_back(copy);
    }
  }
  return copy;
}

int SceneCloner::IdsOf(const GameObject& object) {
  // The object, and each of its components (its Transform among them).
  int ids = 1 + static_cast<int>(object.components_.size());
  for (const Transform* child : object.transform().children_) ids += IdsOf(child->gameObject());
  return ids;
}

const GameObject* SceneCloner::TemplateOf(const CompactInstance& instance,
                                          const GameObject& root) const {
  for (const StandIn& standIn : standIns_) {
    if (standIn.original != &root || !standIn.lighter) continue;
    const auto& kept = standIn.lighter->components_;
    auto has = [&](std::size_t index, const std::type_info& type) {
      return index < kept.size() && typeid(*kept[index]) == type;
    };
    if (instance.patchCount && !has(instance.patchedComponent, *instance.patchedType)) return &root;
    if (instance.changed) {
      for (const auto& [index, changed] : *instance.changed) {
        if (!has(index, typeid(*changed))) return &root;
      }
    }
    return standIn.lighter;
  }
  return &root;
}

void SceneCloner::CloneChildren(const GameObject& source, Transform& to,
                                std::vector<std::unique_ptr<GameObject>>& owner,
                                std::uint32_t scope) {
  const Transform& from = source.transform();
  if (!source.holdsInstances_) {
    to.children_.reserve(from.children_.size());
    for (Transform* child : from.children_)
      CloneObject(child->gameObject(), nullptr, &to, owner, scope);
    return;
  }
  std::span<const CompactInstance> instances;
  auto* prefab = templates_ ? dynamic_cast<const Prefab*>(templates_->AssetOf(&source)) : nullptr;
  if (prefab) {
    instances = prefab->InstancesUnder(source);
  } else {
    Log::Error("the template instances under " + source.name() +
               " are left out: its template is not one of this game's assets");
  }
  to.children_.reserve(from.children_.size() + instances.size());
  // Each instance goes where it stood among the object's own children in the file.
  std::size_t next = 0;
  for (std::size_t i = 0; i <= from.children_.size(); ++i) {
    while (next < instances.size() && (i == from.children_.size() || instances[next].place <= i)) {
      CloneInstance(instances[next++], &to, owner, scope);
    }
    if (i < from.children_.size())
      CloneObject(from.children_[i]->gameObject(), nullptr, &to, owner, scope);
  }
}

std::unique_ptr<Object> SceneCloner::Create(const std::type_info& type) {
  // A level repeats a handful of component types thousands of times. The maker is copied: the
  // registry's table may grow while a copy is made (a type registered on first use).
  for (const auto& [known, make] : makers_) {
    if (known == &type) return make ? make() : nullptr;
  }
  const TypeRegistry::Entry* entry = TypeRegistry::Global().FindByType(type);
  makers_.emplace_back(&type, entry ? entry->create : nullptr);
  return entry ? makers_.back().second() : nullptr;
}

void SceneCloner::CopyFields() {
  IndexRemap();
  CopyVisitor visitor(this, copyBases_);
  for (auto [source, destination, scope, patchedBy] : pairs_) {
    visitor.Copy(*source, *destination, scope);
    if (destination->isBehaviour_) {
      static_cast<Behaviour*>(destination)->enabled_ = static_cast<const Behaviour*>(source)->enabled_;
    }
    if (patchedBy) {
      auto* bytes = reinterpret_cast<unsigned char*>(destination);
      for (std::size_t i = 0; i < patchedBy->patchCount; ++i) {
        const FieldPatch& patch = patchedBy->patches[i];
        std::memcpy(bytes + patch.offset, patch.bytes, patch.size);
      }
    }
    destination->OnAfterDeserialize();
  }
  pairs_.clear();
}

namespace {
std::size_t SlotOf(const Object* source, std::uint32_t scope, std::size_t mask) {
  // Fibonacci hashing of the address: blocks from one allocator differ in their middle bits.
  // The scope moves the whole word, so that one template object's copies spread out.
  auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source)) +
              (static_cast<std::uint64_t>(scope) << 40);
  return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

void SceneCloner::IndexRemap() {
  // Open addressing at most half full: building it is one pass, where sorting a level's tens
  // of thousands of entries took a good share of the copy.
  std::size_t size = 16;
  while (size < 2 * remap_.size()) size *= 2;
  mask_ = size - 1;
  index_.assign(size, {nullptr, 0, nullptr});
  for (const auto& entry : remap_) {
    std::size_t slot = SlotOf(entry.source, entry.scope, mask_);
    while (index_[slot].source) slot = (slot + 1) & mask_;
    index_[slot] = entry;
  }
}

Object* SceneCloner::Remapped(const Object* source, std::uint32_t scope) const {
  if (index_.empty() || !source) return nullptr;
  for (;;) {
    for (std::size_t slot = SlotOf(source, scope, mask_);; slot = (slot + 1) & mask_) {
      const auto& entry = index_[slot];
      if (entry.source == source && entry.scope == scope) return entry.copy;
      if (!entry.source) break;
    }
    if (scope == 0) return nullptr;
    scope = scopeParents_[scope];
  }
}

}  // namespace engine
