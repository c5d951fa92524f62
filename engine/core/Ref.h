#pragma once

#include <cassert>
#include <memory>

#include "engine/core/Object.h"

namespace engine {

// A weak reference to any object. It reads false once the target is destroyed, so a pointer
// into a destroyed object is never followed.
class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(const Object* object) { SetObject(object); }

  Object* GetObject() const {
    if (!slot_) return nullptr;
    const SlotCell& cell = slots::Cell(slot_);
    if (cell.generation != generation_) return nullptr;
    // An object's address is even; an odd target is a loader's number, and 0 no target.
    if (!(cell.target & 1)) return reinterpret_cast<Object*>(cell.target);
    return ReadDeferred(cell);
  }
  explicit operator bool() const { return GetObject() != nullptr; }
  void Reset() {
    slot_ = 0;
    generation_ = 0;
  }
  void SetObject(const Object* object) {
    if (!object) {
      Reset();
      return;
    }
    slot_ = object->Slot();
    generation_ = slots::Cell(slot_).generation;
  }
  // A reference to what `deferred` loads when the reference is first read.
  void SetDeferred(std::unique_ptr<DeferredTarget> deferred);
  // True when the reference was set and its target has died since (a "missing" reference), or
  // could not be loaded.
  bool IsMissing() const { return slot_ && !GetObject(); }
  // Set to an asset that has not been loaded yet.
  bool IsDeferred() const;

 private:
  Object* ReadDeferred(const SlotCell& cell) const;

  // The target's cell (0: none) and the cell's generation when the reference was set.
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : RefBase(object) {}
  Ref(T& object) : RefBase(&object) {}

  T* get() const { return static_cast<T*>(GetObject()); }
  T* operator->() const {
    T* target = get();
    assert(target && "dereferencing a missing reference");
    return target;
  }
  T& operator*() const { return *operator->(); }

  Ref& operator=(T* object) {
    SetObject(object);
    return *this;
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
};

}  // namespace engine
