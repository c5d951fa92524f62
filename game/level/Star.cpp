#include "game/level/Star.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Log.h"
#include "game/level/LevelLogic.h"
#include "game/level/Player.h"

namespace game {

void Star::OnTriggerEnter(engine::Collider& other) {
  // Every bone of the hand enters on its own: the line is built in one reused buffer.
  static std::string line;
  line.assign("star ").append(gameObject().name()).append(" touched by ").append(other.gameObject().name());
  engine::Log::Info(line);
  Player* player = other.GetComponent<Player>();
  if (!player || actived || !player->tapIsDown) return;
  if (particlesStars) {
    world().Instantiate(*particlesStars, transform().position(), transform().rotation());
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
