#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/Scene.h"

namespace engine::physics_internal {

namespace {

class ClosestRay final : public btCollisionWorld::RayResultCallback {
 public:
  ClosestRay(int layerMask, bool hitTriggers) : layerMask_(layerMask), hitTriggers_(hitTriggers) {}

  // Judged in the broadphase, so that nothing outside the mask (the caster's own bones in front
  // of the keys) costs a narrow-phase test or can block the ray. Layers are read now: they are
  // plain fields the game may change at any time.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    ObjectTag tag = TagOf(object);
    if (tag.collider) return !(tag.trigger && !hitTriggers_) && InMask(*tag.collider);
    if (!tag.body) return false;
    // A body's shape is worth testing when one of its colliders may be hit; addSingleResult
    // then judges the collider a hit belongs to.
    for (const ColliderEntry* member : tag.body->members) {
      if (InMask(*member)) return true;
    }
    return false;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override {
    if (result.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    ObjectTag tag = TagOf(result.m_collisionObject);
    ColliderEntry* entry = tag.collider;
    if (!entry && tag.body) {
      int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
      entry = Scene::MemberAt(*tag.body, child);
    }
    if (!entry || !InMask(*entry)) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    hit = entry;
    normal = normalInWorld ? result.m_hitNormalLocal
                           : result.m_collisionObject->getWorldTransform().getBasis() *
                                 result.m_hitNormalLocal;
    return result.m_hitFraction;
  }

  ColliderEntry* hit = nullptr;
  btVector3 normal{0, 0, 0};

 private:
  bool InMask(const ColliderEntry& entry) const {
    int layer = entry.collider->gameObject().layer;
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(layerMask_) >> layer) & 1u);
  }

  int layerMask_;
  bool hitTriggers_;
};

}  // namespace

bool Scene::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                    bool hitTriggers, RaycastHit& hit) {
  Sync();
  Vector3 unit = Normalized(direction);
  if (unit == Vector3::zero() || !(maxDistance > 0)) return false;
  // Bullet measures hits as a fraction of the ray; a ray no longer than the scene keeps that
  // fraction precise when the caller asks for an endless ray.
  btVector3 low, high;
  broadphase_->getBroadphaseAabb(low, high);
  float reach = 0;
  for (int corner = 0; corner < 8; ++corner) {
    Vector3 c{(corner & 1) ? high.x() : low.x(), (corner & 2) ? high.y() : low.y(),
              (corner & 4) ? high.z() : low.z()};
    reach = std::max(reach, Distance(c, origin));
  }
  float length = std::min(maxDistance, reach + 1);
  ClosestRay callback(layerMask, hitTriggers);
  world_->rayTest(ToBt(origin), ToBt(origin + unit * length), callback);
  if (!callback.hit) return false;
  hit.distance = callback.m_closestHitFraction * length;
  hit.point = origin + unit * hit.distance;
  hit.normal = Normalized(FromBt(callback.normal));
  hit.collider = callback.hit->collider;
  hit.rigidbody = callback.hit->owner ? callback.hit->owner->rigidbody : nullptr;
  return true;
}

}  // namespace engine::physics_internal
