#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// The code-side listeners of a UI control's event (a click, a new value). Listeners run in the
// order they were added.
//
// A listener may add or remove listeners, itself included, while the event runs: a removed
// listener is not called again, even later in the same Invoke, and one added during Invoke
// first hears the next Invoke. Removed entries are only erased once the outermost Invoke has
// returned, so a running std::function is never destroyed or moved under its own feet.
template <class... Args>
class UiEvent {
 public:
  UiEvent() = default;
  // Listeners capture the code that added them; a copied control starts without any.
  UiEvent(const UiEvent&) = delete;
  UiEvent& operator=(const UiEvent&) = delete;

  // The id is never 0 and never reused by this event.
  int AddListener(std::function<void(Args...)> listener) {
    const int id = nextId_++;
    if (!listener) return id;  // nothing to call; the id still removes "it"
    (invoking_ > 0 ? added_ : listeners_).push_back(Entry{id, std::move(listener)});
    return id;
  }

  void RemoveListener(int id) {
    if (id <= 0) return;
    for (Entry& entry : added_) {
      if (entry.id == id) {
        entry.id = 0;
        removedSome_ = true;
      }
    }
    for (Entry& entry : listeners_) {
      if (entry.id == id) {
        entry.id = 0;
        removedSome_ = true;
      }
    }
    Compact();
  }

  void RemoveAllListeners() {
    for (Entry& entry : added_) entry.id = 0;
    for (Entry& entry : listeners_) entry.id = 0;
    removedSome_ = removedSome_ || !added_.empty() || !listeners_.empty();
    Compact();
  }

  void Invoke(Args... args) {
    // Only the listeners present when this Invoke began: additions wait in added_.
    const std::size_t count = listeners_.size();
    if (count == 0) return;
    ++invoking_;
    // Restores the bookkeeping even when a listener throws.
    struct Done {
      UiEvent& event;
      ~Done() {
        --event.invoking_;
        event.Compact();
      }
    } done{*this};
    for (std::size_t i = 0; i < count; ++i) {
      // Entries never move while invoking_ > 0, so this reference stays valid.
      Entry& entry = listeners_[i];
      if (entry.id != 0) entry.listener(args...);
    }
  }

  std::size_t listenerCount() const {
    std::size_t live = 0;
    for (const Entry& entry : listeners_) live += entry.id != 0 ? 1 : 0;
    for (const Entry& entry : added_) live += entry.id != 0 ? 1 : 0;
    return live;
  }

 private:
  struct Entry {
    int id;  // 0 once removed
    std::function<void(Args...)> listener;
  };

  void Compact() {
    if (invoking_ > 0) return;
    if (removedSome_) {
      std::erase_if(listeners_, [](const Entry& e) { return e.id == 0; });
      std::erase_if(added_, [](const Entry& e) { return e.id == 0; });
      removedSome_ = false;
    }
    if (!added_.empty()) {
      for (Entry& entry : added_) listeners_.push_back(std::move(entry));
      added_.clear();
    }
  }

  std::vector<Entry> listeners_;
  std::vector<Entry> added_;  // added while an Invoke ran
  int nextId_ = 1;
  int invoking_ = 0;
  bool removedSome_ = false;
};

}  // namespace engine
