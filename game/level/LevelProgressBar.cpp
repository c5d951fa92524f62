#include "game/level/LevelProgressBar.h"

#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "game/level/LevelLogic.h"
#include "game/level/Player.h"

namespace game {

void LevelProgressBar::Start() { line = GetComponent<engine::Image>(); }

void LevelProgressBar::Update() {
  if (!player) player = world().FindObjectOfType<Player>();
  LevelLogic* level = LevelLogic::Instance.get();
  if (!player || !line || !level || level->pathLength() <= 0) return;
  line->fillAmount = player->distanceTravelled / level->pathLength();
}

}  // namespace game
