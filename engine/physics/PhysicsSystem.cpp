#include "engine/physics/PhysicsSystem.h"

#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/internal/Scene.h"

namespace engine {

namespace {

// Every live system with its world: one or two at a time (a test may hold a few worlds).
std::vector<PhysicsSystem*>& Systems() {
  static std::vector<PhysicsSystem*> systems;
  return systems;
}

}  // namespace

PhysicsSystem::PhysicsSystem(World& world)
    : scene_(std::make_unique<physics_internal::Scene>(world)), world_(&world) {
  Systems().push_back(this);
}

PhysicsSystem::~PhysicsSystem() {
  std::erase(Systems(), this);
}

PhysicsSystem& PhysicsSystem::Of(World& world) {
  if (auto* existing = In(world)) return *existing;
  return world.AddSystem(std::make_unique<PhysicsSystem>(world));
}

PhysicsSystem* PhysicsSystem::In(const World& world) {
  for (PhysicsSystem* system : Systems()) {
    if (system->world_ == &world) return system;
  }
  return nullptr;
}

void PhysicsSystem::FixedStep(World& world) {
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
