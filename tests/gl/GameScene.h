#pragma once

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "game/GameApp.h"
#include "support/TempDir.h"

namespace gltest {

// The real game from the shipped assets, on one level (every level list names it), played by
// the autoplay bot from a new record: what a player sees, for the renderer to draw.
class GameScene {
 public:
  explicit GameScene(const std::string& level = "levels/level_05.prefab.json",
                     bool autoplay = true);
  ~GameScene();

  game::GameApp& app() { return *app_; }
  engine::World& world() { return app_->world(); }
  bool booted() const { return booted_; }
  void Frames(int frames);

 private:
  testsupport::TempDir data_;
  std::unique_ptr<game::GameApp> app_;
  bool booted_ = false;
};

}  // namespace gltest
