#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/core/World.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"
#include "engine/services/Analytics.h"
#include "engine/services/SocialSdk.h"
#include "game/GameApp.h"
#include "game/level/LevelLogic.h"
#include "game/level/Player.h"
#include "game/level/StandardLevelLogic.h"
#include "game/progression/GameManager.h"
#include "game/progression/GameplaySettings.h"
#include "support/ShippedGame.h"
#include "support/TempDir.h"

namespace testsupport {

// A finger on the screen for scene tests: held or lifted from the next frame on, dragged by
// some pixels per frame.
class Finger : public engine::InputSource {
 public:
  void Hold() { wantHeld_ = true; }
  void Lift() { wantHeld_ = false; }
  void Drag(float pixelsPerFrame) { drag_ = pixelsPerFrame; }
  void Poll(const engine::World&, engine::InputFrame& frame) override {
    if (wantHeld_ != frame.pointerHeld) {
      (wantHeld_ ? frame.pointerDown : frame.pointerUp) = true;
      frame.pointerHeld = wantHeld_;
    }
    if (drag_ != 0) {
      frame.pointerPosition.x += drag_;
      frame.pointerMoved = true;
    }
  }

 private:
  bool wantHeld_ = false;
  float drag_ = 0;
};

// The real game (scene, templates, settings) playing a small level laid out by the test: a
// straight path along +Z with one key per letter, a key every world unit.
//   W white  B black  X bonus  R multiplier reset  - no key
// Extra objects (stars, obstacles, drains) are placed at key slots with Put().
class PlayFixture : public ::testing::Test {
 protected:
  PlayFixture() {
    app_ = testsupport::MakeShippedGame(data_.Path(), 3);
    finger_ = std::make_shared<Finger>();
    app_->world().input.AddSource(finger_);
    settings_ = app_->assets().Load<game::GameplaySettings>("settings/gameplay.asset.json");
  }
  ~PlayFixture() override {
    app_.reset();
    engine::AnalyticsClient::Shared().ResetForTests();
    engine::SocialSdk::ResetForTests();
    engine::Storage::ResetDataFolderForTests();
  }

  // An object at a key slot: height above the keys and sideways offset (to the right).
  void Put(const std::string& prefab, int slot, float height = 0, float side = 0) {
    std::ostringstream entry;
    entry << R"({"prefab": ")" << prefab << R"(", "name": "Extra )" << extras_ << R"(", "position": [)"
          << side << ", " << height << ", " << (slot + 0.5f) << "]}";
    extrasJson_ += (extras_++ ? "," : "") + entry.str();
  }

  // Builds the level and starts the game on it (the launch state: taps off).
  void Start(const std::string& keys, float energy = 0.5f, bool finish = true) {
    std::ostringstream children;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const char* prefab = nullptr;
      switch (keys[i]) {
        case 'W': prefab = "prefabs/key_white.prefab.json"; break;
        case 'B': prefab = "prefabs/key_black.prefab.json"; break;
        case 'X': prefab = "prefabs/key_bonus.prefab.json"; break;
        case 'R': prefab = "prefabs/key_bonus_remove.prefab.json"; break;
        default: continue;
      }
      children << (children.tellp() > 0 ? "," : "") << R"({"prefab": ")" << prefab << R"(", "name": "Key )" << i
               << R"(", "position": [0, 0, )" << (i + 0.5f) << "]";
      if (keys[i] == 'X') {
        children << R"(, "objects": {"Label": {"components": {"TextLabel": {"text": "x)" << (2 + i % 9) << R"("}}}})";
      }
      children << "}";
    }
    float length = static_cast<float>(keys.size());
    std::ostringstream level;
    level << R"({"type": "Prefab", "root": {"name": "Test Level", "components": [
      {"type": "StandardLevelLogic", "energyPercent": )" << energy << R"(},
      {"type": "KeysGenerator", "bonusLength": 20}], "children": [
      {"name": "Path", "components": [{"type": "PathComponent", "anchors": [[0, 0, 0], [0, 0, )" << length << R"(]]}]},
      {"name": "Keys", "children": [)" << children.str() << R"(]},
      {"name": "Extras", "children": [)" << extrasJson_ << "]}";
    if (finish) {
      level << R"(, {"prefab": "prefabs/finish.prefab.json", "name": "Finish", "position": [0, 0, )" << length + 1.5f << "]}";
    }
    level << "]}}";
    auto* made = app_->assets().LoadFromText("levels/test_" + std::to_string(++levels_) + ".prefab.json", level.str());
    for (const auto& error : app_->assets().errors()) ADD_FAILURE() << error.ToString();
    ASSERT_NE(made, nullptr);
    settings_->MainLevelsList = {app_->assets().Load<game::LevelLogic>("levels/test_" + std::to_string(levels_) + ".prefab.json")};
    settings_->bonusLevelEvery = 0;
    engine::LogCapture quiet;
    ASSERT_TRUE(app_->Boot());
    Frames(1);
  }

  // Play begins as the start button would begin it.
  void Play() {
    level()->PlayerSkippedMainMenu();
  }

  void Frames(int n) { app_->RunFrames(n); }
  // Frames until the character has walked to `distance` (or a limit).
  void WalkTo(float distance, int limit = 2000) {
    for (int i = 0; i < limit && player()->distanceTravelled < distance; ++i) Frames(1);
  }

  engine::World& world() { return app_->world(); }
  game::StandardLevelLogic* level() { return dynamic_cast<game::StandardLevelLogic*>(game::LevelLogic::Instance.get()); }
  game::Player* player() { return level()->mainPlayer(); }
  game::GameManager& manager() { return *game::GameManager::Instance; }
  engine::GameObject* Find(const std::string& path) {
    engine::Transform* found = level()->transform().Find(path);
    return found ? &found->gameObject() : nullptr;
  }

  TempDir data_;
  std::unique_ptr<game::GameApp> app_;
  std::shared_ptr<Finger> finger_;
  game::GameplaySettings* settings_ = nullptr;
  std::string extrasJson_;
  int extras_ = 0;
  int levels_ = 0;
};

}  // namespace testsupport
