/*
 * Turns the first touch by a pressed-down hand into a pickup: burst, sound, animation and energy,
 * all within one trigger call. The star object itself stays until its animation's event comes back
 * through OnAnimationEvent to DestroyEvent. In between, the actived flag keeps further touches
 * from paying again.
 */
#include "game/level/Star.h"

#include "engine/anim/Animator.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Log.h"
#include "engine/text/StringBuilder.h"
#include "game/audio/GameSounds.h"
#include "game/level/LevelLogic.h"
#include "game/level/ParticlesPoolSystem.h"
#include "game/level/Player.h"

namespace game {

void Star::OnTriggerEnter(engine::Collider& other) {
  // Every bone of the hand enters on its own.
  engine::StringBuilder& line = engine::StringBuilder::Shared();
  line.Clear().Append("star ").Append(gameObject().name()).Append(" touched by ");
  engine::Log::Info(line.Append(other.gameObject().name()).View());
  Player* player = other.GetComponent<Player>();
  // A touch with the hand up leaves actived false, so a later entry with the hand down can still
  // take the star.
  if (!player || actived || !player->tapIsDown) return;
  if (engine::GameObject* burst = particlesStars.get()) {
    // From the particle pool, prepared when the level loaded: a pickup makes no object.
    const auto* effect = burst->GetComponent<engine::ParticleSystem>();
    const engine::Vector3 position = transform().position();
    const engine::Quaternion rotation = transform().rotation();
    // The null test comes first because the pool call dereferences effect; either failure falls
    // back to a fresh copy.
    if (!effect || !ParticlesPoolSystem::CreateParticlesGM(*effect, position, rotation)) {
      world().Instantiate(*burst, position, rotation);
    }
  }
  sounds::Star(transform().position());
  if (auto* animator = GetComponentInChildren<engine::Animator>()) animator->Play("StarDestroy");
  if (LevelLogic* level = LevelLogic::Instance.get()) level->AddEnergy(20);
  actived = true;
}

void Star::OnAnimationEvent(std::string_view function) {
  if (function == "DestroyEvent") DestroyEvent();
}

void Star::DestroyEvent() {
  // Detached before the Destroy below, which would otherwise take this child along with the star.
  if (engine::GameObject* kept = particles.get()) kept->transform().SetParent(nullptr);
  world().Destroy(&gameObject());
}

void Star::VisitFields(engine::FieldVisitor& v) {
  v.Field("particles", particles);
  v.Field("particlesStars", particlesStars);
  v.Field("pointsAdd", pointsAdd);
  // A star that begins with this true ignores touches, as nothing here resets it.
  v.Field("actived", actived);
}

}  // namespace game
