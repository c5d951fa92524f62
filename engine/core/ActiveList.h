#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace engine {

// The enabled, active components of one type in a world, for the systems that go over all of
// them (cameras, and renderers for drawing). A type's components join in OnEnable and leave in
// OnDisable; the order is the order they joined in.
class ActiveListBase {
 public:
  virtual ~ActiveListBase() = default;

  // A small number per type, for the world's table of lists.
  // Atomic: the games of a `--jobs` run may meet a type for the first time together.
  static std::size_t NextTypeIndex() {
    static std::atomic<std::size_t> next = 0;
    return next.fetch_add(1, std::memory_order_relaxed);
  }
};

template <class T>
class ActiveList final : public ActiveListBase {
 public:
  static std::size_t TypeIndex() {
    static const std::size_t index = NextTypeIndex();
    return index;
  }

  void Add(T& member) {
    if (std::find(members_.begin(), members_.end(), &member) == members_.end()) {
      members_.push_back(&member);
    }
  }
  void Remove(T& member) { std::erase(members_, &member); }
  const std::vector<T*>& members() const { return members_; }

 private:
  std::vector<T*> members_;
};

}  // namespace engine
