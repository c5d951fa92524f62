/*
 * Keeps a collider's membership of the physics scene in step with its state, and computes its
 * world bounds. The lifecycle hooks and SetEnabled only change a flag and call Refresh, which
 * compares the wanted state with entry_ and adds or removes the collider. Field writes go through
 * Edited instead, which marks an existing entry for the scene.
 */
#include "engine/physics/Collider.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/Scene.h"

namespace engine {

ColliderFieldOwner::ColliderFieldOwner(Collider& owner) {
  // The distance is measured in bytes and must fit the one-byte ownerOffset_, so a field starting
  // more than 255 bytes into its collider trips the assert.
  const std::ptrdiff_t offset =
      reinterpret_cast<const char*>(this) - reinterpret_cast<const char*>(&owner);
  assert(offset > 0 && offset <= UINT8_MAX && "a collider field is a member of its collider");
  ownerOffset_ = static_cast<std::uint8_t>(offset);
}

Collider::~Collider() {
  // Going with its object: the transform may be gone already.
  if (entry_ && system_) system_->scene().RemoveCollider(*this, false);
}

void Collider::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Refresh();
}

void Collider::OnEnable() {
  hooked_ = true;
  Refresh();
}

void Collider::OnDisable() {
  hooked_ = false;
  Refresh();
}

void Collider::OnDestroy() {
  hooked_ = false;
  Refresh();
}

// Without an entry there is nothing to mark, so fields may be written before the collider joins a
// scene.
void Collider::Edited() {
  if (entry_) system_->scene().MarkEdited(*entry_);
}

void Collider::Refresh() {
  // All three conditions must hold; when the outcome matches entry_, nothing happens, so repeated
  // calls are harmless.
  bool wanted = hooked_ && enabled_ && InWorld();
  if (wanted && !entry_) {
    system_ = &PhysicsSystem::Of(world());
    system_->scene().AddCollider(*this);
  } else if (!wanted && entry_) {
    system_->scene().RemoveCollider(*this);
  }
}

Rigidbody* Collider::attachedRigidbody() const {
  return GetComponentInParent<Rigidbody>();
}

Bounds Collider::bounds() const {
  const Transform& t = transform();
  Vector3 lossyScale = t.lossyScale();
  Quaternion rotation = t.rotation();
  // The centre is scaled before it is rotated: (0, 1, 0) at scale 2 lies two units along the
  // object's own up axis.
  Vector3 middle = t.position() + rotation * Scale(center, lossyScale);
  physics_internal::ShapeSize size = physics_internal::SizeOf(*this, lossyScale);
  auto absolute = [](Vector3 v) { return Vector3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; };
  Vector3 extents;
  switch (shapeType_) {
    case ShapeType::Box: {
      Vector3 h = size.halfExtents;
      // Summing the absolute rotated axes gives the tightest enclosing box: half extents (1, 1, 1)
      // turned 45 degrees about Y give about (1.41, 1, 1.41).
      extents = absolute(rotation * Vector3::right()) * h.x +
                absolute(rotation * Vector3::up()) * h.y +
                absolute(rotation * Vector3::forward()) * h.z;
      break;
    }
    case ShapeType::Sphere:
      extents = Vector3::one() * size.radius;
      break;
    case ShapeType::Capsule: {
      Vector3 along;
      along[size.direction] = 1;
      // Half the cylinder along the axis, plus the radius on every side for the caps: an upright
      // cylinder of 1 with radius 0.5 gives (0.5, 1, 0.5).
      extents = absolute(rotation * along) * (size.cylinder * 0.5f) + Vector3::one() * size.radius;
      break;
    }
  }
  return {middle, extents};
}

template <class T>
void Collider::Field(FieldVisitor& v, std::string_view name, ColliderField<T>& field) {
  // Hands over the raw value, bypassing the assignment that calls Edited.
  v.Field(name, field.storage());
}

void Collider::VisitFields(FieldVisitor& v) {
  Field(v, "isTrigger", isTrigger);
  Field(v, "center", center);
  // A visitor may have written any field; the simulation reads them all again.
  Edited();
}

void BoxCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  Field(v, "size", size);
}

void SphereCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  Field(v, "radius", radius);
}

void CapsuleCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  Field(v, "radius", radius);
  Field(v, "height", height);
  Field(v, "direction", direction);
}

}  // namespace engine
