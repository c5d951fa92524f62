#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>

namespace engine::audio {

// A bounded single-producer single-consumer queue of trivially copyable items: one thread
// pushes, one thread pops, neither waits, locks or allocates. Capacity is a power of two.
template <typename T, std::size_t Capacity>
class SpscQueue {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0,
                "capacity must be a power of two");

 public:
  static constexpr std::size_t kCapacity = Capacity;

  // Producer side. False when the queue is full: the item is not queued.
  bool TryPush(const T& item) {
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - headSeen_ == Capacity) {
      headSeen_ = head_.load(std::memory_order_acquire);
      if (tail - headSeen_ == Capacity) return false;
    }
    items_[tail & (Capacity - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer side. False when the queue is empty.
  bool TryPop(T& item) {
    std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tailSeen_) {
      tailSeen_ = tail_.load(std::memory_order_acquire);
      if (head == tailSeen_) return false;
    }
    item = items_[head & (Capacity - 1)];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  // Either side; a snapshot that may be stale by the time it is read.
  std::size_t ApproximateSize() const {
    return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
  }

 private:
  static constexpr std::size_t kLine = 64;

  alignas(kLine) std::atomic<std::size_t> head_{0};  // written by the consumer
  std::size_t tailSeen_ = 0;                         // the consumer's copy of tail_
  alignas(kLine) std::atomic<std::size_t> tail_{0};  // written by the producer
  std::size_t headSeen_ = 0;                         // the producer's copy of head_
  alignas(kLine) std::array<T, Capacity> items_{};
};

}  // namespace engine::audio
