#include "game/GameApp.h"

#include "engine/assets/BuildSettings.h"
#include "engine/core/Layers.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/platform/Storage.h"
#include "engine/services/Analytics.h"
#include "game/GameTypes.h"
#include "game/debug/ScreenshoterInput.h"

namespace game {

GameApp::GameApp(GameAppOptions options) : options_(std::move(options)) {
  RegisterGameTypes();
  if (options_.dataFolder) engine::Storage::SetDataFolder(*options_.dataFolder);
  if (options_.seed) engine::Random::InitState(*options_.seed);
  assets_ = std::make_unique<engine::AssetDatabase>(options_.assetsFolder);
  // The settings name every level; a run loads the ones it plays, when it plays them.
  assets_->SetDeferTemplates(true);
  // A level's keys are kept as what each changes of its key template, not as copied objects.
  assets_->SetCompactInstances(true);
  world_ = std::make_unique<engine::World>(*assets_);
  engine::World* world = world_.get();
  engine::AnalyticsClient::Shared().SetClock([world] { return static_cast<double>(world->time.time); });
  // Layer names come first: every object file may name its layer.
  build_ = assets_->Load<engine::BuildSettings>(engine::BuildSettings::ASSET_PATH);
  if (build_) engine::Layers::SetNames(build_->layers);
}

GameApp::~GameApp() {
  engine::AnalyticsClient::Shared().SetClock(nullptr);
  world_.reset();
}

bool GameApp::Boot() {
  if (!build_ || build_->scenes.empty()) {
    engine::Log::Error("no scene to start: " + std::string(engine::BuildSettings::ASSET_PATH) +
                       " under " + options_.assetsFolder.string() + " lists none");
    return false;
  }
  world_->SetBuildScenes(build_->scenes);
  if (!world_->LoadSceneNow(0)) return false;
  // Key C asks for a screenshot: a window captures its next frame; a headless run says why
  // there is none rather than doing nothing.
  ScreenshoterInput* keys = ScreenshoterInput::Instance.get();
  if (keys && keys->keyDownEvent) {
    keys->keyDownEvent->AddListener([this] {
      if (screenshotKey_) {
        screenshotKey_();
      } else {
        engine::Log::Warning("screenshot (key C): a headless run draws nothing to capture");
      }
    });
  }
  return true;
}

void GameApp::Step() { Step(options_.frameTime); }

void GameApp::Step(float frameTime) { world_->Step(frameTime); }

void GameApp::RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Step();
}

}  // namespace game
