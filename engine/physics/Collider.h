#pragma once

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"

namespace engine {

class Rigidbody;
class PhysicsSystem;
namespace physics_internal {
struct ColliderEntry;
class Scene;
}  // namespace physics_internal

// A shape in the physics scene. On its own it is static; under a Rigidbody (on the same object
// or an ancestor without a nearer body) it is part of that body. Triggers report entries
// (OnTriggerEnter) instead of colliding. The object's world scale scales the shape.
class Collider : public Component {
 public:
  enum class ShapeType { Box, Sphere, Capsule };

  bool isTrigger = false;
  Vector3 center;  // local to the object, before its scale

  // A disabled collider leaves the simulation; enabling it again puts it back.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // The body this collider belongs to: on its object or the nearest ancestor.
  Rigidbody* attachedRigidbody() const;
  // The world axis-aligned box around the shape.
  Bounds bounds() const;
  ShapeType shapeType() const { return shapeType_; }

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~Collider() override;

 protected:
  explicit Collider(ShapeType type) : shapeType_(type) {}

 private:
  friend class physics_internal::Scene;
  void Refresh();

  ShapeType shapeType_;
  bool enabled_ = true;
  bool hooked_ = false;  // between OnEnable and OnDisable
  physics_internal::ColliderEntry* entry_ = nullptr;
  PhysicsSystem* system_ = nullptr;
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(ShapeType::Box) {}
  Vector3 size{1, 1, 1};
  void VisitFields(FieldVisitor& v) override;
};

// The largest component of the world scale scales the radius.
class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(ShapeType::Sphere) {}
  float radius = 0.5f;
  void VisitFields(FieldVisitor& v) override;
};

// Height is end to end, caps included. The scale along `direction` scales the height, the larger
// of the two other components the radius.
class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(ShapeType::Capsule) {}
  float radius = 0.5f;
  float height = 2;
  int direction = 1;  // 0 = X, 1 = Y, 2 = Z
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
