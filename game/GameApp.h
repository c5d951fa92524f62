#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/BuildSettings.h"
#include "engine/core/World.h"

namespace game {

struct GameAppOptions {
  std::filesystem::path assetsFolder;
  std::optional<std::filesystem::path> dataFolder;  // else the player's data folder
  std::optional<std::uint32_t> seed;                // else seeded from the clock
  float frameTime = 1.0f / 60.0f;                   // the fixed frame of headless runs
};

// The game put together: the assets, the world, the scene list and the services, booted on
// the first scene. The executable, the end-to-end runs and the scene tests all start here.
class GameApp {
 public:
  explicit GameApp(GameAppOptions options);
  ~GameApp();

  // Loads the build settings and the first scene. False (with the reason logged) when the
  // assets cannot start a game.
  bool Boot();
  // What the screenshot key (C) does, as set when it is pressed (before or after Boot): a
  // windowed run captures its next frame. Without one the key says there is nothing to capture.
  void SetScreenshotKeyAction(std::function<void()> action) { screenshotKey_ = std::move(action); }
  // One frame of options().frameTime, or of the time given (a windowed run's measured frame).
  void Step();
  void Step(float frameTime);
  void RunFrames(int frames);

  engine::World& world() { return *world_; }
  engine::AssetDatabase& assets() { return *assets_; }
  const GameAppOptions& options() const { return options_; }

 private:
  GameAppOptions options_;
  std::unique_ptr<engine::AssetDatabase> assets_;
  std::unique_ptr<engine::World> world_;
  engine::BuildSettings* build_ = nullptr;
  std::function<void()> screenshotKey_;
};

}  // namespace game
