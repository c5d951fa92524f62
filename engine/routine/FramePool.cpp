#include "engine/routine/FramePool.h"

#include <new>

namespace engine {

namespace {

constexpr std::size_t CLASSES = FramePool::LARGEST / FramePool::GRANULE;

// A kept frame holds the link to the next kept frame of its class.
struct FreeFrame {
  FreeFrame* next;
};

// Per thread: its lists are handed back to the heap when the thread ends, and a frame freed
// after that (a routine outliving its thread's statics) goes straight back to the heap.
struct Lists {
  FreeFrame* heads[CLASSES] = {};
  std::size_t kept = 0;
  bool closed = false;

  ~Lists() {
    closed = true;
    for (FreeFrame*& head : heads) {
      while (head) {
        FreeFrame* frame = head;
        head = head->next;
        ::operator delete(frame);
      }
    }
    kept = 0;
  }
};

thread_local Lists lists;

// 1..CLASSES for a kept size, 0 for one the heap serves directly.
std::size_t ClassOf(std::size_t size) {
  if (size == 0 || size > FramePool::LARGEST) return 0;
  return (size + FramePool::GRANULE - 1) / FramePool::GRANULE;
}

}  // namespace

void* FramePool::Allocate(std::size_t size) {
  const std::size_t sizeClass = ClassOf(size);
  if (sizeClass == 0) return ::operator new(size);
  FreeFrame*& head = lists.heads[sizeClass - 1];
  if (head) {
    FreeFrame* frame = head;
    head = frame->next;
    --lists.kept;
    return frame;
  }
  return ::operator new(sizeClass * GRANULE);
}

void FramePool::Release(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  const std::size_t sizeClass = ClassOf(size);
  if (sizeClass == 0 || lists.closed) {
    ::operator delete(frame);
    return;
  }
  auto* kept = static_cast<FreeFrame*>(frame);
  kept->next = lists.heads[sizeClass - 1];
  lists.heads[sizeClass - 1] = kept;
  ++lists.kept;
}

std::size_t FramePool::KeptCount() {
  return lists.kept;
}

}  // namespace engine
