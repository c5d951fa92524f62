/*
 * Boots the shipped game with both of its level lists cut down to one chosen level, then lets a
 * test run it a number of frames at a time.
 */
#include "GameScene.h"

#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"
#include "engine/services/Analytics.h"
#include "engine/services/SocialSdk.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/level/LevelLogic.h"
#include "game/progression/GameplaySettings.h"
#include "support/ShippedGame.h"

namespace gltest {

GameScene::GameScene(const std::string& level, bool autoplay) {
  app_ = testsupport::MakeShippedGame(data_.Path(), 11);
  auto* settings = app_->assets().Load<game::GameplaySettings>("settings/gameplay.asset.json");
  engine::Ref<game::LevelLogic> chosen = app_->assets().Load<game::LevelLogic>(level);
  // Leaves booted_ false, with app_ made but never booted.
  if (!settings || !chosen) return;
  settings->MainLevelsList = {chosen};
  settings->RandomLevelsList = {chosen};
  settings->bonusLevelEvery = 0;
  if (autoplay) app_->world().input.AddSource(std::make_shared<game::AutoplayBot>());
  engine::LogCapture quiet;
  booted_ = app_->Boot();
}

GameScene::~GameScene() {
  // The app goes before the shared services are reset; data_ outlives this body and is destroyed
  // after it.
  app_.reset();
  engine::AnalyticsClient::Shared().ResetForTests();
  engine::SocialSdk::ResetForTests();
  engine::Storage::ResetDataFolderForTests();
}

void GameScene::Frames(int frames) {
  engine::LogCapture quiet;
  app_->RunFrames(frames);
}

}  // namespace gltest
