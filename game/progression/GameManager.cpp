/*
 * Carries a scene from start-up to the finish of its level: it loads the save record, picks and
 * instantiates a level, colours it, brings up the UI and books the result. One shared save record
 * links the two ends, since the counters, list index and colour choice written at a finish decide
 * what the next start-up picks. The properties of the current level are filled while it is chosen
 * and read again by the start report and the finish. Wins move the player along the main list and
 * then onto the random one, with bonus levels in between, while a loss leaves the choice as it
 * was.
 */
#include "game/progression/GameManager.h"

#include <algorithm>
#include <numeric>

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/math/Saturating.h"
#include "engine/platform/Log.h"
#include "engine/services/Haptics.h"
#include "game/level/KeyVisuals.h"
#include "game/level/LevelLogic.h"
#include "game/level/ParticlesPoolSystem.h"
#include "game/progression/AnalyticsManager.h"
#include "game/progression/AudioManager.h"
#include "game/progression/GameplaySettings.h"
#include "game/progression/SaveSystem.h"
#include "game/progression/SavesDebug.h"
#include "game/progression/TalvrinExtensions.h"
#include "game/ui/UIManager.h"

namespace game {

using Talvrin::Extensions::TalvrinExtensions;
using LevelType = LoadedLevelProperties::LevelType;

void GameManager::VisitFields(engine::FieldVisitor& v) {
  v.Field("uiManagerTemplate", uiManagerTemplate);
  v.Field("gameplaySettings", gameplaySettings);
  v.Field("savesDebug", savesDebug);
  v.Field("audioManagerData", audioManagerData);
  v.Field("konfetiFX", konfetiFX);
  v.Field("worldMaterials", worldMaterials);
  v.Field("grayIcon", grayIcon);
  v.Field("greenIcon", greenIcon);
}

// The order matters: choosing a level reads the save record and settings published by the first
// step, and the level copy is handed to the particle pool made by the second. The UI comes last,
// when the level and its properties exist.
void GameManager::Awake() {
  InitializeOtherSettings();
  InitializeParticlePoolSystem();
  InitializeLevel();
  InitializeUIManager();
}

// Relies on Awake having chosen the level. The started count sent here already includes this
// start, and the name is empty when no level could be chosen.
void GameManager::Start() {
  AnalyticsManager* analytics = AnalyticsManager::Instance.get();
  if (!analytics) {
    engine::Log::Error("no analytics manager in the scene: the level start is not reported");
    return;
  }
  const LoadedLevelProperties& level = currentLevelProperties_;
  analytics->OnLevelStart(level.Current_Level_Number, level.Name,
                          playerSavesData->Started_Levels_Count, level.Randomly_Selected);
}

// --- start-up ---

std::shared_ptr<PlayerSavesData> GameManager::GetPlayerSaves(SavesDebug* debug) {
  std::optional<PlayerSavesData> loaded = SaveSystem::LoadPlayer();
  auto record =
      std::make_shared<PlayerSavesData>(loaded ? *loaded : PlayerSavesData::CreateNewSavesData());
  // The debug asset shares this very record rather than a copy, so a change made through it is
  // seen by the game and goes into the next save.
  if (debug) debug->savesData = record;
  return record;
}

void GameManager::SavePlayer() {
  if (bookingFinish_) {
    saveHeld_ = true;
    return;
  }
  if (playerSavesData) SaveSystem::SavePlayer(*playerSavesData);
}

// A finish is booked with one write. The finish screen books the currency and saves before the
// counters and the next level change; written at once, a crash between that write and the next
// would leave a file with the reward but not the win, and the replayed level would pay it again.
// So saves asked for while the booking runs are held and written once, at its end.
class GameManager::BookingSaves {
 public:
  // The flag is a plain bool, so bookings must not nest: the inner one's end would let saves
  // through while the outer is still running.
  BookingSaves() { bookingFinish_ = true; }
  ~BookingSaves() {
    // Lowered before the save below, which would otherwise be held again and never reach the disk.
    bookingFinish_ = false;
    if (saveHeld_) {
      saveHeld_ = false;
      SavePlayer();
    }
  }
  BookingSaves(const BookingSaves&) = delete;
  BookingSaves& operator=(const BookingSaves&) = delete;
};

void GameManager::InitializeOtherSettings() {
  playerSavesData = GetPlayerSaves(savesDebug.get());
  Instance = this;
  GameplaySettings::Instance = gameplaySettings;
  if (AudioManager* audio = audioManagerData.get()) audio->SoundsON = playerSavesData->AudioOn;
  mainCamera_ = engine::Camera::main(world());
  engine::Haptics::SetHapticsActive(true);
}

void GameManager::InitializeParticlePoolSystem() {
  if (ParticlesPoolSystem::Instance) return;
  world().CreateGameObject("[ ParticlesPoolSystem ]")->AddComponent<ParticlesPoolSystem>();
}

void GameManager::InitializeLevel() {
  PlayerSavesData& saves = *playerSavesData;
  // Counted in memory here and written by the save at the end of GenerateLevel, which also happens
  // when no level is found.
  saves.Started_Levels_Count = engine::SaturatingAdd(saves.Started_Levels_Count, 1);

  currentLevelProperties_ = LoadedLevelProperties{};
  LoadedLevelProperties& level = currentLevelProperties_;
  level.Start_Scene_Time = world().time.time;
  // With 4 standard levels completed this is level 5 and the next is 6. A bonus level gets the
  // same numbers, as it does not add to the standard count.
  level.Current_Level_Number = engine::SaturatingAdd(saves.Completed_Standard_Levels_Count, 1);
  level.Next_Level_Number = engine::SaturatingAdd(saves.Completed_Standard_Levels_Count, 2);

  GameplaySettings* settings = gameplaySettings.get();
  if (!settings) {
    engine::Log::Error("the game manager has no gameplay settings: no level can be chosen");
    GenerateLevel(nullptr);
    return;
  }

  const LevelLogic* chosen = nullptr;
  auto& bonusLevels = settings->GetBonusLevelsList();
  // With bonusLevelEvery at 3, the third standard win since the last bonus makes the next level a
  // bonus one. A value below 1 turns bonus levels off.
  bool bonus = !bonusLevels.empty() && settings->bonusLevelEvery >= 1 &&
               saves.Standard_Levels_Completed_After_Bonus >= settings->bonusLevelEvery;
  if (bonus) {
    level.Type = LevelType::Bonus;
    // Bonus levels are first played in list order and then at random: with 4 in the list, counts 0
    // to 3 pick by index and 4 onwards picks randomly.
    if (saves.Completed_Bonus_Levels_Count >= static_cast<int>(bonusLevels.size())) {
      level.Randomly_Selected = true;
      chosen = TalvrinExtensions::GetRandomItem(bonusLevels).get();
    } else {
      level.Randomly_Selected = false;
      chosen = TalvrinExtensions::GetItemNOrZero(bonusLevels, saves.Completed_Bonus_Levels_Count).get();
    }
  } else {
    level.Type = LevelType::Standard;
    level.Randomly_Selected = saves.Get_Level_From_Random_List;
    auto* levels = saves.Get_Level_From_Random_List ? &settings->GetRandomLevelsList()
                                                    : &settings->GetMainLevelsList();
    if (levels->empty()) {
      // The settings are expected to rule this out; play something rather than nothing.
      engine::Log::Error(saves.Get_Level_From_Random_List
                             ? "the random level list is empty: playing from the main list"
                             : "the main level list is empty: playing from the random list");
      // Only this start uses the other list. The saved flag stays as it was, so the next start
      // tries the player's own list first.
      levels = saves.Get_Level_From_Random_List ? &settings->GetMainLevelsList()
                                                : &settings->GetRandomLevelsList();
    }
    if (!levels->empty()) {
      chosen = TalvrinExtensions::GetItemNOrZero(*levels, saves.Current_Level_Index).get();
    }
  }
  GenerateLevel(chosen);
}

void GameManager::GenerateLevel(const LevelLogic* levelTemplate) {
  LoadedLevelProperties& level = currentLevelProperties_;
  if (!levelTemplate) {
    engine::Log::Error("no level to play: the level lists are empty");
    // Colours are still set without a level, so the empty scene gets a preset, and the save keeps
    // the started count.
    SetSceneColors(level.Type == LevelType::Bonus, level.Randomly_Selected, false, 0);
    SavePlayer();
    return;
  }
  level.Name = levelTemplate->gameObject().name();
  // The plain keys come without their looks, which a pool lends to those near the camera.
  KeyVisuals::Templates keyLooks = KeyVisuals::Templates::For(*levelTemplate, world().assets());
  LevelLogic* copy = world().Instantiate(*levelTemplate, keyLooks.standIns());
  if (!keyLooks.empty()) KeyVisuals::AddTo(*copy, std::move(keyLooks));
  if (ParticlesPoolSystem* pool = ParticlesPoolSystem::Instance.get()) pool->PrepareFor(*copy);
  SetSceneColors(level.Type == LevelType::Bonus, level.Randomly_Selected,
                 copy->useRandomColorScheme, copy->colorSchemeIndex);
  SavePlayer();
}

void GameManager::InitializeUIManager() {
  // The screens arrive with the UI template; without one there is nothing to bring up.
  if (!uiManagerTemplate) return;
  // An existing UI manager is reused, but the two calls below run for every scene, since each has
  // its own level to show.
  if (!UIManager::Instance) UIManager::Instance = world().Instantiate(*uiManagerTemplate);
  UIManager::Instance->Initialize();
  UIManager::Instance->LaunchSceneUI();
}

// --- colour presets ---

void GameManager::SetSceneColors(bool bonusLevel, bool randomLevel, bool random,
                                 int colorSchemeIndex) {
  GameplaySettings* settings = gameplaySettings.get();
  if (!settings || settings->sceneColors.empty()) {
    engine::Log::Error("the gameplay settings hold no colour preset");
    return;
  }
  const auto& presets = settings->sceneColors;
  const int count = static_cast<int>(presets.size());
  PlayerSavesData& saves = *playerSavesData;

  int index;
  if (bonusLevel) {
    // A bonus level neither reads nor writes the saved preset, so the colours chosen for the
    // standard level around it are kept.
    index = random ? TalvrinExtensions::GetRandomIndex(presets) : colorSchemeIndex;
  } else if (saves.Color_Preset_Selected) {
    // A standard level keeps its colours through every retry; only a win clears the flag and
    // allows a new choice.
    index = saves.Current_Color_Preset_Index;
  } else {
    index = randomLevel || random ? TalvrinExtensions::GetRandomIndex(presets) : colorSchemeIndex;
    // Two standard levels in a row never share a preset; moved on once, not compared again.
    if (index == saves.Previous_Color_Preset_Index) {
      // With 5 presets and the last one used before, 4 becomes 5 and wraps to 0. With a single
      // preset it wraps back to the same one.
      index += 1;
      if (index >= count) index = 0;
    }
    saves.Color_Preset_Selected = true;
    saves.Current_Color_Preset_Index = index;
  }
  // A stale saved index or a preset that does not exist falls back to the first (so does a
  // negative one, which only damaged data can hold).
  if (index >= count || index < 0) index = 0;
  currentColorPresetIndex_ = index;
  SetColorPreset(index);
}

void GameManager::SetColorPreset(int index) {
  GameplaySettings* settings = gameplaySettings.get();
  if (!settings || index < 0 || index >= static_cast<int>(settings->sceneColors.size())) {
    engine::Log::Error("no colour preset " + std::to_string(index));
    return;
  }
  auto& presets = settings->sceneColors;
  currentColorPresetIndex_ = index;
  const SceneColors& preset = presets[static_cast<std::size_t>(index)];
  world().renderSettings.fogColor = preset.fog;
  if (engine::Camera* camera = mainCamera_.get()) camera->backgroundColor = preset.fog;
  for (const auto& material : worldMaterials) {
    if (material) material->SetColor(HASH_MAT_Color, preset.world);
  }
  // Exactly one preset carries the green icon, so the marks have to be rewritten for the whole
  // list at each change.
  for (std::size_t i = 0; i < presets.size(); ++i) {
    presets[i].Curr = static_cast<int>(i) == index ? greenIcon : grayIcon;
  }
}

// --- the end of a level ---

void GameManager::PlayerFinishedLevel(bool win, bool showFinishUI) {
  LoadedLevelProperties& level = currentLevelProperties_;
  // Only the first call counts. A second one, even with the opposite result, changes no counter
  // and reports nothing.
  if (level.Level_Is_Finished) return;
  level.Level_Is_Finished = true;
  level.Player_Won = win;
  level.Game_Session_Duration = world().time.time - level.Start_Scene_Time;

  PlayerSavesData& saves = *playerSavesData;
  // Lives until the function returns, so its destructor runs after every change below and makes
  // the single write.
  BookingSaves oneWrite;
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    analytics->OnLevelFinish(level.Current_Level_Number, level.Name, saves.Started_Levels_Count,
                             level.Randomly_Selected, win, level.Game_Session_Duration);
  }
  if (showFinishUI) {
    // Shown before the counters move, so during this call the screen still finds the save's
    // progress as it was while the level was played.
    if (UIManager* ui = UIManager::Instance.get()) ui->ShowFinishScreen();
  }

  if (level.Type == LevelType::Bonus) {
    // Bonus levels count as completed whether won or lost, and either way the wait for the next
    // one starts again from 0.
    saves.Completed_Bonus_Levels_Count =
        engine::SaturatingAdd(saves.Completed_Bonus_Levels_Count, 1);
    saves.Standard_Levels_Completed_After_Bonus = 0;
    CreateKonfetiFX();
  } else if (win) {
    saves.Completed_Standard_Levels_Count =
        engine::SaturatingAdd(saves.Completed_Standard_Levels_Count, 1);
    saves.Standard_Levels_Completed_After_Bonus =
        engine::SaturatingAdd(saves.Standard_Levels_Completed_After_Bonus, 1);
    saves.Previous_Color_Preset_Index = saves.Current_Color_Preset_Index;
    saves.Color_Preset_Selected = false;
    // Must be set before GetRandomLevelIndex is called below, which uses this name to avoid
    // offering the same level again.
    saves.Previous_Standard_Level_Name = level.Name;
    GameplaySettings* settings = gameplaySettings.get();
    int mainCount = settings ? static_cast<int>(settings->GetMainLevelsList().size()) : 0;
    // Once the main list is exhausted the game stays on the random list for good.
    const int nextIndex = engine::SaturatingAdd(saves.Current_Level_Index, 1);
    // With 10 main levels, winning index 8 leads to 9, and winning index 9 gives 10, which is past
    // the end and switches to the random list. Without settings the main count is 0, so the switch
    // happens at once.
    if (saves.Get_Level_From_Random_List || nextIndex >= mainCount) {
      saves.Current_Level_Index = GetRandomLevelIndex();
      saves.Get_Level_From_Random_List = true;
    } else {
      saves.Current_Level_Index = nextIndex;
      saves.Get_Level_From_Random_List = false;
    }
    CreateKonfetiFX();
  } else {
    // The level index, list flag and colours are left alone, so the next standard start offers the
    // same level again.
    saves.Failed_Levels_Count = engine::SaturatingAdd(saves.Failed_Levels_Count, 1);
  }
  // Still inside the booking, so this only marks a save as due; it ensures a write even if the
  // finish screen asked for none.
  SavePlayer();
}

int GameManager::GetRandomLevelIndex() {
  GameplaySettings* settings = gameplaySettings.get();
  if (!settings) return 0;
  const auto& levels = settings->GetRandomLevelsList();
  std::vector<int> candidates(levels.size());
  std::iota(candidates.begin(), candidates.end(), 0);
  while (!candidates.empty()) {
    // Draws positions in the list, not levels. A rejected position is removed, so the loop ends
    // after at most as many draws as there are levels.
    int pick = TalvrinExtensions::GetRandomItem(candidates);
    if (levels[static_cast<std::size_t>(pick)]->gameObject().name() !=
        playerSavesData->Previous_Standard_Level_Name) {
      return pick;
    }
    candidates.erase(std::find(candidates.begin(), candidates.end(), pick));
  }
  // Every random level carries the name just won (or there is none): a repeat cannot be avoided.
  return levels.empty() ? 0 : engine::Random::Range(0, static_cast<int>(levels.size()));
}

void GameManager::CreateKonfetiFX() {
  if (engine::GameObject* confetti = konfetiFX.get()) confetti->SetActive(true);
}

}  // namespace game
