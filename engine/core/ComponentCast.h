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
namespace detail {
struct CastEntry {
  const std::type_info* type = nullptr;
  bool isT = false;
};

// The slow way of ComponentCast, out of line so that the usual answer stays small enough to
// inline: the pair's second way, else a dynamic_cast remembered in the first (the first moves
// to the second). Two ways: two kinds that land on one slot (where the linker put their
// type_info) and are asked of in turn would otherwise push each other out at every ask.
template <class T>
[[gnu::noinline]] bool ComponentCastMiss(Component* component, const std::type_info* type,
                                         CastEntry* pair) {
  if (pair[1].type == type) return pair[1].isT;
  pair[1] = pair[0];
  pair[0].type = type;
  pair[0].isT = dynamic_cast<T*>(component) != nullptr;
  return pair[0].isT;
}
}  // namespace detail

template <class T>
T* ComponentCast(Component* component) {
  static_assert(std::is_base_of_v<Component, T>);
  if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
    return component;
  } else {
    if (!component) return nullptr;
    // Room for every kind of component one type is asked of, in pairs of slots; the addresses
    // of type_info objects lie close together, so they are mixed before taking the pair.
    constexpr unsigned SLOT_BITS = 6;
    thread_local detail::CastEntry table[std::size_t{1} << SLOT_BITS];
    const std::type_info* type = &typeid(*component);
    const std::uint64_t mixed =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type)) * 0x9E3779B97F4A7C15ull;
    detail::CastEntry* pair = &table[(mixed >> (64 - SLOT_BITS)) & ~std::uint64_t{1}];
    const bool isT =
        pair[0].type == type ? pair[0].isT : detail::ComponentCastMiss<T>(component, type, pair);
    return isT ? static_cast<T*>(component) : nullptr;
  }
}

template <class T>
const T* ComponentCast(const Component* component) {
  return ComponentCast<const T>(const_cast<Component*>(component));
}

}  // namespace engine
