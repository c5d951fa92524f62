/*
 * Hands out the level lists cleaned of dead entries, names the effects to pool, and exposes the
 * settings by field name. The three list getters share one pruning helper that edits the member
 * list itself, so a call can shorten a list and shift the indices behind a removed entry.
 */
#include "game/progression/GameplaySettings.h"

#include "game/level/Key.h"
#include "game/level/LevelLogic.h"
#include "game/level/Player.h"
#include "game/progression/DebugLevelSO.h"

namespace game {

namespace {
// Drops the levels that are gone or could not be loaded. A level not loaded yet stays: asking
// would load it, and a run loads only the levels it plays.
std::vector<engine::Ref<LevelLogic>>& Pruned(std::vector<engine::Ref<LevelLogic>>& list) {
  std::erase_if(list, [](const engine::Ref<LevelLogic>& level) {
    // The deferred test must come first: for a level not yet loaded, && stops there and the truth
    // test that would load it never runs. With [loaded, gone, deferred] the middle entry goes and
    // the deferred one moves from index 2 to 1.
    return !level.IsDeferred() && !level;
  });
  return list;
}
}  // namespace

std::vector<engine::Ref<LevelLogic>>& GameplaySettings::GetMainLevelsList() {
  return Pruned(MainLevelsList);
}

std::vector<engine::Ref<LevelLogic>>& GameplaySettings::GetRandomLevelsList() {
  return Pruned(RandomLevelsList);
}

std::vector<engine::Ref<LevelLogic>>& GameplaySettings::GetBonusLevelsList() {
  return Pruned(BonusLevelsList);
}

std::array<GameplaySettings::FXAndWeight, 2> GameplaySettings::GetParticlesTemplates() const {
  return {FXAndWeight{correntNoteFX, 3}, FXAndWeight{wrongNoteFX, 3}};
}

// Passes the level lists as stored, without pruning, so a visit by itself drops no entries.
void GameplaySettings::VisitFields(engine::FieldVisitor& v) {
  v.Field("controlType", controlType);
  v.Field("mainPlayerMovingSpeed", mainPlayerMovingSpeed);
  v.Field("cameraOffset", cameraOffset);
  v.Field("cameraSpeed", cameraSpeed);
  v.Field("cameraRotation", cameraRotation);
  v.Field("cameraRotationSpeed", cameraRotationSpeed);
  v.Field("keyTemplate", keyTemplate);
  v.Field("keyBackTemplate", keyBackTemplate);
  v.Field("playerTemplate", playerTemplate);
  v.Field("correntNoteFX", correntNoteFX);
  v.Field("wrongNoteFX", wrongNoteFX);
  v.Field("whiteKeyMaterial", whiteKeyMaterial);
  v.Field("blackKeyMaterial", blackKeyMaterial);
  v.Field("finishMaterial", finishMaterial);
  v.Field("bonusMaterials", bonusMaterials);
  v.Field("sceneColors", sceneColors);
  v.Field("debugLevel", debugLevel);
  v.Field("bonusLevelEvery", bonusLevelEvery);
  v.Field("BonusLevelsList", BonusLevelsList);
  v.Field("MainLevelsList", MainLevelsList);
  v.Field("RandomLevelsList", RandomLevelsList);
}

}  // namespace game
