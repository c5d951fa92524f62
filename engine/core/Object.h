#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace engine {

class Object;
class FieldVisitor;

struct DeferredTarget;

// The shared cell a weak reference reads through. The object clears it when it dies, so every
// Ref<T> pointing at it reads false from then on. A reference read from data to an asset that
// is not loaded yet holds a cell of its own with the way to load it (see AssetDatabase).
struct ObjectSlot {
  Object* object = nullptr;
  std::unique_ptr<DeferredTarget> deferred;
  // The object (while it lives) and every reference holding the cell; counted like a
  // shared_ptr's owners, but in the cell itself, since every scene object has one.
  std::atomic<std::uint32_t> holders{0};
  ~ObjectSlot();
};

// One hold on a cell: the cell is freed with its last holder.
class SlotHandle {
 public:
  SlotHandle() = default;
  // A new cell, held by this handle.
  static SlotHandle Make() { return SlotHandle(new ObjectSlot); }
  SlotHandle(const SlotHandle& other) : SlotHandle(other.slot_) {}
  SlotHandle(SlotHandle&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
  SlotHandle& operator=(SlotHandle other) noexcept {
    std::swap(slot_, other.slot_);
    return *this;
  }
  ~SlotHandle() { reset(); }

  ObjectSlot* get() const { return slot_; }
  ObjectSlot* operator->() const { return slot_; }
  explicit operator bool() const { return slot_ != nullptr; }
  void reset() {
    if (slot_ && slot_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete slot_;
    slot_ = nullptr;
  }

 private:
  explicit SlotHandle(ObjectSlot* slot) : slot_(slot) {
    if (slot_) slot_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  ObjectSlot* slot_ = nullptr;
};

// What a deferred reference loads on its first read, and what it found.
struct DeferredTarget {
  virtual ~DeferredTarget() = default;
  // The target, or null when it cannot be had; called once.
  virtual Object* Load() = 0;
  bool tried = false;
  SlotHandle found;  // the loaded target's own cell
};

// Base of everything that can be referenced: game objects, components and assets.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique among the objects made on its thread (a game and its assets live on one thread);
  // never reused.
  int GetInstanceID() const { return instanceId_; }

  // Components have no name of their own (theirs reads empty, and setting one is a programmer
  // error): a level holds thousands of them, and only objects and assets are looked up or
  // reported by name. See NamedObject.
  virtual const std::string& name() const;
  virtual void SetName(std::string name);

  // Declares the serialised fields once: the same declaration reads and writes JSON and copies
  // fields when a template is instantiated.
  virtual void VisitFields(FieldVisitor& visitor);
  // Runs after the fields were read from an asset or copied from a template.
  virtual void OnAfterDeserialize() {}

  // Made on the first reference to a template's object (few are ever referenced, and a level
  // template holds thousands), at creation for the scene's objects.
  const SlotHandle& Slot() const;

 private:
  mutable SlotHandle slot_;
  int instanceId_;  // last, so that a component's first fields fill the padding after it
};

// An object with a name: game objects and assets.
class NamedObject : public Object {
 public:
  const std::string& name() const override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }

 private:
  std::string name_;
};

}  // namespace engine
