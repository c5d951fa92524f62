/*
 * One flag decides both the look and the effect. ObstacleCheck reads it at the moment of the call,
 * but the visible object follows a later change only when Init runs again.
 */
#include "game/level/KeyObstacle.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "game/level/Player.h"

namespace game {

void KeyObstacle::Init() {
  if (engine::GameObject* shown = holder.get()) shown->SetActive(isObstacle);
}

void KeyObstacle::ObstacleCheck(Player& player) {
  if (isObstacle) player.Dead();
}

void KeyObstacle::VisitFields(engine::FieldVisitor& v) {
  v.Field("isObstacle", isObstacle);
  v.Field("holder", holder);
}

}  // namespace game
