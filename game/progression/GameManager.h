#pragma once

#include <memory>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/progression/LoadedLevelProperties.h"
#include "game/progression/PlayerSavesData.h"

namespace engine {
class GameObject;
}

namespace game {

class UIManager;
class GameplaySettings;
class SavesDebug;
class AudioManager;
class LevelLogic;

// Runs one level from the scene load to its booking: loads the progress, chooses the level and
// its colours, creates it, brings up the UI, and books the result. Each scene load makes a new
// one.
class GameManager : public engine::Behaviour {
 public:
  enum class ControlState : int { TapOff, TapOn };

  static inline thread_local engine::Ref<GameManager> Instance;  // one game per thread
  // The live save record, shared with the saves debug asset; replaced at each load.
  static inline thread_local std::shared_ptr<PlayerSavesData> playerSavesData;

  static inline const int HASH_ANIM_GetUpFromBack = engine::Animator::StringToHash("GetUpFromBack");
  static inline const int HASH_ANIM_GetUpFromBelly = engine::Animator::StringToHash("GetUpFromBelly");
  static inline const int HASH_ANIM_Walk = engine::Animator::StringToHash("Walk");
  static inline const int HASH_ANIM_Wrong = engine::Animator::StringToHash("Wrong");
  static inline const int HASH_MAT_MainTex = engine::Shader::PropertyToID("_MainTex");

  engine::Ref<UIManager> uiManagerTemplate;
  engine::Ref<GameplaySettings> gameplaySettings;
  engine::Ref<SavesDebug> savesDebug;
  engine::Ref<AudioManager> audioManagerData;
  engine::Ref<engine::GameObject> konfetiFX;
  std::vector<engine::Ref<engine::Material>> worldMaterials;
  engine::Ref<engine::Texture> grayIcon;
  engine::Ref<engine::Texture> greenIcon;

  ControlState currentControlState = ControlState::TapOff;

  const LoadedLevelProperties& currentLevelProperties() const { return currentLevelProperties_; }
  int currentColorPresetIndex() const { return currentColorPresetIndex_; }
  engine::Camera* mainCamera() const { return mainCamera_.get(); }

  // Books the end of the level, once: reports it, shows the finish screen, updates the progress
  // and the next level, and saves.
  void PlayerFinishedLevel(bool win, bool showFinishUI);
  // Writes the live record; while a finish is being booked the write is held until its end.
  static void SavePlayer();
  // The record in the save file, or a new one; the saves debug asset, when given, shows it.
  static std::shared_ptr<PlayerSavesData> GetPlayerSaves(SavesDebug* savesDebug);
  // The character's death marks the level lost without booking it.
  void SetPlayerWon(bool won) { currentLevelProperties_.Player_Won = won; }
  // Applies the colour preset at a valid index.
  void SetColorPreset(int index);

  void Awake() override;
  void Start() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  static inline const int HASH_MAT_Color = engine::Shader::PropertyToID("_Color");

  void InitializeOtherSettings();
  void InitializeParticlePoolSystem();
  void InitializeLevel();
  void InitializeUIManager();
  void GenerateLevel(const LevelLogic* levelTemplate);
  void SetSceneColors(bool bonusLevel, bool randomLevel, bool random, int colorSchemeIndex);
  int GetRandomLevelIndex();
  void CreateKonfetiFX();

  class BookingSaves;
  static inline thread_local bool bookingFinish_ = false;
  static inline thread_local bool saveHeld_ = false;

  engine::Ref<engine::Camera> mainCamera_;
  LoadedLevelProperties currentLevelProperties_;
  int currentColorPresetIndex_ = 0;
};

constexpr auto EnumNames(GameManager::ControlState) {
  return std::array<std::string_view, 2>{"TapOff", "TapOn"};
}

}  // namespace game
