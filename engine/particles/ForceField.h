#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/WorldSystem.h"
#include "engine/math/Vector3.h"

namespace engine {

// How a field's pull weakens with the distance d from its centre. Linear fades to nothing at the
// range (no fading without a range); InverseSquare keeps the full strength within one unit of
// the centre and gives strength / d² beyond.
enum class ForceFalloff : int { None, Linear, InverseSquare };
constexpr auto EnumNames(ForceFalloff) {
  return std::array<std::string_view, 3>{"None", "Linear", "InverseSquare"};
}

// Pulls the particles of every particle system whose external-forces module is enabled toward
// the object's world position (reward particles flying into the currency label). Inside its
// range a field may also brake the particles (drag) and remove those that come within
// killRadius of the centre. The particle systems apply the fields themselves, in their own
// simulation step (ParticleSystem::Simulate), so a field always acts with the step's delta time
// and the centre's position of that moment.
class ForceField : public Behaviour {
 public:
  // Acceleration toward the centre in world units/s², at full strength; negative pushes away.
  float strength = 10;
  // Beyond this distance the field does nothing; 0 reaches everywhere.
  float range = 0;
  ForceFalloff falloff = ForceFalloff::None;
  // The fraction of a particle's speed lost per second inside the range: 0 none, 1 stops it at
  // once. Not weakened by the falloff.
  float drag = 0;
  // Particles passing within this distance of the centre die; 0 kills none.
  float killRadius = 0;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool registered_ = false;
};

// A field as one simulation step sees it: its settings and its centre in world space.
struct ForceFieldSample {
  Vector3 centre;
  float strength = 0;
  float range = 0;     // 0: unlimited
  float dragRate = 0;  // per second: speed is multiplied by exp(-dragRate * t)
  float killRadius = 0;
  ForceFalloff falloff = ForceFalloff::None;
};

// What the fields do at one point, per second.
struct ForceFieldEffect {
  Vector3 acceleration;  // world units/s²
  float dragRate = 0;
};

// The pull and drag of the sampled fields at a world position.
ForceFieldEffect EvaluateForceFields(std::span<const ForceFieldSample> fields,
                                     Vector3 worldPosition);
// Whether a particle moving from `from` to `to` (world space) in one step comes within a
// field's kill radius on the way, so that a fast particle cannot jump over the centre.
bool ReachesForceFieldKillRadius(std::span<const ForceFieldSample> fields, Vector3 from,
                                 Vector3 to);

// The enabled force fields of a world, for its particle systems to apply. It has no frame hook
// of its own. Its lists grow when fields are enabled; sampling allocates nothing.
class ForceFieldSystem final : public WorldSystem {
 public:
  // The world's force field system; added on first use.
  static ForceFieldSystem& Of(World& world);

  SystemOrder order() const override { return SystemOrder::ForceFields; }

  const std::vector<ForceField*>& fields() const { return fields_; }

  // The enabled fields on the layers of `layerMask` (bit n for layer n), with their centres as
  // they are now. The span stays valid until the next call.
  std::span<const ForceFieldSample> Sample(int layerMask);

 private:
  friend class ForceField;
  void Add(ForceField& field);
  void Remove(ForceField& field);

  std::vector<ForceField*> fields_;
  std::vector<ForceFieldSample> samples_;
};

}  // namespace engine
