/*
 * Turns a collider's fields and scale into a world size, and keeps one counted Bullet shape per
 * distinct type and size. The size that SizeOf gives goes to Acquire, which looks it up by its
 * bits and calls MakeShape on a miss. Release rebuilds the same key from the stored type and size,
 * so neither may change while the entry lives.
 */
#include "engine/physics/internal/ShapeCache.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

namespace engine::physics_internal {

namespace {

constexpr float MIN_EXTENT = 1e-4f;

}  // namespace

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
      float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
      float radius = static_cast<const SphereCollider&>(collider).radius;
      size.radius = std::max(std::fabs(radius) * largest, MIN_EXTENT);
      break;
    }
    case Collider::ShapeType::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      int direction = std::clamp(capsule.direction.value(), 0, 2);
      float along = std::fabs(scale[direction]);
      // The caps stay round, so the larger scale of the two axes across the capsule sets the
      // radius.
      float across =
          std::max(std::fabs(scale[(direction + 1) % 3]), std::fabs(scale[(direction + 2) % 3]));
      size.radius = std::max(std::fabs(capsule.radius.value()) * across, MIN_EXTENT);
      // The height includes both caps, which come off here: radius 0.5 and height 2 along y with
      // scale (1, 2, 1) give 4 - 1 = 3. A height below two radii leaves 0.
      size.cylinder = std::max(0.0f, std::fabs(capsule.height.value()) * along - 2 * size.radius);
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
      box->setMargin(std::min(0.04f, thinnest * 0.25f));
      return box;
    }
    case Collider::ShapeType::Sphere:
      return std::make_unique<btSphereShape>(size.radius);
    case Collider::ShapeType::Capsule:
      if (size.direction == 0) return std::make_unique<btCapsuleShapeX>(size.radius, size.cylinder);
      if (size.direction == 2) return std::make_unique<btCapsuleShapeZ>(size.radius, size.cylinder);
      return std::make_unique<btCapsuleShape>(size.radius, size.cylinder);
  }
  return nullptr;
}

ShapeCache::Key ShapeCache::KeyOf(Collider::ShapeType type, const ShapeSize& size) {
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  // Fields a type does not use keep their defaults from SizeOf, so they do not split equal shapes
  // into separate entries.
  return {static_cast<std::uint32_t>(type),      bits(size.halfExtents.x),
          bits(size.halfExtents.y),              bits(size.halfExtents.z),
          bits(size.radius),                     bits(size.cylinder),
          static_cast<std::uint32_t>(size.direction)};
}

std::size_t ShapeCache::KeyHash::operator()(const Key& key) const {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a over the words
  for (std::uint32_t word : key) hash = (hash ^ word) * 1099511628211u;
  return static_cast<std::size_t>(hash);
}

SharedShape* ShapeCache::Acquire(Collider::ShapeType type, const ShapeSize& size) {
  // An entry already there is left as it is. Map nodes do not move on rehashing, so the returned
  // pointer stays valid until the last Release.
  auto [found, added] = shapes_.try_emplace(KeyOf(type, size));
  SharedShape& shared = found->second;
  if (added) {
    shared.type = type;
    shared.size = size;
    shared.shape = MakeShape(type, size);
  }
  ++shared.users;
  return &shared;
}

void ShapeCache::Release(SharedShape* shape) {
  assert(shape && shape->users > 0);
  // Erasing the entry destroys the Bullet shape with it, so nothing may still point to either once
  // the last user lets go.
  if (--shape->users == 0) shapes_.erase(KeyOf(shape->type, shape->size));
}

}  // namespace engine::physics_internal
