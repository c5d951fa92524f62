#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class PhysicsSystem;
namespace physics_internal {
struct ColliderEntry;
class Scene;
}  // namespace physics_internal

// A collider field that tells its collider when it is written, so that the simulation looks at
// the edited colliders only instead of comparing every collider's fields each step. It reads as
// its value; assign whole values (`size = {1, 2, 1}`).
//
// The field finds its collider by its own distance into it, a byte: a level holds thousands of
// colliders, and a pointer back per field made a box collider a third larger. The field is a
// member of the collider it is made with, so the distance never changes (the field is not
// copied or moved on its own: its copy assignment copies the value only).
class ColliderFieldOwner {
 protected:
  explicit ColliderFieldOwner(Collider& owner);
  Collider& owner() const {
    const char* self = reinterpret_cast<const char*>(this);
    return *reinterpret_cast<Collider*>(const_cast<char*>(self - ownerOffset_));
  }

 private:
  std::uint8_t ownerOffset_;
};

template <class T>
class ColliderField : private ColliderFieldOwner {
 public:
  ColliderField(Collider& owner, T value) : ColliderFieldOwner(owner), value_(value) {}
  ColliderField(const ColliderField&) = delete;
  ColliderField& operator=(const ColliderField& other) { return *this = other.value_; }
  ColliderField& operator=(const T& value);

  operator const T&() const { return value_; }
  const T& value() const { return value_; }
  friend bool operator==(const ColliderField& a, const T& b) { return a.value_ == b; }

 private:
  friend class Collider;
  T& storage() { return value_; }

  T value_;
};

// Vectors keep their coordinates readable (`size.x`). The vector's own in-place operations are
// hidden, since they would change it unseen; a coordinate written on its own (`size.x = 1`) is
// not seen either.
template <>
class ColliderField<Vector3> : public Vector3, private ColliderFieldOwner {
 public:
  ColliderField(Collider& owner, Vector3 value)
      : Vector3(value), ColliderFieldOwner(owner) {}
  ColliderField(const ColliderField&) = delete;
  ColliderField& operator=(const ColliderField& other) { return *this = other.value(); }
  ColliderField& operator=(const Vector3& value);
  ColliderField& operator+=(Vector3 offset) { return *this = value() + offset; }
  ColliderField& operator-=(Vector3 offset) { return *this = value() - offset; }
  ColliderField& operator*=(float factor) { return *this = value() * factor; }
  ColliderField& operator/=(float divisor) { return *this = value() / divisor; }
  float operator[](int i) const { return Vector3::operator[](i); }

  const Vector3& value() const { return *this; }

 private:
  friend class Collider;
  Vector3& storage() { return *this; }
};

// A shape in the physics scene. On its own it is static; under a Rigidbody (on the same object
// or an ancestor without a nearer body) it is part of that body. Triggers report entries
// (OnTriggerEnter) instead of colliding. The object's world scale scales the shape.
class Collider : public Component {
 public:
  enum class ShapeType : std::uint8_t { Box, Sphere, Capsule };
  static constexpr std::uint8_t FOLLOWER_TAG = 1;  // see Component::followerTag

  ColliderField<bool> isTrigger{*this, false};
  ColliderField<Vector3> center{*this, {}};  // local to the object, before its scale

  // A disabled collider leaves the simulation; enabling it again puts it back.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // The body this collider belongs to: on its object or the nearest ancestor.
  Rigidbody* attachedRigidbody() const;
  // The world axis-aligned box around the shape.
  Bounds bounds() const;
  ShapeType shapeType() const { return shapeType_; }

  // Reading, writing or copying the fields counts as an edit.
  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~Collider() override;

 protected:
  explicit Collider(ShapeType type) : shapeType_(type) { followerTag_ = FOLLOWER_TAG; }

  template <class T>
  static void Field(FieldVisitor& v, std::string_view name, ColliderField<T>& field);

 private:
  friend class physics_internal::Scene;
  template <class>
  friend class ColliderField;
  void Refresh();
  void Edited();

  ShapeType shapeType_;
  bool enabled_ = true;
  bool hooked_ = false;  // between OnEnable and OnDisable
  physics_internal::ColliderEntry* entry_ = nullptr;
  PhysicsSystem* system_ = nullptr;
};

template <class T>
ColliderField<T>& ColliderField<T>::operator=(const T& value) {
  if (value_ == value) return *this;
  value_ = value;
  owner().Edited();
  return *this;
}

inline ColliderField<Vector3>& ColliderField<Vector3>::operator=(const Vector3& value) {
  if (this->value() == value) return *this;
  Vector3::operator=(value);
  owner().Edited();
  return *this;
}

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(ShapeType::Box) {}
  ColliderField<Vector3> size{*this, {1, 1, 1}};
  void VisitFields(FieldVisitor& v) override;
};

// The largest component of the world scale scales the radius.
class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(ShapeType::Sphere) {}
  ColliderField<float> radius{*this, 0.5f};
  void VisitFields(FieldVisitor& v) override;
};

// Height is end to end, caps included. The scale along `direction` scales the height, the larger
// of the two other components the radius.
class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(ShapeType::Capsule) {}
  ColliderField<float> radius{*this, 0.5f};
  ColliderField<float> height{*this, 2};
  ColliderField<int> direction{*this, 1};  // 0 = X, 1 = Y, 2 = Z
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
