#include "engine/core/ObjectMemory.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define PIANOPATH_OBJECT_CHUNKS 0
#else
#define PIANOPATH_OBJECT_CHUNKS 1
#endif

namespace engine::object_memory {

#if PIANOPATH_OBJECT_CHUNKS

namespace {

constexpr std::size_t CHUNK_BYTES = std::size_t{64} << 10;
// Blocks are sized to the word, not to the 16 bytes malloc aligns to: a level holds its blocks
// by the ten thousand (a collider of 120 bytes, a list of three components), and rounding each up
// to 16 cost a key some 24 bytes. A type aligned to 16 has a size that is a multiple of 16, so
// its blocks, which follow the 64-byte chunk header back to back, stay aligned to 16.
constexpr std::size_t GRAIN = 8;
// Larger objects are rare (a few settings and systems) and go to the general heap.
constexpr std::size_t CLASSES = 128;  // block sizes GRAIN, 2 * GRAIN, ... 1 KiB

struct FreeBlock {
  FreeBlock* next;
};

struct Pool;

// At the start of its chunk; a block finds its chunk by rounding its address down.
struct alignas(64) Chunk {
  Pool* owner;
  FreeBlock* free;  // blocks given back
  char* fresh;      // the first block never handed out
  char* end;
  Chunk* prev;  // in the owner's list of chunks of this size that have room
  Chunk* next;
  std::uint32_t live;
  std::uint32_t sizeClass;
  bool listed;

  bool full() const { return !free && fresh + (sizeClass + 1) * GRAIN > end; }
};
static_assert(sizeof(Chunk) % 16 == 0, "the first block of a chunk is aligned to 16");

// Trivially destructible, so that it outlives the thread's other objects at the thread's end.
struct Pool {
  Chunk* withRoom[CLASSES];

  void List(Chunk& c) {
    c.prev = nullptr;
    c.next = withRoom[c.sizeClass];
    if (c.next) c.next->prev = &c;
    withRoom[c.sizeClass] = &c;
    c.listed = true;
  }
  void Unlist(Chunk& c) {
    if (c.prev) {
      c.prev->next = c.next;
    } else {
      withRoom[c.sizeClass] = c.next;
    }
    if (c.next) c.next->prev = c.prev;
    c.listed = false;
  }
};

thread_local Pool pool;

Chunk* NewChunk(std::size_t sizeClass) {
  void* memory = std::aligned_alloc(CHUNK_BYTES, CHUNK_BYTES);
  if (!memory) throw std::bad_alloc();
  auto* chunk = new (memory) Chunk{};
  chunk->owner = &pool;
  chunk->fresh = static_cast<char*>(memory) + sizeof(Chunk);
  chunk->end = static_cast<char*>(memory) + CHUNK_BYTES;
  chunk->sizeClass = static_cast<std::uint32_t>(sizeClass);
  pool.List(*chunk);
  return chunk;
}

}  // namespace

void* Allocate(std::size_t size) {
  const std::size_t sizeClass = (size + GRAIN - 1) / GRAIN - 1;
  if (size == 0 || sizeClass >= CLASSES) return ::operator new(size);
  Chunk* chunk = pool.withRoom[sizeClass];
  if (!chunk) chunk = NewChunk(sizeClass);
  void* block;
  if (chunk->free) {
    block = chunk->free;
    chunk->free = chunk->free->next;
  } else {
    block = chunk->fresh;
    chunk->fresh += (sizeClass + 1) * GRAIN;
  }
  ++chunk->live;
  if (chunk->full()) pool.Unlist(*chunk);
  return block;
}

void Release(void* block, std::size_t size) noexcept {
  if (!block) return;
  const std::size_t sizeClass = (size + GRAIN - 1) / GRAIN - 1;
  if (size == 0 || sizeClass >= CLASSES) {
    ::operator delete(block);
    return;
  }
  auto* chunk =
      reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) & ~(CHUNK_BYTES - 1));
  assert(chunk->owner == &pool && "an object is destroyed on the thread that made it");
  assert(chunk->sizeClass == sizeClass);
  if (--chunk->live == 0) {
    if (chunk->listed) pool.Unlist(*chunk);
    std::free(chunk);
    return;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = chunk->free;
  chunk->free = freed;
  if (!chunk->listed) pool.List(*chunk);
}

#else

void* Allocate(std::size_t size) {
  return ::operator new(size);
}
void Release(void* block, std::size_t) noexcept {
  ::operator delete(block);
}

#endif

}  // namespace engine::object_memory
