#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "engine/core/ObjectMemory.h"

namespace engine {

class Object;
class FieldVisitor;

struct DeferredTarget;

// The cells weak references read through: one per referenced object, in a table of this
// thread (a game and its assets live on one thread). A reference holds a cell's index and the
// generation it had when the reference was made; the object's death moves the generation on,
// so every reference to it reads false from then on, and the cell is used again. Cells live
// in pages that never move, so that growing the table copies nothing and leaves no slack of
// doubling.
//
// A cell is 12 bytes (packed to 4): every object and component of a scene has one, a level's
// keys some ten thousand of them, and the padding of an 8-byte alignment took a quarter.
#pragma pack(push, 4)
struct SlotCell {
  // The object, null when there is none; or, for a reference read from data to an asset that
  // is not loaded yet, 1 + 2 x the number of the way to load it (see AssetDatabase), odd where
  // an object's address is even. Such a cell is never used again.
  std::uintptr_t target = 0;
  std::uint32_t generation = 1;

  Object* object() const { return target & 1 ? nullptr : reinterpret_cast<Object*>(target); }
  void SetObject(Object* object) { target = reinterpret_cast<std::uintptr_t>(object); }
  // 1 + the index of a deferred cell's loader; 0 for every other cell.
  std::uint32_t deferred() const {
    return target & 1 ? static_cast<std::uint32_t>(target >> 1) : 0;
  }
  void SetDeferred(std::uint32_t number) { target = std::uintptr_t{number} << 1 | 1; }
};
#pragma pack(pop)
static_assert(sizeof(SlotCell) == 12);

namespace slots {
inline constexpr std::uint32_t PAGE_BITS = 10;
inline constexpr std::uint32_t PAGE_SIZE = 1u << PAGE_BITS;
// The pages of this thread's table; null before the first cell and after the thread's end.
inline thread_local SlotCell** pages = nullptr;
inline SlotCell& Cell(std::uint32_t index) {
  return pages[index >> PAGE_BITS][index & (PAGE_SIZE - 1)];
}
// A fresh cell for `object`; 0 is never a cell.
std::uint32_t Acquire(Object* object);
// The object died: its cell's references read false from now on.
void Release(std::uint32_t index);
// A cell of its own for a deferred reference.
std::uint32_t AcquireDeferred(std::unique_ptr<DeferredTarget> deferred);
DeferredTarget& Deferred(const SlotCell& cell);
}  // namespace slots

// What a deferred reference loads on its first read, and what it found.
struct DeferredTarget {
  virtual ~DeferredTarget() = default;
  // The target, or null when it cannot be had; called once.
  virtual Object* Load() = 0;
  bool tried = false;
  // The loaded target's own cell, and its generation then.
  std::uint32_t found = 0;
  std::uint32_t foundGeneration = 0;
};

// Base of everything that can be referenced: game objects, components and assets.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Objects and components come from chunks of blocks of their size (see ObjectMemory); the
  // virtual destructor hands the most-derived size back.
  static void* operator new(std::size_t size) { return object_memory::Allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept {
    object_memory::Release(block, size);
  }
  static void* operator new(std::size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
  }
  static void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
    ::operator delete(block, alignment);
  }

  // Unique among the objects made on its thread (a game and its assets live on one thread);
  // never reused.
  int GetInstanceID() const { return instanceId_; }

  // Ids are handed out in the order objects are made. While one of these is alive, objects
  // made on this thread number apart, down from -1: what is made for bookkeeping beside the
  // game (a pool of parts made with a level) leaves the ids of everything else as they would
  // be without it, and with them whatever is seeded by an id (particle systems).
  class IdsApart {
   public:
    IdsApart();
    ~IdsApart();
    IdsApart(const IdsApart&) = delete;
    IdsApart& operator=(const IdsApart&) = delete;
  };
  // Skips as many ids as `count` objects would take: a copy that leaves parts out numbers
  // what is made after it as the whole copy would have.
  static void SkipInstanceIds(int count);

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

  // The object's reference cell. Made on the first reference to a template's object (few are
  // ever referenced, and a level template holds thousands), at creation for the scene's objects.
  std::uint32_t Slot() const {
    if (!slot_) slot_ = slots::Acquire(const_cast<Object*>(this));
    return slot_;
  }

 private:
  mutable std::uint32_t slot_ = 0;
  int instanceId_;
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
