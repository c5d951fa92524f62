/*
 * Reads colliders into plain values and builds Bullet shapes from them. FieldsOf copies the
 * unscaled fields, while SizeOf applies the scale and brings the result into the range MakeShape
 * expects: positive extents, a cylinder of at least zero and a direction from 0 to 2. MakeShape
 * does not check its numbers, so sizes should come through SizeOf first.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics/internal/Scene.h"

namespace engine::physics_internal {

namespace {

// Floor in world units for half extents and radii, so that a zero size or scale still gives a
// shape some thickness.
constexpr float MIN_EXTENT = 1e-4f;

}  // namespace

ShapeFields FieldsOf(const Collider& collider) {
  switch (collider.shapeType()) {
    case Collider::ShapeType::Box:
      return {static_cast<const BoxCollider&>(collider).size, 0};
    case Collider::ShapeType::Sphere:
      return {{static_cast<const SphereCollider&>(collider).radius, 0, 0}, 0};
    case Collider::ShapeType::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      // Radius in x and height in y; the direction goes out as set, not clamped as in SizeOf.
      return {{capsule.radius, capsule.height, 0}, capsule.direction};
    }
  }
  return {};
}

ShapeSize SizeOf(const Collider& collider, Vector3 scale) {
  ShapeSize size;
  switch (collider.shapeType()) {
    case Collider::ShapeType::Box: {
      Vector3 half = Scale(static_cast<const BoxCollider&>(collider).size, scale) * 0.5f;
      size.halfExtents = {std::max(std::fabs(half.x), MIN_EXTENT),
                          std::max(std::fabs(half.y), MIN_EXTENT),
                          std::max(std::fabs(half.z), MIN_EXTENT)};
      break;
    }
    case Collider::ShapeType::Sphere: {
      // A sphere cannot stretch, so the largest scale wins, whatever its sign: radius 0.5 with
      // scale (1, -3, 2) gives 1.5.
      float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
      size.radius = std::max(
          std::fabs(static_cast<const SphereCollider&>(collider).radius) * largest, MIN_EXTENT);
      break;
    }
    case Collider::ShapeType::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      int direction = std::clamp(capsule.direction, 0, 2);
      float along = std::fabs(scale[direction]);
      float across =
          std::max(std::fabs(scale[(direction + 1) % 3]), std::fabs(scale[(direction + 2) % 3]));
      size.radius = std::max(std::fabs(capsule.radius) * across, MIN_EXTENT);
      size.cylinder = std::max(0.0f, std::fabs(capsule.height) * along - 2 * size.radius);
      size.direction = direction;
      break;
    }
  }
  return size;
}

std::unique_ptr<btCollisionShape> MakeShape(Collider::ShapeType type, const ShapeSize& size) {
  switch (type) {
    case Collider::ShapeType::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(size.halfExtents));
      // The margin sits inside the box; thin boxes (keys) need a thinner one.
      float thinnest = std::min({size.halfExtents.x, size.halfExtents.y, size.halfExtents.z});
      // A quarter of the thinnest half extent, up to 0.04: 0.01 gives 0.0025, and from 0.16 on the
      // cap holds.
      box->setMargin(std::min(0.04f, thinnest * 0.25f));
      return box;
    }
    case Collider::ShapeType::Sphere:
      return std::make_unique<btSphereShape>(size.radius);
    case Collider::ShapeType::Capsule:
      if (size.direction == 0) return std::make_unique<btCapsuleShapeX>(size.radius, size.cylinder);
      if (size.direction == 2) return std::make_unique<btCapsuleShapeZ>(size.radius, size.cylinder);
      // Direction 1: Bullet's plain capsule lies along y.
      return std::make_unique<btCapsuleShape>(size.radius, size.cylinder);
  }
  return nullptr;
}

}  // namespace engine::physics_internal
