#include "engine/core/SceneCloner.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

class CopyVisitor final : public FieldVisitor {
 public:
  CopyVisitor(const Object& source, Object& destination,
              const std::unordered_map<const Object*, Object*>& remap)
      : remap_(remap) {
    bases_.push_back({reinterpret_cast<const char*>(&destination),
                      reinterpret_cast<const char*>(&source)});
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
      if (auto mapped = remap_.find(target); mapped != remap_.end()) ref.SetObject(mapped->second);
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

  const std::unordered_map<const Object*, Object*>& remap_;
  std::vector<Base> bases_;
};

}  // namespace

GameObject* SceneCloner::CloneHierarchy(const GameObject& source, Transform* parent,
                                        std::vector<std::unique_ptr<GameObject>>& owner) {
  auto made = std::make_unique<GameObject>(source.name(), world_);
  GameObject* copy = made.get();
  copy->tag = source.tag;
  copy->layer = source.layer;
  copy->activeSelf_ = source.activeSelf_;
  Transform& from = source.transform();
  Transform& to = copy->transform();
  to.localPosition_ = from.localPosition_;
  to.localRotation_ = from.localRotation_;
  to.localScale_ = from.localScale_;
  remap_[&source] = copy;
  remap_[&from] = &to;

  for (const auto& component : source.components_) {
    if (component.get() == &from || component->destroyPending_) continue;
    std::unique_ptr<Object> fresh = TypeRegistry::Global().Create(typeid(*component));
    auto* freshComponent = dynamic_cast<Component*>(fresh.get());
    if (!freshComponent) {
      Log::Error("cannot copy a component of unregistered type " +
                 TypeRegistry::DemangledName(typeid(*component).name()) + " on " + source.name());
      continue;
    }
    fresh.release();
    freshComponent->gameObject_ = copy;
    remap_[component.get()] = freshComponent;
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

void SceneCloner::CopyFields() {
  for (auto [source, destination] : pairs_) {
    CopyFields(*source, *destination, remap_);
    if (auto* behaviour = dynamic_cast<Behaviour*>(destination)) {
      behaviour->enabled_ = static_cast<const Behaviour*>(source)->enabled_;
    }
    destination->OnAfterDeserialize();
  }
  pairs_.clear();
}

void SceneCloner::CopyFields(const Object& source, Object& destination,
                             const std::unordered_map<const Object*, Object*>& remap) {
  CopyVisitor visitor(source, destination, remap);
  destination.VisitFields(visitor);
}

Object* SceneCloner::Remapped(const Object* source) const {
  auto found = remap_.find(source);
  return found == remap_.end() ? nullptr : found->second;
}

}  // namespace engine
