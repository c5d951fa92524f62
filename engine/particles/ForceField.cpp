#include "engine/particles/ForceField.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"

namespace engine {

void ForceField::VisitFields(FieldVisitor& v) {
  v.Field("strength", strength);
  v.Field("range", range);
  v.Field("falloff", falloff);
  v.Field("drag", drag);
  v.Field("killRadius", killRadius);
}

void ForceField::OnEnable() {
  if (registered_) return;
  ForceFieldSystem::Of(world()).Add(*this);
  registered_ = true;
}

void ForceField::OnDisable() {
  if (!registered_) return;
  registered_ = false;
  if (auto* system = world().GetSystem<ForceFieldSystem>()) system->Remove(*this);
}

void ForceField::OnDestroy() {
  OnDisable();
}

// --- the world's fields ---

ForceFieldSystem& ForceFieldSystem::Of(World& world) {
  if (auto* existing = world.GetSystem<ForceFieldSystem>()) return *existing;
  return world.AddSystem(std::make_unique<ForceFieldSystem>());
}

void ForceFieldSystem::Add(ForceField& field) {
  fields_.push_back(&field);
  // Room for every field, so that sampling never grows the list.
  samples_.reserve(fields_.capacity());
}

void ForceFieldSystem::Remove(ForceField& field) {
  // Order kept: the sum over the fields then comes out the same from run to run.
  std::erase(fields_, &field);
}

std::span<const ForceFieldSample> ForceFieldSystem::Sample(int layerMask) {
  samples_.clear();
  const auto mask = static_cast<unsigned>(layerMask);
  for (const ForceField* field : fields_) {
    const int layer = field->gameObject().layer;
    if (layer < 0 || layer >= 32 || (mask & (1u << layer)) == 0) continue;
    ForceFieldSample sample;
    sample.centre = field->transform().position();
    sample.strength = field->strength;
    sample.range = std::max(0.0f, field->range);
    sample.falloff = field->falloff;
    sample.killRadius = std::max(0.0f, field->killRadius);
    // A fraction lost per second becomes a rate, so that the braking does not depend on the
    // frame rate and several fields add up.
    const float drag = std::clamp(field->drag, 0.0f, 1.0f);
    sample.dragRate = drag >= 1 ? std::numeric_limits<float>::infinity() : -std::log1p(-drag);
    samples_.push_back(sample);
  }
  return samples_;
}

// --- what the fields do ---

ForceFieldEffect EvaluateForceFields(std::span<const ForceFieldSample> fields,
                                     Vector3 worldPosition) {
  ForceFieldEffect effect;
  for (const ForceFieldSample& field : fields) {
    const Vector3 toCentre = field.centre - worldPosition;
    const float distanceSquared = SqrMagnitude(toCentre);
    if (field.range > 0 && distanceSquared > field.range * field.range) continue;
    effect.dragRate += field.dragRate;
    // At the centre itself there is no direction to pull in.
    if (distanceSquared <= 1e-12f) continue;
    const float distance = std::sqrt(distanceSquared);
    float weight = 1;
    switch (field.falloff) {
      case ForceFalloff::None:
        break;
      case ForceFalloff::Linear:
        if (field.range > 0) weight = 1 - distance / field.range;
        break;
      case ForceFalloff::InverseSquare:
        weight = distanceSquared > 1 ? 1 / distanceSquared : 1;
        break;
    }
    effect.acceleration += toCentre * (field.strength * weight / distance);
  }
  return effect;
}

bool ReachesForceFieldKillRadius(std::span<const ForceFieldSample> fields, Vector3 from,
                                 Vector3 to) {
  const Vector3 path = to - from;
  const float length = SqrMagnitude(path);
  for (const ForceFieldSample& field : fields) {
    if (field.killRadius <= 0) continue;
    // The point of the step's path nearest the centre.
    float t = length > 0 ? Dot(field.centre - from, path) / length : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector3 nearest = from + path * t;
    if (SqrMagnitude(field.centre - nearest) <= field.killRadius * field.killRadius) return true;
  }
  return false;
}

}  // namespace engine
