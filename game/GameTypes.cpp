/*
 * Fills two global tables that let data files reach C++ code by name: the type registry, which
 * maps a name to a component or settings class, and the method registry, which maps a name to a
 * member function a UI button can call. RegisterGameTypes is the one way in, and it runs
 * RegisterOnce through a once-flag, engine types first and then the game's own. GameApp calls it
 * at the very start of its constructor, before the asset database exists, so the names are in
 * place before anything is loaded. A new component, settings asset or button operation that data
 * refers to needs its own line here.
 */
#include "game/GameTypes.h"

#include <mutex>

#include "engine/EngineTypes.h"
#include "engine/core/TypeRegistry.h"
#include "game/editor_tools/AnimationFrameCopy.h"
#include "game/editor_tools/ConvertJoints.h"
#include "game/editor_tools/RagdollCopyPast.h"
#include "game/editor_tools/SetMeshEdgePosition.h"
#include "game/editor_tools/SetPivotCenterOfMesh.h"
#include "game/level/BonusKeyboard.h"
#include "game/level/BonusLevelLogic.h"
#include "game/level/BonusPianoKey.h"
#include "game/level/CannonConfetti.h"
#include "game/level/Final.h"
#include "game/level/Key.h"
#include "game/level/KeyObstacle.h"
#include "game/level/KeysGenerator.h"
#include "game/level/LevelProgressBar.h"
#include "game/level/LevelLogic.h"
#include "game/level/LevelSong.h"
#include "game/level/ParticlesPoolSystem.h"
#include "game/level/NoteMove.h"
#include "game/level/Player.h"
#include "game/level/RotatingObstacle.h"
#include "game/level/SpawnNote.h"
#include "game/level/StandardLevelLogic.h"
#include "game/level/Star.h"
#include "game/level/TapToStart.h"
#include "game/progression/AnalyticsManager.h"
#include "game/progression/AudioManager.h"
#include "game/progression/DebugLevelSO.h"
#include "game/progression/GameManager.h"
#include "game/progression/GameplaySettings.h"
#include "game/progression/SavesDebug.h"
#include "game/progression/SocialSdkInit.h"
#include "engine/core/MethodRegistry.h"
#include "game/ui/CreativesHandInput.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_CreativesHand.h"
#include "game/ui/UI_CurrencyAmount.h"
#include "game/debug/DebugPanelSwitch.h"
#include "game/debug/ScreenshoterInput.h"
#include "game/debug/UI_DebugDropdown.h"
#include "game/debug/UI_DebugFPS.h"
#include "game/debug/UI_DebugInputField.h"
#include "game/debug/UI_DebugMenu.h"
#include "game/debug/UI_DebugToggle.h"
#include "game/ui/UI_FinishParticles.h"
#include "game/ui/UI_FinishScreen.h"
#include "game/ui/UI_GameplayScreen.h"
#include "game/ui/UI_LaunchScreen.h"
#include "game/ui/UI_ScenesTransition.h"

namespace game {

namespace {

// Has no guard of its own against a second run; the once-flag in RegisterGameTypes provides it, so
// call that instead.
void RegisterOnce() {
  engine::RegisterEngineTypes();
  engine::TypeRegistry& registry = engine::TypeRegistry::Global();
  // Settings assets.
  registry.Register<GameplaySettings>("GameplaySettings");
  // A settings asset despite its name: the level sounds reach it through GameManager's
  // audioManagerData and read the sound switch and the game-over clip from it.
  registry.Register<AudioManager>("AudioManager");
  registry.Register<DebugLevelSO>("DebugLevelSO");
  registry.Register<SavesDebug>("SavesDebug");
  // Behaviours.
  registry.Register<GameManager>("GameManager");
  registry.Register<AnalyticsManager>("AnalyticsManager");
  registry.Register<SocialSdkInit>("SocialSdkInit");
  registry.Register<LevelLogic>("LevelLogic");
  registry.Register<StandardLevelLogic>("StandardLevelLogic");
  registry.Register<BonusLevelLogic>("BonusLevelLogic");
  registry.Register<BonusKeyboard>("BonusKeyboard");
  registry.Register<BonusPianoKey>("BonusPianoKey");
  registry.Register<Key>("Key");
  registry.Register<LevelSong>("LevelSong");
  registry.Register<KeyObstacle>("KeyObstacle");
  registry.Register<KeysGenerator>("KeysGenerator");
  registry.Register<RotatingObstacle>("RotatingObstacle");
  registry.Register<Star>("Star");
  registry.Register<CannonConfetti>("CannonConfetti");
  registry.Register<Final>("Final");
  registry.Register<Player>("Player");
  registry.Register<SpawnNote>("SpawnNote");
  registry.Register<NoteMove>("NoteMove");
  registry.Register<LevelProgressBar>("LevelProgressBar");
  registry.Register<TapToStart>("TapToStart");
  registry.Register<ParticlesPoolSystem>("ParticlesPoolSystem");
  // The screens.
  registry.Register<UIManager>("UIManager");
  registry.Register<UI_LaunchScreen>("UI_LaunchScreen");
  registry.Register<UI_GameplayScreen>("UI_GameplayScreen");
  registry.Register<UI_FinishScreen>("UI_FinishScreen");
  registry.Register<UI_FinishParticles>("UI_FinishParticles");
  registry.Register<UI_ScenesTransition>("UI_ScenesTransition");
  registry.Register<UI_CreativesHand>("UI_CreativesHand");
  registry.Register<UI_CurrencyAmount>("UI_CurrencyAmount");
  // No include above is named after SetScore; its declaration comes in through one of the other
  // headers.
  registry.Register<SetScore>("SetScore");
  registry.Register<CreativesHandInput>("CreativesHandInput");
  // The debug tools.
  registry.Register<UI_DebugMenu>("UI_DebugMenu");
  // The panel's controls are registered as their concrete kinds. Their common base,
  // UI_DebugMenuComponent, has no entry, so a further kind of control needs a line of its own.
  registry.Register<UI_DebugDropdown>("UI_DebugDropdown");
  registry.Register<UI_DebugInputField>("UI_DebugInputField");
  registry.Register<UI_DebugToggle>("UI_DebugToggle");
  registry.Register<UI_DebugFPS>("UI_DebugFPS");
  registry.Register<DebugPanelSwitch>("DebugPanelSwitch");
  // GameApp::Boot looks for this type's Instance once the first scene is loaded and hangs the
  // screenshot action on it. If none came up, Boot still succeeds and adds no listener.
  registry.Register<ScreenshoterInput>("ScreenshoterInput");

  // The editor tools, which a template may carry; they take no part in play.
  registry.Register<RagdollCopyPast>("RagdollCopyPast");
  registry.Register<ConvertJoints>("ConvertJoints");
  registry.Register<AnimationFrameCopy>("AnimationFrameCopy");
  registry.Register<SetMeshEdgePosition>("SetMeshEdgePosition");
  registry.Register<SetPivotCenterOfMesh>("SetPivotCenterOfMesh");

  // What the screens' buttons call, by name in the UI template.
  engine::MethodRegistry& methods = engine::MethodRegistry::Global();
  // The compiler checks the member pointer but not the string, so a misspelled name still builds.
  // Renaming a C++ method leaves the data working as long as the string stays the same.
  methods.Register<UIManager>("StartGameplayButtonPressed", &UIManager::StartGameplayButtonPressed);
  methods.Register<UIManager>("ReloadSceneButton", &UIManager::ReloadSceneButton);
  methods.Register<UI_LaunchScreen>("SoundButtonPressed", &UI_LaunchScreen::SoundButtonPressed);
  // Opening and closing through UI_DebugMenu does not change whether the panel is visible. That
  // half belongs to ShowPanel and HidePanel below, so a button that should do both has to be wired
  // to both.
  methods.Register<UI_DebugMenu>("OpenDebugPanel", &UI_DebugMenu::OpenDebugPanel);
  methods.Register<UI_DebugMenu>("CloseDebugPanel", &UI_DebugMenu::CloseDebugPanel);
  methods.Register<UI_DebugMenu>("SaveChangesButtonWasPressed", &UI_DebugMenu::SaveChangesButtonWasPressed);
  methods.Register<UI_DebugMenu>("ResetButtonWasPressed", &UI_DebugMenu::ResetButtonWasPressed);
  // The backquote key clicks the open or close button rather than calling these directly, so it
  // too depends on what the template wires to those buttons.
  methods.Register<DebugPanelSwitch>("ShowPanel", &DebugPanelSwitch::ShowPanel);
  methods.Register<DebugPanelSwitch>("HidePanel", &DebugPanelSwitch::HidePanel);
}

}  // namespace

void RegisterGameTypes() {
  // Filled once, then only read: the games of a `--jobs` run share the tables from their
  // threads.
  static std::once_flag registered;
  // Threads that arrive during the first call wait here until the tables are complete, so none
  // goes on with half of them. If RegisterOnce throws, the flag stays unset and the next call
  // starts it again from the top.
  std::call_once(registered, RegisterOnce);
}

}  // namespace game
