/*
 * Stands in for the C library's allocation functions across the whole process: each one forwards
 * to glibc's own entry point and updates two counters, which Heap reads. Callers take Heap before
 * and after some work and use the difference. In an address sanitizer build none of this is
 * defined and the counts stay zero.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)

namespace bench {
bool HeapCounting() {
  return false;
}
HeapCounts Heap() {
  return {};
}
}  // namespace bench

#else

extern "C" {
// The replacements must call these names; calling malloc from within malloc would never end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

// Initialised at compile time, so allocations made before main are counted properly. Relaxed order
// is enough because no other data depends on the counters.
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::int64_t> liveBytes{0};

// Counts the usable size, not the requested one, because that is what can be read again on
// release: a 20-byte request given 24 bytes adds 24 and later takes off 24. A failed allocation
// counts for nothing.
void* Counted(void* block) {
  if (block) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)),
                        std::memory_order_relaxed);
  }
  return block;
}

void Released(void* block) {
  if (block) {
    liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)),
                        std::memory_order_relaxed);
  }
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  return Counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  return Counted(__libc_calloc(count, size));
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return Counted(__libc_memalign(alignment, size));
}
void* valloc(std::size_t size) noexcept {
  return Counted(__libc_valloc(size));
}
void* pvalloc(std::size_t size) noexcept {
  return Counted(__libc_pvalloc(size));
}

// Reports failure by its return value and then leaves the out pointer untouched. An alignment of
// 24 is refused: it is a multiple of 8, but 24 & 23 is 16.
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  // The checks glibc's own makes: a power of two, and a multiple of a pointer's size.
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0) {
    return EINVAL;
  }
  void* block = Counted(__libc_memalign(alignment, size));
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}

void* realloc(void* block, std::size_t size) noexcept {
  // Read first, since the old block may be gone after the call.
  const std::int64_t before = block ? static_cast<std::int64_t>(malloc_usable_size(block)) : 0;
  void* moved = __libc_realloc(block, size);
  // Counts as one allocation even if the block stays in place, and adds only the change in size:
  // 24 to 40 bytes adds 16. A failed resize keeps the old block, so nothing changes.
  if (moved) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(moved)) - before,
                        std::memory_order_relaxed);
  } else if (block && size == 0) {
    liveBytes.fetch_sub(before, std::memory_order_relaxed);  // glibc frees the block
  }
  return moved;
}

void free(void* block) noexcept {
  // The size must be read while the block is still allocated.
  Released(block);
  __libc_free(block);
}

}  // extern "C"

namespace bench {
bool HeapCounting() {
  return true;
}
HeapCounts Heap() {
  // Two separate loads, so another thread may allocate between them.
  return {allocations.load(std::memory_order_relaxed), liveBytes.load(std::memory_order_relaxed)};
}
}  // namespace bench

#endif
