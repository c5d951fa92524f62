#pragma once

// How pairs with a trigger are told apart in the narrow phase. Included only by the physics
// sources.

#include <btBulletCollisionCommon.h>

#include <memory>

namespace engine::physics_internal {

// Bullet's collision configuration, except that convex pairs with a trigger on one side settle a
// deep overlap without Bullet's expanding-polytope search (see TriggerContacts.cpp).
std::unique_ptr<btDefaultCollisionConfiguration> MakeCollisionConfiguration();

}  // namespace engine::physics_internal
