#pragma once

// Bullet shapes by type and size, shared between colliders. Included only by the physics sources.

#include <btBulletCollisionCommon.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/internal/Conversions.h"

namespace engine::physics_internal {

// A collider's shape in world units.
struct ShapeSize {
  Vector3 halfExtents;  // box
  float radius = 0;     // sphere, capsule
  float cylinder = 0;   // capsule: length between the cap centres
  int direction = 1;
  friend bool operator==(const ShapeSize&, const ShapeSize&) = default;
};

ShapeSize SizeOf(const Collider& collider, Vector3 lossyScale);
std::unique_ptr<btCollisionShape> MakeShape(Collider::ShapeType type, const ShapeSize& size);

// One Bullet shape for every collider of its type and size: a level's keys come in a handful of
// sizes. Bullet only reads shapes, so collision objects and compounds may point at the same one.
struct SharedShape {
  Collider::ShapeType type;
  ShapeSize size;
  std::unique_ptr<btCollisionShape> shape;
  std::uint32_t users = 0;
};

class ShapeCache {
 public:
  // The shape of that type and size, made on first use. Each Acquire is matched by one Release;
  // the shape goes when its last user releases it.
  SharedShape* Acquire(Collider::ShapeType type, const ShapeSize& size);
  void Release(SharedShape* shape);

  std::size_t shapeCount() const { return shapes_.size(); }

 private:
  // The bits of the size, so that every size (even one a float comparison would never match)
  // finds its own entry again.
  using Key = std::array<std::uint32_t, 7>;
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  static Key KeyOf(Collider::ShapeType type, const ShapeSize& size);

  std::unordered_map<Key, SharedShape, KeyHash> shapes_;
};

}  // namespace engine::physics_internal
