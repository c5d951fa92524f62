#pragma once

#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

class GameObject;
class Component;

// What a reference field may point at, and how a candidate object becomes one. Reading a
// reference from data yields a game object, a component or an asset; the field's type decides
// what it keeps (a game object given for a component field means its first such component).
struct RefTarget {
  const char* typeName;
  Object* (*convert)(Object* candidate);
};

namespace detail {
Object* GameObjectOf(Object* candidate);
// The game object a candidate stands for: itself, a component's object or a prefab's root.
GameObject* OwnerObjectOf(Object* candidate);
Component* FirstComponentWhere(GameObject* object, bool (*matches)(Component*));

template <class T>
Object* ConvertTo(Object* candidate) {
  if (!candidate) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) {
    return GameObjectOf(candidate);
  } else if constexpr (std::is_base_of_v<Component, T>) {
    if (auto* direct = dynamic_cast<T*>(candidate)) return direct;
    GameObject* owner = OwnerObjectOf(candidate);
    if (!owner) return nullptr;
    return FirstComponentWhere(owner,
                               [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
  } else {
    return dynamic_cast<T*>(candidate);
  }
}

std::string TypeNameFor(const char* mangled);
template <class T>
const char* RefTypeName() {
  static const std::string name = TypeNameFor(typeid(T).name());
  return name.c_str();
}
}  // namespace detail

template <class T>
const RefTarget& RefTargetFor() {
  static const RefTarget target{detail::RefTypeName<T>(), &detail::ConvertTo<T>};
  return target;
}

// Plain records nested in components or settings (a colour preset, a pool entry) declare their
// fields with a non-virtual VisitFields of their own.
template <class R>
concept FieldRecord = !std::is_base_of_v<Object, R> && requires(R& r, FieldVisitor& v) {
  r.VisitFields(v);
};

// Enumerations are stored by name; a game enum provides `EnumNames(E)` (found by argument
// lookup) returning its names in value order, starting at 0.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { EnumNames(e) };
};

// One interface for every field-wise operation: reading JSON, writing JSON, copying a
// template's fields into its instance. Components list their fields once, in VisitFields.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void Field(std::string_view name, bool& value) = 0;
  virtual void Field(std::string_view name, int& value) = 0;
  virtual void Field(std::string_view name, float& value) = 0;
  virtual void Field(std::string_view name, std::string& value) = 0;
  virtual void Field(std::string_view name, Vector2& value) = 0;
  virtual void Field(std::string_view name, Vector3& value) = 0;
  virtual void Field(std::string_view name, Vector4& value) = 0;
  virtual void Field(std::string_view name, Quaternion& value) = 0;
  virtual void Field(std::string_view name, Color& value) = 0;

  // A number that sizes an array or turns into a count: data outside [min, max] is clamped
  // into it and reported when read. Writing and copying see a plain field.
  virtual void Field(std::string_view name, int& value, int /*min*/, int /*max*/) {
    Field(name, value);
  }
  virtual void Field(std::string_view name, float& value, float /*min*/, float /*max*/) {
    Field(name, value);
  }

  template <NamedEnum E>
  void Field(std::string_view name, E& value) {
    static_assert(sizeof(E) == sizeof(int), "serialised enums are int-sized");
    static constexpr auto names = EnumNames(E{});
    std::string_view table[names.size()];
    for (std::size_t i = 0; i < names.size(); ++i) table[i] = names[i];
    EnumField(name, reinterpret_cast<int&>(value), std::span<const std::string_view>(table));
  }

  template <class T>
  void Field(std::string_view name, Ref<T>& ref) {
    RefField(name, ref, RefTargetFor<T>());
  }

  template <FieldRecord R>
  void Field(std::string_view name, R& record) {
    if (!BeginRecord(name)) return;
    record.VisitFields(*this);
    EndRecord();
  }

  template <class T>
  void Field(std::string_view name, std::vector<T>& list) {
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> cannot be visited; use int");
    const auto* source = static_cast<const std::vector<T>*>(SourceOf(&list));
    std::size_t size = source ? source->size() : list.size();
    if (source) SourceListSize(list.size(), size);
    if (!BeginList(name, size)) return;
    list.resize(size);
    if (source && size > 0) PushSource(list.data(), source->data());
    for (std::size_t i = 0; i < size; ++i) {
      BeginElement(i);
      Field(std::string_view{}, list[i]);
      EndElement();
    }
    if (source && size > 0) PopSource();
    EndList();
  }

 protected:
  virtual void EnumField(std::string_view name, int& value,
                         std::span<const std::string_view> names) = 0;
  virtual void RefField(std::string_view name, RefBase& ref, const RefTarget& target) = 0;
  // Reading sets `size` from the data; copying has set it from the source already.
  virtual bool BeginList(std::string_view name, std::size_t& size) = 0;
  virtual void EndList() {}
  virtual void BeginElement(std::size_t) {}
  virtual void EndElement() {}
  virtual bool BeginRecord(std::string_view name) = 0;
  virtual void EndRecord() {}

  // Copying walks the destination's fields and finds each source field at the same offset
  // (both objects have the same dynamic type); list elements move that base to their arrays.
  virtual const void* SourceOf(const void*) { return nullptr; }
  // With a source: the sizes of the list visited and of its source, before BeginList.
  virtual void SourceListSize(std::size_t /*own*/, std::size_t /*source*/) {}
  virtual void PushSource(const void*, const void*) {}
  virtual void PopSource() {}
};

}  // namespace engine
