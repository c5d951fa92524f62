#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class Player;

// The optional obstacle a key carries.
class KeyObstacle : public engine::Behaviour {
 public:
  bool isObstacle = false;
  engine::Ref<engine::GameObject> holder;  // the obstacle's visible object

  // Shows the obstacle exactly when the key carries one.
  void Init();
  // Kills the character when this key carries an obstacle.
  void ObstacleCheck(Player& player);

  void Start() override { Init(); }
  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
