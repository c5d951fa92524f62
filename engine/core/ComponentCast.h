#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Component.h"

namespace engine {

// dynamic_cast<T*> for components, without its cost on a miss. Looking components up by type
// (GetComponent, GetComponentsInChildren) mostly asks objects for types they do not have, and
// with our toolchain each failed dynamic_cast compares type names as strings. Whether the cast
// succeeds depends only on the component's most-derived type, so the answer is remembered per
// target type in a small table keyed by that type: a repeated question costs a typeid and a
// table read. A success is then a static_cast (Component is a plain base of every component
// type, so the static downcast finds the same object the dynamic one would).
namespace component_cast_detail {

struct Entry {
  const std::type_info* type = nullptr;
  bool isT = false;
};

// Room for every kind of component one type is asked of; the addresses of type_info objects
// lie close together, so they are mixed before taking the slot. A kind has two slots, its own
// and its neighbour: with one each, two kinds that a UI hierarchy holds side by side and that
// mix to the same slot pushed each other out on every question, and a hit test paid a
// dynamic_cast per object.
constexpr unsigned SLOT_BITS = 6;

template <class T>
Entry* Table() {
  thread_local Entry table[std::size_t{1} << SLOT_BITS];
  return table;
}

inline std::size_t SlotOf(const std::type_info* type) {
  const std::uint64_t mixed =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type)) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(mixed >> (64 - SLOT_BITS));
}

// Not in the kind's own slot: the neighbour, else the answer is worked out. Kept out of line so
// that the usual case, the own slot, stays small enough to inline everywhere.
template <class T>
[[gnu::noinline]] bool IsTSlow(Component* component, const std::type_info* type) {
  Entry* table = Table<T>();
  const std::size_t slot = SlotOf(type);
  Entry& first = table[slot];
  Entry& second = table[slot ^ 1];
  if (second.type == type) return second.isT;
  // The newest answer takes the kind's own slot; the one it displaces moves next door.
  second = first;
  first.type = type;
  first.isT = dynamic_cast<T*>(component) != nullptr;
  return first.isT;
}

}  // namespace component_cast_detail

template <class T>
T* ComponentCast(Component* component) {
  static_assert(std::is_base_of_v<Component, T>);
  if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
    return component;
  } else {
    if (!component) return nullptr;
    const std::type_info* type = &typeid(*component);
    const component_cast_detail::Entry& own =
        component_cast_detail::Table<T>()[component_cast_detail::SlotOf(type)];
    const bool isT =
        own.type == type ? own.isT : component_cast_detail::IsTSlow<T>(component, type);
    return isT ? static_cast<T*>(component) : nullptr;
  }
}

template <class T>
const T* ComponentCast(const Component* component) {
  return ComponentCast<const T>(const_cast<Component*>(component));
}

}  // namespace engine
