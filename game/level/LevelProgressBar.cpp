/*
 * Caches the image beside it at the start, then polls the current level every frame, skipping
 * frames that lack either.
 */
#include "game/level/LevelProgressBar.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "game/level/LevelLogic.h"

namespace game {

void LevelProgressBar::Start() { line = GetComponent<engine::Image>(); }

void LevelProgressBar::Update() {
  LevelLogic* level = LevelLogic::Instance.get();
  if (!line || !level) return;
  line->fillAmount = level->LevelProgress();
}

}  // namespace game
