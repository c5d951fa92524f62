#pragma once

#include <cstddef>

namespace engine::object_memory {

// Blocks for objects and components, carved from 64 KiB chunks of one block size each, per
// thread. A level makes and destroys its objects by the ten thousand; from chunks, making one
// is a pop from a free list and destroying one a push, where the general heap spends hundreds
// of instructions on each. A chunk goes back to the heap as soon as its last block is free, so
// what a level held is given back when it is unloaded.
//
// An object is destroyed on the thread that made it (a game and its assets live on one
// thread). Sanitizer builds use the general heap, so that it keeps watching every block.
void* Allocate(std::size_t size);
void Release(void* block, std::size_t size) noexcept;

// For the small lists every object holds (its components, a transform's children), which come
// and go with the object.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { Release(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace engine::object_memory
