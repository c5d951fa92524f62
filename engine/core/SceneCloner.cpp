#include "engine/core/SceneCloner.h"

#include <cstdint>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

class CopyVisitor final : public FieldVisitor {
 public:
  explicit CopyVisitor(const SceneCloner& cloner) : cloner_(cloner) { bases_.reserve(8); }

  // One visitor copies every component of a clone, one after the other.
  void Copy(const Object& source, Object& destination) {
    bases_.clear();
    bases_.push_back({reinterpret_cast<const char*>(&destination),
                      reinterpret_cast<const char*>(&source)});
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
    if (Object* target = source.GetObject()) {
      if (Object* mapped = cloner_.Remapped(target)) ref.SetObject(mapped);
    }
  }
  bool BeginList(std::string_view, std::size_t&) override { return true; }
  bool BeginRecord(std::string_view) override { return true; }

  const void* SourceOf(const void* destinationField) override {
    const Base& base = bases_.back();
    return base.source + (static_cast<const char*>(destinationField) - base.destination);
  }
  void PushSource(const void* destination, const void* source) override {
    bases_.push_back({static_cast<const char*>(destination), static_cast<const char*>(source)});
  }
  void PopSource() override { bases_.pop_back(); }

 private:
  struct Base {
    const char* destination;
    const char* source;
  };

  template <class V>
  void Copy(V& value) {
    value = *static_cast<const V*>(SourceOf(&value));
  }

  const SceneCloner& cloner_;
  std::vector<Base> bases_;
};

}  // namespace

GameObject* SceneCloner::CloneHierarchy(const GameObject& source, Transform* parent,
                                        std::vector<std::unique_ptr<GameObject>>& owner) {
  auto made = std::make_unique<GameObject>(source.name(), world_, source.components_.size());
  GameObject* copy = made.get();
  copy->tag = source.tag;
  copy->layer = source.layer;
  copy->activeSelf_ = source.activeSelf_;
  Transform& from = source.transform();
  Transform& to = copy->transform();
  to.localPosition_ = from.localPosition_;
  to.localRotation_ = from.localRotation_;
  to.localScale_ = from.localScale_;
  remap_.emplace_back(&source, copy);
  remap_.emplace_back(&from, &to);
  to.children_.reserve(from.children_.size());

  for (const auto& component : source.components_) {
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
    remap_.emplace_back(component.get(), freshComponent);
    pairs_.emplace_back(component.get(), freshComponent);
    copy->components_.emplace_back(freshComponent);
  }

  if (parent) {
    to.parent_ = parent;
    parent->children_.push_back(&to);
  }
  copy->activeInHierarchy_ = copy->activeSelf_ && (!parent || parent->gameObject().activeInHierarchy());
  owner.push_back(std::move(made));
  for (Transform* child : from.children_) CloneHierarchy(child->gameObject(), &to, owner);
  return copy;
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
  CopyVisitor visitor(*this);
  for (auto [source, destination] : pairs_) {
    visitor.Copy(*source, *destination);
    if (destination->isBehaviour_) {
      static_cast<Behaviour*>(destination)->enabled_ = static_cast<const Behaviour*>(source)->enabled_;
    }
    destination->OnAfterDeserialize();
  }
  pairs_.clear();
}

namespace {
std::size_t SlotOf(const Object* source, std::size_t mask) {
  // Fibonacci hashing of the address: blocks from one allocator differ in their middle bits.
  auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source));
  return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

void SceneCloner::IndexRemap() {
  // Open addressing at most half full: building it is one pass, where sorting a level's tens
  // of thousands of entries took a good share of the copy.
  std::size_t size = 16;
  while (size < 2 * remap_.size()) size *= 2;
  mask_ = size - 1;
  index_.assign(size, {nullptr, nullptr});
  for (const auto& entry : remap_) {
    std::size_t slot = SlotOf(entry.first, mask_);
    while (index_[slot].first) slot = (slot + 1) & mask_;
    index_[slot] = entry;
  }
}

Object* SceneCloner::Remapped(const Object* source) const {
  if (index_.empty() || !source) return nullptr;
  for (std::size_t slot = SlotOf(source, mask_);; slot = (slot + 1) & mask_) {
    const auto& entry = index_[slot];
    if (entry.first == source) return entry.second;
    if (!entry.first) return nullptr;
  }
}

}  // namespace engine
