#include "engine/core/Object.h"

#include <cassert>

#include "engine/core/Ref.h"

namespace engine {

namespace {
// Counted per thread, so that each game of a `--jobs` run numbers its objects as it would alone.
thread_local int nextInstanceId = 1;
}

ObjectSlot::~ObjectSlot() = default;

Object::Object() : instanceId_(nextInstanceId++) {}

Object::~Object() {
  if (slot_) slot_->object = nullptr;
}

const SlotHandle& Object::Slot() const {
  if (!slot_) {
    slot_ = SlotHandle::Make();
    slot_->object = const_cast<Object*>(this);
  }
  return slot_;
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
  slot_ = SlotHandle::Make();
  slot_->deferred = std::move(deferred);
}

Object* RefBase::ReadDeferred() const {
  DeferredTarget& deferred = *slot_->deferred;
  if (!deferred.tried) {
    deferred.tried = true;
    if (Object* target = deferred.Load()) deferred.found = target->Slot();
  }
  return deferred.found ? deferred.found->object : nullptr;
}

}  // namespace engine
