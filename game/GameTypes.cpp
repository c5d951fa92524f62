#include "game/GameTypes.h"

#include "engine/core/EngineTypes.h"
#include "engine/core/TypeRegistry.h"
#include "game/level/BonusLevelLogic.h"
#include "game/level/Key.h"
#include "game/level/LevelLogic.h"
#include "game/level/ParticlesPoolSystem.h"
#include "game/level/Player.h"
#include "game/progression/AnalyticsManager.h"
#include "game/progression/AudioManager.h"
#include "game/progression/DebugLevelSO.h"
#include "game/progression/GameManager.h"
#include "game/progression/GameplaySettings.h"
#include "game/progression/SavesDebug.h"
#include "game/progression/SocialSdkInit.h"
#include "game/ui/UIManager.h"

namespace game {

void RegisterGameTypes() {
  engine::RegisterEngineTypes();
  engine::TypeRegistry& registry = engine::TypeRegistry::Global();
  // Settings assets.
  registry.Register<GameplaySettings>("GameplaySettings");
  registry.Register<AudioManager>("AudioManager");
  registry.Register<DebugLevelSO>("DebugLevelSO");
  registry.Register<SavesDebug>("SavesDebug");
  // Behaviours.
  registry.Register<GameManager>("GameManager");
  registry.Register<AnalyticsManager>("AnalyticsManager");
  registry.Register<SocialSdkInit>("SocialSdkInit");
  registry.Register<LevelLogic>("LevelLogic");
  registry.Register<BonusLevelLogic>("BonusLevelLogic");
  registry.Register<Key>("Key");
  registry.Register<Player>("Player");
  registry.Register<ParticlesPoolSystem>("ParticlesPoolSystem");
  registry.Register<UIManager>("UIManager");
}

}  // namespace game
