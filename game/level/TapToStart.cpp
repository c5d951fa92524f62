/*
 * Each frame, turns a mouse press into PlayerSkippedMainMenu while no UIManager exists and the
 * control state is TapOff; the cast leaves levels that aren't a StandardLevelLogic alone.
 */
#include "game/level/TapToStart.h"

#include "engine/core/World.h"
#include "game/level/StandardLevelLogic.h"
#include "game/progression/GameManager.h"
#include "game/ui/UIManager.h"

namespace game {

void TapToStart::Update() {
  if (UIManager::Instance) return;
  GameManager* manager = GameManager::Instance.get();
  if (!manager || manager->currentControlState != GameManager::ControlState::TapOff) return;
  auto* level = dynamic_cast<StandardLevelLogic*>(LevelLogic::Instance.get());
  if (level && world().input.GetMouseButtonDown(0)) level->PlayerSkippedMainMenu();
}

}  // namespace game
