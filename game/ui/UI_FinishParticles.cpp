/*
 * Prepares and plays the currency burst of the finish screen and times the refreshes of the
 * currency labels to it. InitializeParticles chooses the texture for the current currency,
 * ActivateParticles shows the object and starts the timed routine, and ResetParticles returns both
 * object and forces to their resting state.
 */
#include "game/ui/UI_FinishParticles.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "game/progression/GameManager.h"
#include "game/ui/UIManager.h"

namespace game {

void UI_FinishParticles::VisitFields(engine::FieldVisitor& v) {
  v.Field("currencyParticleSystem", currencyParticleSystem);
  v.Field("particlesMaterial", particlesMaterial);
  v.Field("particlesMaterialTextures", particlesMaterialTextures);
}

void UI_FinishParticles::SetForces(bool enabled) {
  if (engine::ParticleSystem* ps = currencyParticleSystem.get()) ps->externalForces.enabled = enabled;
}

void UI_FinishParticles::InitializeParticles() {
  // The flag is set before the checks below, so the first call decides for good; the UI manager
  // and its currency type must be in place by then.
  if (particlesInitialized) return;
  particlesInitialized = true;
  UIManager* ui = UIManager::Instance.get();
  int index = -1;
  switch (ui ? ui->GetCurrencyType() : UIManager::CurrencyType::None) {
    case UIManager::CurrencyType::Coins: index = 0; break;
    case UIManager::CurrencyType::Gems: index = 1; break;
    case UIManager::CurrencyType::Dollars: index = 2; break;
    default: return;
  }
  engine::Material* material = particlesMaterial.get();
  // The texture list follows the order coins, gems, dollars. A list too short for the chosen index
  // leaves the material unchanged.
  if (!material || index >= static_cast<int>(particlesMaterialTextures.size())) return;
  material->SetTexture(GameManager::HASH_MAT_MainTex, particlesMaterialTextures[static_cast<std::size_t>(index)].get());
}

void UI_FinishParticles::ActivateParticles() {
  gameObject().SetActive(true);
  // Hiding the particles does not stop the label refreshes: the routine belongs to the UI, not
  // to the particles' object, which the continue button switches off.
  UIManager* ui = UIManager::Instance.get();
  const engine::Component& owner = ui ? static_cast<const engine::Component&>(*ui) : *this;
  engine::Routines::Start(owner, _AnimateCurrencyAmount(), engine::RoutineStep::FixedUpdate);
}

// The forces switch on at 0.3 s, and the labels refresh at about 1.1, 1.25 and 1.4 s. Each refresh
// also replays the update animations of the visible labels, so they pulse three times. The manager
// is looked up again in each round because it may have gone during a wait.
engine::Routine UI_FinishParticles::_AnimateCurrencyAmount() {
  co_await engine::WaitForSeconds(0.3f);
  SetForces(true);
  co_await engine::WaitForSeconds(0.8f);
  for (int loop = 0; loop < 3; ++loop) {
    if (UIManager* ui = UIManager::Instance.get()) ui->UpdateCurrencyAmountText();
    co_await engine::WaitForSeconds(0.15f);
  }
}

void UI_FinishParticles::ResetParticles() {
  gameObject().SetActive(false);
  // With the forces off again, the next burst has its first 0.3 s without them.
  SetForces(false);
}

void UI_FinishParticles::DisableParticles() { gameObject().SetActive(false); }

}  // namespace game
