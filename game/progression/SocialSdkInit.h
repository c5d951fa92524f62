#pragma once

#include "engine/core/Component.h"

namespace engine {
class World;
}

namespace game {

// Starts the social SDK on the first load of a run and reports every later opening of the game
// to it; freezes play while the SDK covers the game.
class SocialSdkInit : public engine::Behaviour {
 public:
  void Awake() override;

  static void InitCallback();
  // The SDK keeps the callbacks of its first start for the whole run, long after that scene's
  // object is gone, so they act on the world and never on this object.
  static void OnHideGame(engine::World& world, bool isGameShown);
};

}  // namespace game
