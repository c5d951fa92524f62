#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class GameplaySettings;

// The key layout of a level, as the level tools made it. Play reads only bonusLength.
class KeysGenerator : public engine::Behaviour {
 public:
  int bonusLength = 20;  // keys of the bonus run; one bonus key costs 1 / bonusLength energy
  engine::Ref<GameplaySettings> gameplaySettings;
  engine::Ref<engine::GameObject> bonusTextUI;
  std::vector<engine::Ref<engine::GameObject>> xTexts;

  void VisitFields(engine::FieldVisitor& v) override;

 private:
  float intervalBetween = 1;
};

}  // namespace game
