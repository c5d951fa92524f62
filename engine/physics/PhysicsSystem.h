#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/WorldSystem.h"

namespace engine {

class World;
struct Ray;
struct RaycastHit;
namespace physics_internal {
class Scene;
}

// Owns the simulation of one world. Each fixed step it reads the placement of moved colliders and
// kinematic bodies from their transforms (only those the world reports as moved), advances the simulation by exactly one fixed step,
// writes dynamic bodies back (parents before children) and then delivers trigger entries:
// OnTriggerEnter(other) to every component of the trigger's object and OnTriggerEnter(trigger)
// to every component of the other collider's object, once per new overlap, when at least one of
// the two belongs to a Rigidbody. Layers do not filter collisions, only queries.
class PhysicsSystem final : public WorldSystem {
 public:
  explicit PhysicsSystem(World& world);
  ~PhysicsSystem() override;

  // The world's physics, added to it on first use.
  static PhysicsSystem& Of(World& world);
  // The world's physics, or null before its first use.
  static PhysicsSystem* In(const World& world);

  SystemOrder order() const override { return SystemOrder::Physics; }

  void FixedStep(World& world) override;

  // Brings the simulation up to date with the transforms at once (queries do this themselves).
  void SyncTransforms();
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, bool hitTriggers);

  std::size_t colliderCount() const;
  std::size_t bodyCount() const;
  std::size_t linkCount() const;  // joints in the simulation
  std::size_t shapeCount() const;  // distinct shapes: colliders of one type and size share one

  // Internal to the engine's physics components.
  physics_internal::Scene& scene() { return *scene_; }

 private:
  std::unique_ptr<physics_internal::Scene> scene_;
};

}  // namespace engine
