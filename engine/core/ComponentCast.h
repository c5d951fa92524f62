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
template <class T>
T* ComponentCast(Component* component) {
  static_assert(std::is_base_of_v<Component, T>);
  if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
    return component;
  } else {
    if (!component) return nullptr;
    struct Entry {
      const std::type_info* type = nullptr;
      bool isT = false;
    };
    // Room for every kind of component one type is asked of; the addresses of type_info
    // objects lie close together, so they are mixed before taking the slot.
    constexpr unsigned SLOT_BITS = 6;
    thread_local Entry table[std::size_t{1} << SLOT_BITS];
    const std::type_info* type = &typeid(*component);
    const std::uint64_t mixed =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type)) * 0x9E3779B97F4A7C15ull;
    // Two ways per slot: two kinds that land on one slot (where the linker put their type_info)
    // and are asked of in turn would otherwise push each other out at every ask.
    Entry* pair = &table[(mixed >> (64 - SLOT_BITS)) & ~std::uint64_t{1}];
    if (pair[0].type != type) {
      if (pair[1].type == type) return pair[1].isT ? static_cast<T*>(component) : nullptr;
      pair[1] = pair[0];
      pair[0].type = type;
      pair[0].isT = dynamic_cast<T*>(component) != nullptr;
    }
    return pair[0].isT ? static_cast<T*>(component) : nullptr;
  }
}

template <class T>
const T* ComponentCast(const Component* component) {
  return ComponentCast<const T>(const_cast<Component*>(component));
}

}  // namespace engine
