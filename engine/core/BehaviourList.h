#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Behaviour;

// The behaviours one frame callback runs over (Update, LateUpdate or FixedUpdate), in the
// order they were created. Members join and leave while the list is being run: one that joins
// after the running member is called in the same run, one that joins before it waits for the
// next run, and one that leaves is never called again, as if the loop asked every behaviour in
// creation order whether it is due.
class BehaviourList {
 public:
  void Add(Behaviour& behaviour);
  void Remove(Behaviour& behaviour);
  bool Contains(const Behaviour& behaviour) const;
  std::size_t size() const { return members_.size(); }
  void Clear() { members_.clear(); }
  bool running() const { return running_; }
  // Takes out every member `leaves` holds for, in one pass; not while the list is being run.
  template <class Pred>
  void RemoveWhere(const Pred& leaves) {
    std::erase_if(members_, [&](Behaviour* b) { return leaves(*b); });
  }
  void Reserve(std::size_t count) { members_.reserve(count); }

  template <class Call>
  void Run(const Call& call) {
    running_ = true;
    for (cursor_ = 0; cursor_ < static_cast<std::ptrdiff_t>(members_.size()); ++cursor_) {
      call(*members_[static_cast<std::size_t>(cursor_)]);
    }
    running_ = false;
  }

 private:
  // Where a behaviour of this creation number is or would go.
  std::size_t Place(std::uint64_t serial) const;

  std::vector<Behaviour*> members_;
  std::ptrdiff_t cursor_ = 0;
  bool running_ = false;
};

}  // namespace engine
