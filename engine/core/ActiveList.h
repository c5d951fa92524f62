#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// A member's place in its ActiveList, kept in the member itself so that leaving the list costs
// no search (a level enables and disables its renderers by the ten thousand). A copied
// component starts outside every list, whatever its original was on.
class ActiveListSlot {
 public:
  ActiveListSlot() = default;
  ActiveListSlot(const ActiveListSlot&) {}
  ActiveListSlot& operator=(const ActiveListSlot&) { return *this; }
  bool listed() const { return index_ >= 0; }

 private:
  template <class T>
  friend class ActiveList;
  std::int32_t index_ = -1;
};

// The enabled, active components of one type in a world, for the systems that go over all of
// them (cameras, and renderers for drawing). A type's components join in OnEnable and leave in
// OnDisable. Joining and leaving take constant time: a member that leaves gives its place to
// the last one, so the order is not kept (nothing reads it as an order; Camera::main looks
// at tags and falls back to the hierarchy when several cameras bear the main tag).
//
// T gives the list its slot through a member `ActiveListSlot& activeListSlot()`.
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
  // Room made up front, so that the few members that come and go during play (pooled effects
  // enabled again) never make a short list grow in the middle of a frame.
  static constexpr std::size_t ROOM = 64;

  ActiveList() { members_.reserve(ROOM); }

  static std::size_t TypeIndex() {
    static const std::size_t index = NextTypeIndex();
    return index;
  }

  void Add(T& member) {
    ActiveListSlot& slot = member.activeListSlot();
    if (slot.listed()) {
      assert(static_cast<std::size_t>(slot.index_) < members_.size() &&
             members_[static_cast<std::size_t>(slot.index_)] == &member);
      return;
    }
    slot.index_ = static_cast<std::int32_t>(members_.size());
    members_.push_back(&member);
  }
  void Remove(T& member) {
    ActiveListSlot& slot = member.activeListSlot();
    if (!slot.listed()) return;
    const auto index = static_cast<std::size_t>(slot.index_);
    assert(index < members_.size() && members_[index] == &member);
    T* last = members_.back();
    members_[index] = last;
    last->activeListSlot().index_ = static_cast<std::int32_t>(index);
    members_.pop_back();
    slot.index_ = -1;
  }
  const std::vector<T*>& members() const { return members_; }

 private:
  std::vector<T*> members_;
};

}  // namespace engine
