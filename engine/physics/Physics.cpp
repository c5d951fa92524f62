/*
 * Answers ray queries on a world and turns layer names into bit masks. A query goes to the world's
 * physics system if there is one, while LayerMask brings its bits and names into agreement
 * whenever its fields are visited.
 */
#include "engine/physics/Physics.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

bool Physics::queriesHitTriggers = true;

Transform* RaycastHit::transform() const {
  return collider ? &collider->transform() : nullptr;
}

namespace {

template <class Names>
int MaskOf(const Names& names) {
  unsigned mask = 0;
  for (const auto& name : names) {
    int layer = Layers::NameToLayer(name);
    // Unknown names come back negative and add no bit. Layers 0 and 3 give 1 | 8 = 9.
    if (layer >= 0) mask |= 1u << layer;
  }
  return static_cast<int>(mask);
}

}  // namespace

int LayerMask::GetMask(std::initializer_list<std::string_view> layerNames) {
  return MaskOf(layerNames);
}

int LayerMask::NameToLayer(std::string_view layerName) {
  return Layers::NameToLayer(layerName);
}

void LayerMask::VisitFields(FieldVisitor& v) {
  // The names stand for the value only while they still spell it (code may have set the value).
  if (!names_.empty() && MaskOf(names_) != value) names_.clear();
  v.Field("value", value);
  v.Field("layers", names_);
  // Names left after the visit override the visited value; without names that value stands.
  if (!names_.empty()) value = MaskOf(names_);
}

bool Physics::Raycast(const World& world, const Ray& ray, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction queryTriggers) {
  // In, unlike Of, never creates a system. Without one the query misses and hit is left as it was.
  auto* system = PhysicsSystem::In(world);
  if (!system) return false;
  bool hitTriggers = queryTriggers == QueryTriggerInteraction::UseGlobal
                         ? queriesHitTriggers
                         : queryTriggers == QueryTriggerInteraction::Collide;
  return system->Raycast(ray, hit, maxDistance, layerMask, hitTriggers);
}

}  // namespace engine
