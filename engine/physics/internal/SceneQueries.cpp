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
    if (tag.collider) return Wants(*tag.collider);
    // A group's children are judged one by one as the walk meets them (RayWalk).
    if (tag.still) return true;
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
    int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    if (!entry && tag.still) entry = tag.still->EntryAt(child);
    if (!entry && tag.body) entry = Scene::MemberAt(*tag.body, child);
    if (!entry || !InMask(*entry)) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    hit = entry;
    normal = normalInWorld ? result.m_hitNormalLocal
                           : result.m_collisionObject->getWorldTransform().getBasis() *
                                 result.m_hitNormalLocal;
    return result.m_hitFraction;
  }

  bool Wants(const ColliderEntry& entry) const {
    return !(entry.trigger && !hitTriggers_) && InMask(entry);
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

// Bullet casts a point at every convex shape by conservative advancement: a few support-point
// iterations each, up to 32 when the ray grazes the shape, and then it reports a hit whether or
// not it came to the surface: on the long rays of an endless cast, a key missed by up to 0.03% of
// the ray's length (0.055 for 190) counted as hit in the shipped levels. Which key is hit must
// stay Bullet's answer, so the exact tests below only spare it the shapes the ray passes well
// clear of, twice that and a little more: within the margin, Bullet judges.
btScalar ClearanceFor(const btVector3& from, const btVector3& to) {
  return btScalar(0.05) + btScalar(0.0006) * (to - from).length();
}

// True when the segment stays out of the box grown by `clearance` on every side.
bool PassesClearOfBox(const btBoxShape& box, const btTransform& placement, const btVector3& from,
                      const btVector3& to, btScalar clearance) {
  const btVector3 half =
      box.getHalfExtentsWithMargin() + btVector3(clearance, clearance, clearance);
  const btMatrix3x3& basis = placement.getBasis();
  // Into the box's frame: the transpose of a rotation is its inverse.
  const btVector3 origin = (from - placement.getOrigin()) * basis;
  const btVector3 delta = (to - from) * basis;
  btScalar enter = 0;
  btScalar leave = 1;
  for (int i = 0; i < 3; ++i) {
    if (delta[i] == 0) {
      if (btFabs(origin[i]) > half[i]) return true;
      continue;
    }
    btScalar a = (-half[i] - origin[i]) / delta[i];
    btScalar b = (half[i] - origin[i]) / delta[i];
    if (a > b) std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
    if (enter > leave) return true;
  }
  return false;
}

// The segment's entry into the box, as a fraction of it, and the outward normal of the face it
// enters by, when the hit is beyond doubt: the segment starts more than `clearance` outside
// that face and crosses it more than `inside` within its edges, before its end. Bullet's cast
// reports such a hit too (in the shipped and generated levels, every one of some 40,000), at a
// fraction no further along than this one (its advance stops short of the surface, never past
// it) and at most 0.01 before it.
bool EntersBoxDeep(const btBoxShape& box, const btTransform& placement, const btVector3& from,
                   const btVector3& to, btScalar clearance, btScalar inside, btScalar& fraction,
                   btVector3& normal) {
  const btVector3 half = box.getHalfExtentsWithMargin();
  const btMatrix3x3& basis = placement.getBasis();
  const btVector3 origin = (from - placement.getOrigin()) * basis;
  const btVector3 delta = (to - from) * basis;
  int face = -1;
  btScalar enter = 0;
  for (int i = 0; i < 3; ++i) {
    if (delta[i] == 0) continue;
    // Where the segment crosses into the slab of the box along this axis.
    const btScalar slab = ((delta[i] > 0 ? -half[i] : half[i]) - origin[i]) / delta[i];
    if (face < 0 || slab > enter) {
      enter = slab;
      face = i;
    }
  }
  if (face < 0 || !(enter > 0) || !(enter < 1)) return false;
  if (!(enter * btFabs(delta[face]) > clearance)) return false;
  const btVector3 point = origin + delta * enter;
  for (int i = 0; i < 3; ++i) {
    if (i != face && !(btFabs(point[i]) < half[i] - inside)) return false;
  }
  btVector3 local(0, 0, 0);
  local[face] = delta[face] > 0 ? -1 : 1;
  fraction = enter;
  normal = basis * local;
  return true;
}

bool PassesClearOfSphere(const btSphereShape& sphere, const btTransform& placement,
                         const btVector3& from, const btVector3& to, btScalar clearance) {
  const btScalar reach = sphere.getRadius() + clearance;
  const btVector3 offset = placement.getOrigin() - from;
  const btVector3 delta = to - from;
  const btScalar length2 = delta.length2();
  btScalar along =
      length2 > 0 ? btClamped(offset.dot(delta) / length2, btScalar(0), btScalar(1)) : 0;
  return (offset - delta * along).length2() > reach * reach;
}

// The broadphase's walk along the ray, as btCollisionWorld::rayTest makes it, that skips the boxes
// and spheres the ray passes clear of. The shapes left are cast at once the walk is over, in the
// order the walk met them, as Bullet would have; when that is a single standalone box the ray
// enters through a face, its hit is worked out exactly instead, since no other shape can compete
// with it (the shapes passed clear of are no hits to Bullet either). A group of still solids is
// walked child by child, each met exactly where its own proxy would have been.
class RayWalk final : public btBroadphaseRayCallback {
 public:
  RayWalk(const btVector3& from, const btVector3& to, ClosestRay& result)
      : from_(from), to_(to), clearance_(ClearanceFor(from, to)), result_(result) {
    fromPlacement_.setIdentity();
    fromPlacement_.setOrigin(from);
    toPlacement_.setIdentity();
    toPlacement_.setOrigin(to);
    btVector3 direction = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = direction[i] == 0 ? BT_LARGE_FLOAT : 1 / direction[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = direction.dot(to - from);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (result_.m_closestHitFraction == 0) return false;
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result_.needsCollision(object->getBroadphaseHandle())) return true;
    if (StillGroup* group = TagOf(object).still) {
      group->ForEachOnRay(from_, m_rayDirectionInverse, m_signs, m_lambda_max, [&](int child) {
        if (result_.m_closestHitFraction == 0 || !result_.Wants(*group->EntryAt(child))) return;
        Consider({object, child}, *group->ShapeOf(child), group->PlacementOf(child));
      });
      return true;
    }
    Consider({object, -1}, *object->getCollisionShape(), object->getWorldTransform());
    return true;
  }

  // Casts the shapes the walk held back.
  void Finish() {
    if (held_ == 1 && !castAny_) {
      const Held& only = heldShapes_[0];
      StillGroup* group = only.child >= 0 ? TagOf(only.object).still : nullptr;
      const btCollisionShape* shape =
          group ? group->ShapeOf(only.child) : only.object->getCollisionShape();
      const btTransform placement =
          group ? group->PlacementOf(only.child) : only.object->getWorldTransform();
      btScalar fraction;
      btVector3 normal;
      if ((group || TagOf(only.object).collider) && shape->getShapeType() == BOX_SHAPE_PROXYTYPE &&
          EntersBoxDeep(*static_cast<const btBoxShape*>(shape), placement, from_, to_, clearance_,
                        INSIDE_EDGE, fraction, normal) &&
          fraction < result_.m_closestHitFraction) {
        btCollisionWorld::LocalShapeInfo info{-1, only.child};
        btCollisionWorld::LocalRayResult hit(only.object, group ? &info : nullptr, normal, fraction);
        result_.addSingleResult(hit, true);
        held_ = 0;
        return;
      }
    }
    CastHeld();
  }

 private:
  // Most rays at the keys leave one shape, a few two or three.
  static constexpr int HELD = 4;
  // A segment that crosses a face inside its edges is a hit to Bullet's cast too; a millimetre
  // keeps float noise at the edge out of the question.
  static constexpr btScalar INSIDE_EDGE = 1e-3f;

  // An object, or a child of a group's (child >= 0).
  struct Held {
    btCollisionObject* object;
    int child;
  };

  // Forwards a group child's hit, naming the child as Bullet names a compound's.
  class ChildRay final : public btCollisionWorld::RayResultCallback {
   public:
    ChildRay(btCollisionWorld::RayResultCallback& result, int child)
        : result_(result), child_(child) {
      m_closestHitFraction = result.m_closestHitFraction;
      m_flags = result.m_flags;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& hit, bool normalInWorld) override {
      btCollisionWorld::LocalShapeInfo info{-1, child_};
      if (!hit.m_localShapeInfo) hit.m_localShapeInfo = &info;
      const btScalar fraction = result_.addSingleResult(hit, normalInWorld);
      m_closestHitFraction = result_.m_closestHitFraction;
      return fraction;
    }

   private:
    btCollisionWorld::RayResultCallback& result_;
    int child_;
  };

  void Consider(Held held, const btCollisionShape& shape, const btTransform& placement) {
    switch (shape.getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        if (PassesClearOfBox(static_cast<const btBoxShape&>(shape), placement, from_, to_,
                             clearance_)) {
          return;
        }
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        if (PassesClearOfSphere(static_cast<const btSphereShape&>(shape), placement, from_, to_,
                                clearance_)) {
          return;
        }
        break;
      default:
        break;
    }
    if (held_ < HELD) {
      heldShapes_[held_++] = held;
      return;
    }
    CastHeld();
    Cast(held);
  }

  void CastHeld() {
    for (int i = 0; i < held_; ++i) Cast(heldShapes_[i]);
    held_ = 0;
  }

  void Cast(const Held& held) {
    castAny_ = true;
    if (result_.m_closestHitFraction == 0) return;
    if (held.child < 0) {
      btCollisionWorld::rayTestSingle(fromPlacement_, toPlacement_, held.object,
                                      held.object->getCollisionShape(),
                                      held.object->getWorldTransform(), result_);
      return;
    }
    const StillGroup& group = *TagOf(held.object).still;
    const btTransform placement = group.PlacementOf(held.child);
    btCollisionObjectWrapper child(nullptr, group.ShapeOf(held.child), held.object, placement, -1,
                                   held.child);
    ChildRay childResult(result_, held.child);
    btCollisionWorld::rayTestSingleInternal(fromPlacement_, toPlacement_, &child, childResult);
  }

  btVector3 from_;
  btVector3 to_;
  btScalar clearance_;
  btTransform fromPlacement_;
  btTransform toPlacement_;
  ClosestRay& result_;
  Held heldShapes_[HELD] = {};
  int held_ = 0;
  bool castAny_ = false;
};

}  // namespace

bool Scene::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                    bool hitTriggers, RaycastHit& hit) {
  Sync(QueryFilter{layerMask, hitTriggers});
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
  btVector3 from = ToBt(origin);
  btVector3 to = ToBt(origin + unit * length);
  RayWalk walk(from, to, callback);
  broadphase_->rayTest(from, to, walk);
  walk.Finish();
  if (!callback.hit) return false;
  hit.distance = callback.m_closestHitFraction * length;
  hit.point = origin + unit * hit.distance;
  hit.normal = Normalized(FromBt(callback.normal));
  hit.collider = callback.hit->collider;
  hit.rigidbody = callback.hit->owner ? callback.hit->owner->rigidbody : nullptr;
  return true;
}

}  // namespace engine::physics_internal
