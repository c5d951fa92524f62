#include "engine/core/Object.h"

namespace engine {

namespace {
int nextInstanceId = 1;
}

Object::Object() : instanceId_(nextInstanceId++), slot_(std::make_shared<ObjectSlot>()) {
  slot_->object = this;
}

Object::~Object() { slot_->object = nullptr; }

void Object::VisitFields(FieldVisitor&) {}

}  // namespace engine
