#include "game/level/Star.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Log.h"
#include "game/level/LevelLogic.h"
#include "game/level/ParticlesPoolSystem.h"
#include "game/level/Player.h"

namespace game {

namespace {

// Every bone of the hand enters on its own: the line is built in one buffer, one per thread as
// a game has its thread. A star's Awake makes it, with room to spare, so that the first pickup
// allocates nothing.
std::string& TouchLine() {
  thread_local std::string line = [] {
    std::string made;
    made.reserve(128);
    return made;
  }();
  return line;
}

}  // namespace

void Star::Awake() { TouchLine(); }

void Star::OnTriggerEnter(engine::Collider& other) {
  std::string& touchLine = TouchLine();
  touchLine.assign("star ")
      .append(gameObject().name())
      .append(" touched by ")
      .append(other.gameObject().name());
  engine::Log::Info(touchLine);
  Player* player = other.GetComponent<Player>();
  if (!player || actived || !player->tapIsDown) return;
  if (engine::GameObject* burst = particlesStars.get()) {
    // From the particle pool, prepared when the level loaded: a pickup makes no object.
    const auto* effect = burst->GetComponent<engine::ParticleSystem>();
    const engine::Vector3 position = transform().position();
    const engine::Quaternion rotation = transform().rotation();
    if (!effect || !ParticlesPoolSystem::CreateParticlesGM(*effect, position, rotation)) {
      world().Instantiate(*burst, position, rotation);
    }
  }
  if (auto* animator = GetComponentInChildren<engine::Animator>()) animator->Play("StarDestroy");
  if (LevelLogic* level = LevelLogic::Instance.get()) level->AddEnergy(20);
  actived = true;
}

void Star::OnAnimationEvent(std::string_view function) {
  if (function == "DestroyEvent") DestroyEvent();
}

void Star::DestroyEvent() {
  if (engine::GameObject* kept = particles.get()) kept->transform().SetParent(nullptr);
  world().Destroy(&gameObject());
}

void Star::VisitFields(engine::FieldVisitor& v) {
  v.Field("particles", particles);
  v.Field("particlesStars", particlesStars);
  v.Field("pointsAdd", pointsAdd);
  v.Field("actived", actived);
}

}  // namespace game
