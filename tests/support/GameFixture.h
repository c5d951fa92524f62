/*
 * Runs game logic in a world whose levels, settings and scene are JSON text put together by the
 * test. A test normally calls AddLevel, hands the returned paths to BuildGame in a SettingsSpec,
 * then calls StartLevel, which needs the scene list that BuildGame sets. Storage, analytics, the
 * social SDK and the random generator are process-wide, so the constructor puts them in a known
 * state and the destructor resets all but the generator. Save files and analytics go to a
 * temporary folder, where Saved and AnalyticsLines read them back.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/platform/Storage.h"
#include "engine/services/Analytics.h"
#include "engine/services/SocialSdk.h"
#include "game/GameTypes.h"
#include "game/level/Key.h"
#include "game/progression/GameManager.h"
#include "game/progression/PlayerSavesData.h"
#include "game/progression/SaveSystem.h"
#include "support/TempDir.h"

namespace testsupport {

// A game scene built from small in-memory assets over a real, empty data folder. Levels are
// made with AddLevel; the settings, the scene and the save file follow the test's needs.
class GameFixture : public ::testing::Test {
 protected:
  GameFixture() : assets_("/nonexistent-assets") {
    game::RegisterGameTypes();
    engine::Storage::SetDataFolder(data_.Path());
    engine::AnalyticsClient::Shared().ResetForTests();
    engine::SocialSdk::ResetForTests();
    // A fixed seed makes random choices repeat from run to run.
    engine::Random::InitState(1234);
    world_ = std::make_unique<engine::World>(assets_);
    engine::World* world = world_.get();
    // Events are timed by the world's own clock, which moves with Step. The lambda holds a raw
    // pointer, so it may be called only while world_ is alive.
    engine::AnalyticsClient::Shared().SetClock([world] { return double(world->time.time); });
  }
  ~GameFixture() override {
    // The world goes first, so that whatever its objects do while being destroyed still meets the
    // test's data folder.
    world_.reset();
    engine::AnalyticsClient::Shared().ResetForTests();
    engine::SocialSdk::ResetForTests();
    engine::Storage::ResetDataFolderForTests();
  }

  // A level template: a straight path and one key per letter (W white, B black, X bonus,
  // R multiplier reset).
  std::string AddLevel(const std::string& name, const std::string& keys = "WWB",
                       bool randomColours = false, int colourIndex = 0,
                       const std::string& logic = "LevelLogic") {
    std::ostringstream children;
    // The index is also the z position: "WWB" puts white keys at 0 and 1 and a black one at 2. A
    // letter other than B, X or R gives a white key. The path ends at z = 20 whatever the number
    // of keys.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const char* type = keys[i] == 'B' ? "Black" : keys[i] == 'X' ? "Bonus" : keys[i] == 'R' ? "BonusRemove" : "White";
      children << (i ? "," : "") << R"({"name": "Key )" << i << R"(", "position": [0, 0, )" << i
               << R"(], "components": [{"type": "Key", "keyType": ")" << type << R"("}]})";
    }
    std::string path = "levels/" + name + ".prefab.json";
    std::ostringstream json;
    json << R"({"type": "Prefab", "root": {"name": ")" << name << R"(", "components": [{"type": ")"
         << logic << R"(", "useRandomColorScheme": )" << (randomColours ? "true" : "false")
         << R"(, "colorSchemeIndex": )" << colourIndex << R"(, "energyPercent": 0.5}],
         "children": [{"name": "Path", "components": [{"type": "PathComponent",
                        "anchors": [[0, 0, 0], [0, 0, 20]]}]},
                      {"name": "Keys", "children": [)"
         << children.str() << "]}]}}";
    Load(path, json.str());
    return path;
  }

  struct SettingsSpec {
    std::vector<std::string> main = {};
    std::vector<std::string> random = {};
    std::vector<std::string> bonus = {};
    int bonusLevelEvery = 3;
    int presets = 4;
  };

  // Settings, the scene around a game manager, and the scene list.
  void BuildGame(const SettingsSpec& spec) {
    auto list = [](const std::vector<std::string>& paths) {
      std::string out = "[";
      for (std::size_t i = 0; i < paths.size(); ++i) {
        // An empty path becomes a JSON null, so a test can leave a hole in a list: {"a", ""} gives
        // ["a", null].
        out += (i ? ", " : "") + (paths[i].empty() ? std::string("null") : '"' + paths[i] + '"');
      }
      return out + "]";
    };
    std::string presets = "[";
    for (int i = 0; i < spec.presets; ++i) {
      // Each preset gets its own colours, so a test can tell which was applied: preset 2 has 0.2
      // as the first fog component and as the second world component.
      presets += (i ? ", " : "") + std::string(R"({"id": )") + std::to_string(i) +
                 R"(, "fog": [)" + std::to_string(0.1 * i) + R"(, 0, 0, 1], "world": [0, )" +
                 std::to_string(0.1 * i) + ", 0, 1]}";
    }
    presets += "]";
    Load("settings/gameplay.asset.json",
         R"({"type": "GameplaySettings", "bonusLevelEvery": )" + std::to_string(spec.bonusLevelEvery) +
             R"(, "sceneColors": )" + presets + R"(, "MainLevelsList": )" + list(spec.main) +
             R"(, "RandomLevelsList": )" + list(spec.random) + R"(, "BonusLevelsList": )" +
             list(spec.bonus) + "}");
    Load("materials/world.mat.json", R"({"type": "Material", "colors": [{"name": "_Color", "value": "#FFFFFF"}]})");
    Load("settings/audio.asset.json", R"({"type": "AudioManager"})");
    Load("settings/saves_debug.asset.json", R"({"type": "SavesDebug"})");
    Load("scenes/game.scene.json", R"({"type": "Scene", "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "Analytics", "components": [{"type": "AnalyticsManager"}]},
      {"name": "Social", "components": [{"type": "SocialSdkInit"}]},
      {"name": "Confetti", "active": false},
      {"name": "Game Manager", "components": [{"type": "GameManager",
        "gameplaySettings": "settings/gameplay.asset.json",
        "savesDebug": "settings/saves_debug.asset.json",
        "audioManagerData": "settings/audio.asset.json",
        "konfetiFX": {"ref": "Confetti"},
        "worldMaterials": ["materials/world.mat.json"]}]}]})");
    world_->SetBuildScenes({"scenes/game.scene.json"});
  }

  engine::Object* Load(const std::string& path, const std::string& text) {
    engine::Object* loaded = assets_.LoadFromText(path, text);
    // The message, with its call to front(), is evaluated only when the expectation fails, so an
    // empty error list is not read.
    EXPECT_TRUE(assets_.errors().empty()) << path << ": " << assets_.errors().front().ToString();
    return loaded;
  }

  // Loads the game scene (as each level start does), with the given record saved first.
  game::GameManager& StartLevel() {
    engine::LogCapture quiet;
    // A negative index means that no scene is active yet, so the first one is loaded at once.
    // Later calls request the load and step a frame to let it happen.
    if (world_->activeSceneBuildIndex() < 0) {
      EXPECT_TRUE(world_->LoadSceneNow(0));
    } else {
      world_->LoadScene(0);
      world_->Step(1.0f / 60);
    }
    world_->Step(1.0f / 60);  // Start: the level start is reported
    return *game::GameManager::Instance;
  }
  void Save(const game::PlayerSavesData& record) { game::SaveSystem::SavePlayer(record); }
  game::PlayerSavesData Saved() {
    engine::LogCapture quiet;
    // With no record to load, the test gets a default one.
    return game::SaveSystem::LoadPlayer().value_or(game::PlayerSavesData{});
  }

  std::vector<std::string> AnalyticsLines() {
    // A missing file gives an empty list, as the first getline fails.
    std::ifstream in(data_ / "analytics.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Declared first and so destroyed last: the folder outlives the database and the world.
  TempDir data_;
  engine::AssetDatabase assets_;
  std::unique_ptr<engine::World> world_;
};

}  // namespace testsupport
