#pragma once

#include <memory>
#include <string>

namespace engine {

class Object;
class FieldVisitor;

// The shared cell a weak reference reads through. The object clears it when it dies, so every
// Ref<T> pointing at it reads false from then on.
struct ObjectSlot {
  Object* object = nullptr;
};

// Base of everything that can be referenced: game objects, components and assets.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique for the whole run of the process; never reused.
  int GetInstanceID() const { return instanceId_; }

  const std::string& name() const { return name_; }
  virtual void SetName(std::string name) { name_ = std::move(name); }

  // Declares the serialised fields once: the same declaration reads and writes JSON and copies
  // fields when a template is instantiated.
  virtual void VisitFields(FieldVisitor& visitor);
  // Runs after the fields were read from an asset or copied from a template.
  virtual void OnAfterDeserialize() {}

  const std::shared_ptr<ObjectSlot>& Slot() const { return slot_; }

 private:
  int instanceId_;
  std::string name_;
  std::shared_ptr<ObjectSlot> slot_;
};

}  // namespace engine
