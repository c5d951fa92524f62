#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace engine {
class Material;
class ParticleSystem;
class Texture;
}  // namespace engine

namespace game {

// The burst of currency particles on the finish screen: it takes the picture of the game's
// currency, is pulled toward the currency label a moment after it starts, and has the currency
// labels refreshed as it arrives.
class UI_FinishParticles : public engine::Behaviour {
 public:
  engine::Ref<engine::ParticleSystem> currencyParticleSystem;
  engine::Ref<engine::Material> particlesMaterial;
  std::vector<engine::Ref<engine::Texture>> particlesMaterialTextures;  // coins, gems, dollars

  void InitializeParticles();
  void ActivateParticles();
  void ResetParticles();
  void DisableParticles();

  bool initialized() const { return particlesInitialized; }
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  engine::Routine _AnimateCurrencyAmount();
  void SetForces(bool enabled);

  bool particlesInitialized = false;
};

}  // namespace game
