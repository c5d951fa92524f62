/*
 * Lets someone save, re-read or wipe the player's record by hand, working through the record that
 * savesData points to.
 */
#include "game/progression/SavesDebug.h"

#include "game/progression/GameManager.h"
#include "game/progression/SaveSystem.h"

namespace game {

void SavesDebug::SaveChanges() { SaveSystem::SavePlayer(*savesData); }

void SavesDebug::ReloadSaves() { GameManager::GetPlayerSaves(this); }

void SavesDebug::DeleteSaves() {
  SaveSystem::DeleteSaves();
  savesData = std::make_shared<PlayerSavesData>(PlayerSavesData::CreateNewSavesData());
}

}  // namespace game
