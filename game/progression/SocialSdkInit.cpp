/*
 * Starts the SDK when it is not yet running; in that case activation waits for the init callback,
 * which reports it only if the start succeeded.
 */
#include "game/progression/SocialSdkInit.h"

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/services/SocialSdk.h"

namespace game {

void SocialSdkInit::Awake() {
  if (engine::SocialSdk::IsInitialized()) {
    engine::SocialSdk::ActivateApp();
    return;
  }
  engine::World* world = &this->world();
  engine::SocialSdk::Init(&SocialSdkInit::InitCallback,
                          [world](bool isGameShown) { OnHideGame(*world, isGameShown); });
}

void SocialSdkInit::InitCallback() {
  if (engine::SocialSdk::IsInitialized()) {
    engine::SocialSdk::ActivateApp();
  } else {
    engine::Log::Info("Failed to Initialize the Social SDK");
  }
}

void SocialSdkInit::OnHideGame(engine::World& world, bool isGameShown) {
  // Returning sets the scale to 1, whatever it was before the game was covered.
  world.time.timeScale = isGameShown ? 1.0f : 0.0f;
}

}  // namespace game
