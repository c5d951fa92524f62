#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/assets/ScriptableObject.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace game {

class Key;
class Player;
class LevelLogic;
class DebugLevelSO;

// One colour preset: the fog (also the camera background) and the colour of the world
// materials.
struct SceneColors {
  int id = 0;
  engine::Ref<engine::Texture> Curr;  // marker icon: green for the applied preset, gray otherwise
  engine::Color fog{0.5f, 0.5f, 0.5f, 1};
  engine::Color world{0.5f, 0.5f, 0.5f, 1};

  void VisitFields(engine::FieldVisitor& v) {
    v.Field("id", id);
    v.Field("Curr", Curr);
    v.Field("fog", fog);
    v.Field("world", world);
  }
};

// The tunable values of the game and its catalogue of levels.
class GameplaySettings : public engine::ScriptableObject {
 public:
  enum class ControlType : int { Type1, Type2 };

  struct FXAndWeight {
    engine::Ref<engine::ParticleSystem> ps;
    int createOnStart = 0;
  };

  static inline thread_local engine::Ref<GameplaySettings> Instance;  // one game per thread

  ControlType controlType = ControlType::Type1;
  float mainPlayerMovingSpeed = 5;
  engine::Vector3 cameraOffset;
  float cameraSpeed = 5;
  engine::Vector3 cameraRotation;
  float cameraRotationSpeed = 5;
  engine::Ref<Key> keyTemplate;
  engine::Ref<Key> keyBackTemplate;
  engine::Ref<Player> playerTemplate;
  engine::Ref<engine::ParticleSystem> correntNoteFX;
  engine::Ref<engine::ParticleSystem> wrongNoteFX;
  engine::Ref<engine::Material> whiteKeyMaterial;
  engine::Ref<engine::Material> blackKeyMaterial;
  engine::Ref<engine::Material> finishMaterial;
  std::vector<engine::Ref<engine::Material>> bonusMaterials;
  std::vector<SceneColors> sceneColors;
  engine::Ref<DebugLevelSO> debugLevel;
  int bonusLevelEvery = 0;
  std::vector<engine::Ref<LevelLogic>> BonusLevelsList;
  std::vector<engine::Ref<LevelLogic>> MainLevelsList;
  std::vector<engine::Ref<LevelLogic>> RandomLevelsList;

  // Each removes the list's empty and destroyed entries in place, then returns the list itself,
  // so indices kept in the save record always refer to the compact list.
  std::vector<engine::Ref<LevelLogic>>& GetMainLevelsList();
  std::vector<engine::Ref<LevelLogic>>& GetRandomLevelsList();
  std::vector<engine::Ref<LevelLogic>>& GetBonusLevelsList();

  // The effects the particle pool prepares when it is created.
  std::array<FXAndWeight, 2> GetParticlesTemplates() const;

  void VisitFields(engine::FieldVisitor& v) override;

 private:
  // The bonus list is offered for editing only while bonus levels are on.
  bool ShowBonusLevelsList() const { return bonusLevelEvery > 0; }
};

constexpr auto EnumNames(GameplaySettings::ControlType) {
  return std::array<std::string_view, 2>{"Type1", "Type2"};
}

}  // namespace game
