#include "engine/core/Object.h"

#include <cassert>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

namespace {
// Counted per thread, so that each game of a `--jobs` run numbers its objects as it would alone.
thread_local int nextInstanceId = 1;
thread_local int nextApartId = -1;
thread_local int apartScopes = 0;

// This thread's cells. The pages are published through slots::pages, which readers use
// directly; the table only grows them and keeps the cells free for use again.
class SlotTable {
 public:
  ~SlotTable() {
    slots::pages = nullptr;
    for (SlotCell* page : pages_) delete[] page;
  }

  std::uint32_t Acquire() {
    if (free_.empty()) Grow();
    std::uint32_t index = free_.back();
    free_.pop_back();
    return index;
  }
  void Release(std::uint32_t index) { free_.push_back(index); }

  std::uint32_t AddDeferred(std::unique_ptr<DeferredTarget> deferred) {
    deferred_.push_back(std::move(deferred));
    return static_cast<std::uint32_t>(deferred_.size());
  }
  DeferredTarget& Deferred(std::uint32_t number) { return *deferred_[number - 1]; }

 private:
  void Grow() {
    auto first = static_cast<std::uint32_t>(pages_.size()) << slots::PAGE_BITS;
    pages_.push_back(new SlotCell[slots::PAGE_SIZE]);
    slots::pages = pages_.data();
    free_.reserve(free_.size() + slots::PAGE_SIZE);
    // Handed out from the lowest index up; index 0 stands for no cell and is never handed out.
    for (std::uint32_t i = slots::PAGE_SIZE; i-- > 0;) {
      if (first + i != 0) free_.push_back(first + i);
    }
  }

  std::vector<SlotCell*> pages_;
  std::vector<std::uint32_t> free_;
  std::vector<std::unique_ptr<DeferredTarget>> deferred_;
};

thread_local SlotTable table;

}  // namespace

namespace slots {

std::uint32_t Acquire(Object* object) {
  std::uint32_t index = table.Acquire();
  Cell(index).SetObject(object);
  return index;
}

void Release(std::uint32_t index) {
  if (!pages) return;  // the thread is ending and its table has gone already
  SlotCell& cell = Cell(index);
  cell.SetObject(nullptr);
  ++cell.generation;
  table.Release(index);
}

std::uint32_t AcquireDeferred(std::unique_ptr<DeferredTarget> deferred) {
  // Copies of a deferred reference share its cell, and nothing counts them: the cell and its
  // loader stay for the thread's life. Only settings read with deferral on make them, a few
  // for each game.
  std::uint32_t index = table.Acquire();
  Cell(index).SetDeferred(table.AddDeferred(std::move(deferred)));
  return index;
}

DeferredTarget& Deferred(const SlotCell& cell) { return table.Deferred(cell.deferred()); }

}  // namespace slots

Object::Object() : instanceId_(apartScopes > 0 ? nextApartId-- : nextInstanceId++) {}

Object::IdsApart::IdsApart() { ++apartScopes; }
Object::IdsApart::~IdsApart() { --apartScopes; }

void Object::SkipInstanceIds(int count) {
  if (count > 0 && apartScopes == 0) nextInstanceId += count;
}

Object::~Object() {
  if (slot_) slots::Release(slot_);
}

void Object::VisitFields(FieldVisitor&) {}

const std::string& Object::name() const {
  static const std::string none;
  return none;
}

void Object::SetName(std::string) {
  assert(false && "only game objects and assets have names of their own");
}

void RefBase::SetDeferred(std::unique_ptr<DeferredTarget> deferred) {
  slot_ = slots::AcquireDeferred(std::move(deferred));
  generation_ = slots::Cell(slot_).generation;
}

Object* RefBase::ReadDeferred(const SlotCell& cell) const {
  DeferredTarget& deferred = slots::Deferred(cell);
  if (!deferred.tried) {
    deferred.tried = true;
    if (Object* target = deferred.Load()) {
      deferred.found = target->Slot();
      deferred.foundGeneration = slots::Cell(deferred.found).generation;
    }
  }
  if (!deferred.found) return nullptr;
  const SlotCell& found = slots::Cell(deferred.found);
  return found.generation == deferred.foundGeneration ? found.object() : nullptr;
}

bool RefBase::IsDeferred() const {
  if (!slot_) return false;
  const SlotCell& cell = slots::Cell(slot_);
  return cell.generation == generation_ && cell.deferred() &&
         !slots::Deferred(cell).tried;
}

}  // namespace engine
