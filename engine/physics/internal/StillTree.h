#pragma once

// Still objects added to the broadphase many at a time. Included only by the physics sources.

#include <btBulletCollisionCommon.h>

#include <span>

namespace engine::physics_internal {

struct StillObject {
  btCollisionObject* object;
  int group;     // the proxy's collision filter group
  int uniqueId;  // taken from the broadphase's count when the object was placed
};

// Gives each object its proxy straight in the broadphase's tree of still objects, where Bullet
// would move it after two steps, as one balanced subtree built at once instead of one insert
// each (and one removal from the tree of moving objects, later). The objects must be
// standalone, their world transform and shape set. Proxies resting in that tree already, other
// than those whose group has a bit of `neverPairs`, are paired with the new ones they overlap,
// as the step would have paired them while the new ones were among the moving.
void AddStillObjects(btDbvtBroadphase& broadphase, std::span<const StillObject> objects,
                     int neverPairs);

// What btDbvtBroadphase::destroyProxy does, less the two walks over every pair of the scene
// looking for the proxy's own: for a proxy known to be in none.
void DestroyProxyWithoutPairs(btDbvtBroadphase& broadphase, btBroadphaseProxy* proxy);

}  // namespace engine::physics_internal
