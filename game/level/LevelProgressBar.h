#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
}

namespace game {

class Player;

// Fills its image in proportion to the distance the character has walked along the path.
class LevelProgressBar : public engine::Behaviour {
 public:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<Player> player;
  engine::Ref<engine::Image> line;
};

}  // namespace game
