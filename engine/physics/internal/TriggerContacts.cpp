#include "engine/physics/internal/TriggerContacts.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btConvexPenetrationDepthSolver.h>

#include "engine/physics/internal/Scene.h"

// A trigger only asks whether the shapes overlap: an entry is a contact point at or below zero
// distance in the pair's manifold. For a convex pair Bullet measures the distance of the shapes'
// cores (the shapes without their margins) by GJK, and only when the cores themselves overlap
// does it search for the exact penetration with EPA, which costs several times the GJK. A
// character's trigger around its own bones meets that case at every step (its centre lies inside
// the palm), for a verdict that cannot be anything but "overlapping".
//
// Overlapping cores mean the shapes overlap by at least the sum of their margins, so for trigger
// pairs that case reports a point at exactly that depth: never deeper than the truth, so that a
// point kept in the manifold while the shapes part does not outlast the overlap. Every other
// case, and every pair without a trigger, is Bullet's own.

namespace engine::physics_internal {

namespace {

class MarginDepth final : public btConvexPenetrationDepthSolver {
 public:
  bool calcPenDepth(btSimplexSolverInterface&, const btConvexShape* a, const btConvexShape* b,
                    const btTransform& placementA, const btTransform& placementB, btVector3& v,
                    btVector3& pointOnA, btVector3& pointOnB, btIDebugDraw*) override {
    btVector3 towardB = placementB.getOrigin() - placementA.getOrigin();
    towardB = towardB.length2() > SIMD_EPSILON ? towardB.normalized() : btVector3(0, 1, 0);
    btScalar depth = a->getMargin() + b->getMargin();
    if (!(depth > SIMD_EPSILON)) return false;  // no margins to go by: Bullet's usual fallback
    // A's farthest point toward B, and B's point that far back inside A; the normal on B points
    // toward A, as Bullet's own.
    pointOnA = placementA(a->localGetSupportingVertex(towardB * placementA.getBasis()));
    pointOnB = pointOnA - towardB * depth;
    v = -towardB;
    return true;
  }
};

// The margin-deep point above, as GJK and MarginDepth make it for A (the pair's first shape) and
// B, when one is a ball whose centre lies inside the other, a box, by more than the box's margin:
// the cores overlap then, and the GJK that would find that out is spared.
bool BallDeepInBox(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                   btVector3& normalOnB, btVector3& pointOnB, btScalar& depth) {
  const btCollisionShape* shapeA = a->getCollisionShape();
  const btCollisionShape* shapeB = b->getCollisionShape();
  const btCollisionObjectWrapper* ball = a;
  const btCollisionObjectWrapper* box = b;
  if (shapeA->getShapeType() == BOX_SHAPE_PROXYTYPE) std::swap(ball, box);
  if (ball->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE ||
      box->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) {
    return false;
  }
  const auto& boxShape = *static_cast<const btBoxShape*>(box->getCollisionShape());
  const btTransform& boxPlacement = box->getWorldTransform();
  const btVector3 core = boxShape.getHalfExtentsWithoutMargin();
  const btVector3 centre =
      (ball->getWorldTransform().getOrigin() - boxPlacement.getOrigin()) * boxPlacement.getBasis();
  constexpr btScalar INSIDE = 1e-3f;
  for (int i = 0; i < 3; ++i) {
    if (!(btFabs(centre[i]) < core[i] - INSIDE)) return false;
  }
  const btTransform& placementA = a->getWorldTransform();
  btVector3 towardB = b->getWorldTransform().getOrigin() - placementA.getOrigin();
  towardB = towardB.length2() > SIMD_EPSILON ? towardB.normalized() : btVector3(0, 1, 0);
  const auto* convexA = static_cast<const btConvexShape*>(shapeA);
  depth = convexA->getMargin() + static_cast<const btConvexShape*>(shapeB)->getMargin();
  btVector3 pointOnA =
      placementA(convexA->localGetSupportingVertex(towardB * placementA.getBasis()));
  pointOnB = pointOnA - towardB * depth;
  normalOnB = -towardB;
  depth = -depth;
  return true;
}

// A ball apart from a box, as GJK measures them for A (the pair's first shape) and B: the distance
// of the ball's centre to the box's core, less both margins, with the normal on B pointing toward
// A and the point on B's surface. False when the centre lies on or in the core, or when the
// distance is too close to zero to tell from GJK's own: GJK judges those.
bool BallApartFromBox(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                      btVector3& normalOnB, btVector3& pointOnB, btScalar& distance) {
  const bool ballFirst = a->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
  const btCollisionObjectWrapper* ball = ballFirst ? a : b;
  const btCollisionObjectWrapper* box = ballFirst ? b : a;
  if (ball->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE ||
      box->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) {
    return false;
  }
  const auto& ballShape = *static_cast<const btSphereShape*>(ball->getCollisionShape());
  const auto& boxShape = *static_cast<const btBoxShape*>(box->getCollisionShape());
  const btTransform& boxPlacement = box->getWorldTransform();
  const btVector3 core = boxShape.getHalfExtentsWithoutMargin();
  const btVector3 ballCentre = ball->getWorldTransform().getOrigin();
  const btVector3 centre = (ballCentre - boxPlacement.getOrigin()) * boxPlacement.getBasis();
  btVector3 nearest;
  for (int i = 0; i < 3; ++i) nearest[i] = btClamped(centre[i], -core[i], core[i]);
  const btVector3 away = centre - nearest;
  const btScalar apart = away.length();
  constexpr btScalar UNSURE = 1e-3f;
  if (apart < UNSURE) return false;
  distance = apart - ballShape.getMargin() - boxShape.getMargin();
  if (btFabs(distance) < UNSURE) return false;
  // From the box toward the ball, in the world.
  const btVector3 outward = boxPlacement.getBasis() * (away / apart);
  if (ballFirst) {
    normalOnB = outward;
    pointOnB = boxPlacement(nearest) + outward * boxShape.getMargin();
  } else {
    normalOnB = -outward;
    pointOnB = ballCentre - outward * ballShape.getMargin();
  }
  return true;
}

class TriggerConvexAlgorithm final : public btConvexConvexAlgorithm {
 public:
  using btConvexConvexAlgorithm::btConvexConvexAlgorithm;

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* result) override {
    // The first time through Bullet, which sets up the pair's manifold.
    auto* manifold = const_cast<btPersistentManifold*>(getManifold());
    btVector3 normalOnB, pointOnB;
    btScalar depth;
    if (!manifold || !(BallDeepInBox(a, b, normalOnB, pointOnB, depth) ||
                       BallApartFromBox(a, b, normalOnB, pointOnB, depth))) {
      btConvexConvexAlgorithm::processCollision(a, b, info, result);
      return;
    }
    result->setPersistentManifold(manifold);
    // Bullet keeps points up to the breaking threshold apart, as GJK hands them over.
    if (depth <= manifold->getContactBreakingThreshold()) {
      result->addContactPoint(normalOnB, pointOnB, depth);
    }
    result->refreshContactPoints();
  }
};

class TriggerAwareConvexPairs final : public btCollisionAlgorithmCreateFunc {
 public:
  TriggerAwareConvexPairs(const btConvexConvexAlgorithm::CreateFunc& usual,
                          btConvexPenetrationDepthSolver* margin)
      : usual_(usual), margin_(margin) {}

  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override {
    bool trigger = TagOf(a->getCollisionObject()).trigger || TagOf(b->getCollisionObject()).trigger;
    if (trigger) {
      void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerConvexAlgorithm));
      return new (memory) TriggerConvexAlgorithm(info.m_manifold, info, a, b, margin_,
                                                 usual_.m_numPerturbationIterations,
                                                 usual_.m_minimumPointsPerturbationThreshold);
    }
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btConvexConvexAlgorithm));
    return new (memory) btConvexConvexAlgorithm(info.m_manifold, info, a, b, usual_.m_pdSolver,
                                                usual_.m_numPerturbationIterations,
                                                usual_.m_minimumPointsPerturbationThreshold);
  }

 private:
  const btConvexConvexAlgorithm::CreateFunc& usual_;
  btConvexPenetrationDepthSolver* margin_;
};

class CollisionConfiguration final : public btDefaultCollisionConfiguration {
 public:
  CollisionConfiguration()
      : btDefaultCollisionConfiguration(PoolSizes()),
        convexPairs_(static_cast<btConvexConvexAlgorithm::CreateFunc&>(*m_convexConvexCreateFunc),
                     &marginDepth_) {}

  btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int type0, int type1) override {
    // A group of still solids against a convex shape; a compound meets it child by child.
    if (type0 == StillGroupShape::TYPE && btBroadphaseProxy::isConvex(type1)) return &groupFirst_;
    if (type1 == StillGroupShape::TYPE && btBroadphaseProxy::isConvex(type0)) return &groupSecond_;
    btCollisionAlgorithmCreateFunc* usual =
        btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(type0, type1);
    return usual == m_convexConvexCreateFunc ? &convexPairs_ : usual;
  }

 private:
  // Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms, about 4 MB
  // that a new process touches page by page before its first step. A level keeps far fewer
  // pairs alive at once (the hand's bones and what they overlap); past the pools Bullet takes
  // its blocks from the heap.
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = POOLED_PAIRS;
    info.m_defaultMaxCollisionAlgorithmPoolSize = POOLED_PAIRS;
    info.m_customCollisionAlgorithmMaxElementSize = sizeof(StillGroupAlgorithm);
    return info;
  }
  static constexpr int POOLED_PAIRS = 256;

  MarginDepth marginDepth_;
  TriggerAwareConvexPairs convexPairs_;
  StillGroupPairs groupFirst_{false};
  StillGroupPairs groupSecond_{true};
};

}  // namespace

std::unique_ptr<btDefaultCollisionConfiguration> MakeCollisionConfiguration() {
  return std::make_unique<CollisionConfiguration>();
}

}  // namespace engine::physics_internal
