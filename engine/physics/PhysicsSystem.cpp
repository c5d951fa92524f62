/*
 * Finds or creates the physics system of a world and forwards its steps, syncs, ray casts and
 * counts to the Scene it owns.
 */
#include "engine/physics/PhysicsSystem.h"

#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/internal/Scene.h"

namespace engine {

PhysicsSystem::PhysicsSystem(World& world)
    : scene_(std::make_unique<physics_internal::Scene>(world)) {}

// Defined here, where Scene is a complete type, because unique_ptr needs that to delete it.
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Of(World& world) {
  // Looking first keeps one scene per world, however many components ask for it.
  if (auto* existing = In(world)) return *existing;
  return world.AddSystem(std::make_unique<PhysicsSystem>(world));
}

PhysicsSystem* PhysicsSystem::In(const World& world) {
  return world.GetSystem<PhysicsSystem>();
}

void PhysicsSystem::FixedStep(World& world) {
  // Advances by the world's fixed step, not by the time the frame took.
  scene_->Step(world.time.fixedDeltaTime);
}

void PhysicsSystem::SyncTransforms() {
  scene_->Sync();
}

bool PhysicsSystem::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                            bool hitTriggers) {
  return scene_->Raycast(ray.origin, ray.direction, maxDistance, layerMask, hitTriggers, hit);
}

std::size_t PhysicsSystem::colliderCount() const {
  return scene_->colliderCount();
}
std::size_t PhysicsSystem::bodyCount() const {
  return scene_->bodyCount();
}
std::size_t PhysicsSystem::linkCount() const {
  return scene_->linkCount();
}
std::size_t PhysicsSystem::shapeCount() const {
  return scene_->shapeCount();
}

}  // namespace engine
