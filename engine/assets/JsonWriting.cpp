/*
 * Turns live objects into ordered JSON. Writing a template first walks the hierarchy to give each
 * object a path, then walks it again to write headers, components and children, so a reference can
 * name an object that is written later. Fields go through one visitor, which adds each value to
 * the innermost open list or record. It writes a non-null reference as a local path when it has
 * one, else as an asset path, else as null with a warning.
 */
#include "engine/assets/JsonWriting.h"

#include <charconv>
#include <unordered_map>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Log.h"

namespace engine {

// Widening the float directly would show its rounding error: 0.1f becomes 0.10000000149011612.
// Writing the shortest float text, "0.1", and reading that as a double gives the double that
// prints as 0.1.
Json FloatToJson(float value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  double shortest = 0;
  std::from_chars(text, result.ptr, shortest);
  return Json(shortest);
}

namespace {

Json Floats(std::initializer_list<float> values) {
  Json array = Json::array();
  for (float v : values) array.push_back(FloatToJson(v));
  return array;
}

// Keeps a stack of the open JSON containers, with the caller's object at the bottom. Begin and End
// calls must pair up, as each End pops one level.
class JsonFieldWriter final : public FieldVisitor {
 public:
  JsonFieldWriter(Json& out, const AssetDatabase& assets,
                  const std::unordered_map<const Object*, std::string>* localPaths)
      : assets_(assets), localPaths_(localPaths) {
    stack_.push_back(&out);
  }

  void Field(std::string_view name, bool& v) override { Put(name, Json(v)); }
  void Field(std::string_view name, int& v) override { Put(name, Json(v)); }
  void Field(std::string_view name, float& v) override { Put(name, FloatToJson(v)); }
  void Field(std::string_view name, std::string& v) override { Put(name, Json(v)); }
  void Field(std::string_view name, Vector2& v) override { Put(name, Floats({v.x, v.y})); }
  void Field(std::string_view name, Vector3& v) override { Put(name, Floats({v.x, v.y, v.z})); }
  void Field(std::string_view name, Vector4& v) override {
    Put(name, Floats({v.x, v.y, v.z, v.w}));
  }
  void Field(std::string_view name, Quaternion& v) override {
    Vector3 e = v.EulerAngles();
    Put(name, Floats({e.x, e.y, e.z}));
  }
  void Field(std::string_view name, Color& v) override { Put(name, Floats({v.r, v.g, v.b, v.a})); }
  using FieldVisitor::Field;

 protected:
  void EnumField(std::string_view name, int& v, std::span<const std::string_view> names) override {
    // A value outside the name table keeps its number: with three names, 2 is written as the third
    // name and 3 as the number 3.
    if (v >= 0 && v < static_cast<int>(names.size())) {
      Put(name, Json(std::string(names[static_cast<std::size_t>(v)])));
    } else {
      Put(name, Json(v));
    }
  }
  void RefField(std::string_view name, RefBase& ref, const RefTarget&) override {
    Object* target = ref.GetObject();
    if (!target) {
      Put(name, Json(nullptr));
      return;
    }
    if (localPaths_) {
      // Local paths are kept for game objects only, so a component is looked up by its owner: a
      // component on Child/Grandchild gives {"ref": "Child/Grandchild"}, the same as the object
      // itself.
      const Object* owner = target;
      if (auto* component = dynamic_cast<const Component*>(target)) owner = &component->gameObject();
      if (auto found = localPaths_->find(owner); found != localPaths_->end()) {
        Put(name, Json{{"ref", found->second}});
        return;
      }
    }
    std::string path = assets_.PathOf(target);
    if (path.empty()) {
      Log::Warning("field " + std::string(name) + " points at " + target->name() +
                   ", which is neither an asset nor inside the saved hierarchy; saved as null");
      Put(name, Json(nullptr));
      return;
    }
    Put(name, Json(path));
  }
  bool BeginList(std::string_view name, std::size_t&) override {
    Put(name, Json::array());
    stack_.push_back(last_);
    return true;
  }
  void EndList() override { stack_.pop_back(); }
  bool BeginRecord(std::string_view name) override {
    Put(name, Json::object());
    stack_.push_back(last_);
    return true;
  }
  void EndRecord() override { stack_.pop_back(); }

 private:
  // Array items drop the name; object members are stored by name, replacing an earlier value of
  // that name. Adding to a container may move its elements, but the pointers on the stack stay
  // good because only the innermost container grows while others are open. last_ is where
  // BeginList and BeginRecord find the container they have just put.
  void Put(std::string_view name, Json value) {
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(value));
      last_ = &top.back();
    } else {
      Json& slot = top[std::string(name)];
      slot = std::move(value);
      last_ = &slot;
    }
  }

  const AssetDatabase& assets_;
  const std::unordered_map<const Object*, std::string>* localPaths_;
  std::vector<Json*> stack_;
  Json* last_ = nullptr;
};

Json ComponentJson(const Component& component, const AssetDatabase& assets,
                   const std::unordered_map<const Object*, std::string>* localPaths) {
  Json out = Json::object();
  out["type"] = TypeRegistry::Global().NameOf(component);
  if (auto* behaviour = dynamic_cast<const Behaviour*>(&component); behaviour && !behaviour->enabled())
    out["enabled"] = false;
  JsonFieldWriter writer(out, assets, localPaths);
  // The cast is needed because VisitFields is not const; the writer's overrides only read the
  // references they are given.
  const_cast<Component&>(component).VisitFields(writer);
  return out;
}

// Values equal to the defaults are left out: tag Untagged, layer 0, active, zero position,
// identity rotation and unit scale. An absent key stands for the default.
Json ObjectJson(const GameObject& object, const AssetDatabase& assets,
                const std::unordered_map<const Object*, std::string>& localPaths) {
  Json out = Json::object();
  out["name"] = object.name();
  if (object.tag != "Untagged") out["tag"] = object.tag.str();
  if (object.layer != 0) {
    std::string_view layerName = Layers::LayerToName(object.layer);
    out["layer"] = layerName.empty() ? Json(object.layer) : Json(std::string(layerName));
  }
  if (!object.activeSelf()) out["active"] = false;
  const Transform& t = object.transform();
  Vector3 p = t.localPosition();
  Vector3 e = t.localEulerAngles();
  Vector3 s = t.localScale();
  if (!(p == Vector3::zero())) out["position"] = Floats({p.x, p.y, p.z});
  if (!(t.localRotation() == Quaternion::identity())) out["rotation"] = Floats({e.x, e.y, e.z});
  if (!(s == Vector3::one())) out["scale"] = Floats({s.x, s.y, s.z});
  Json components = Json::array();
  for (const auto& component : object.components()) {
    // The transform is already written as position, rotation and scale above.
    if (component.get() == &t) continue;
    components.push_back(ComponentJson(*component, assets, &localPaths));
  }
  if (!components.empty()) out["components"] = std::move(components);
  if (t.childCount() > 0) {
    Json children = Json::array();
    for (Transform* child : t.children()) {
      children.push_back(ObjectJson(child->gameObject(), assets, localPaths));
    }
    out["children"] = std::move(children);
  }
  return out;
}

// The empty root path gets no slash, or the paths below it would begin with one.
void CollectPaths(const Transform& t, const std::string& path,
                  std::unordered_map<const Object*, std::string>& paths) {
  paths.emplace(&t.gameObject(), path);
  for (Transform* child : t.children()) {
    const std::string& name = child->gameObject().name();
    CollectPaths(*child, path.empty() ? name : path + "/" + name, paths);
  }
}

}  // namespace

Json WritePrefab(const GameObject& root, const AssetDatabase& assets) {
  std::unordered_map<const Object*, std::string> paths;
  CollectPaths(root.transform(), "", paths);
  Json out = Json::object();
  out["type"] = "Prefab";
  out["root"] = ObjectJson(root, assets, paths);
  return out;
}

ObjectPaths PathsInHierarchy(const GameObject& root) {
  ObjectPaths paths;
  CollectPaths(root.transform(), "", paths);
  return paths;
}

Json WriteComponent(const Component& component, const AssetDatabase& assets,
                    const ObjectPaths& localPaths) {
  return ComponentJson(component, assets, &localPaths);
}

Json WriteFields(const Object& object, const AssetDatabase& assets) {
  Json out = Json::object();
  out["type"] = TypeRegistry::Global().NameOf(object);
  // With no local paths, a non-null reference becomes an asset path or, failing that, null with a
  // warning.
  JsonFieldWriter writer(out, assets, nullptr);
  const_cast<Object&>(object).VisitFields(writer);
  return out;
}

}  // namespace engine
