/*
 * Runs the real game application on the shipped assets folder, with a temporary folder for saved
 * data. The first suite loads the files, checks the settings' level lists and boots the game
 * scene. The second takes one level path at a time, makes that level the whole main list before
 * booting, and then either lets the autoplay bot play it to the end or measures where the
 * character stands at the start. The data folder is static state that outlives an application, so
 * both suites reset it when they finish.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "engine/platform/Storage.h"
#include "engine/render/Camera.h"
#include "game/GameApp.h"
#include "game/app/PlaySession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/level/BonusKeyboard.h"
#include "game/level/BonusLevelLogic.h"
#include "game/level/LevelLogic.h"
#include "game/progression/AnalyticsManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/GameplaySettings.h"
#include "support/TempDir.h"

namespace {

// The game's own data, as shipped: every file loads clean and the catalogue holds what the
// progression needs.
class ShippedContentTest : public ::testing::Test {
 protected:
  ShippedContentTest() {
    game::GameAppOptions options;
    options.assetsFolder = PIANOPATH_ASSETS_DIR;
    options.dataFolder = data_.Path();
    options.seed = 5;
    app_ = std::make_unique<game::GameApp>(options);
  }
  // This body runs before the members are destroyed, so the data folder is reset first, then the
  // application goes, and the temporary folder last.
  ~ShippedContentTest() override { engine::Storage::ResetDataFolderForTests(); }

  // Declared before app_ so that it is built first and destroyed last; the application uses its
  // path for as long as it lives.
  testsupport::TempDir data_;
  std::unique_ptr<game::GameApp> app_;
};

TEST_F(ShippedContentTest, EveryAssetFileLoadsWithoutProblems) {
  engine::LogCapture quiet;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(PIANOPATH_ASSETS_DIR)) {
    // Directories are skipped, but a regular file counts whatever its extension, so one that Load
    // answers with null fails the test.
    if (!entry.is_regular_file()) continue;
    // Assets are named relative to the assets folder with forward slashes; generic_string gives
    // that form on every platform.
    std::string path = std::filesystem::relative(entry.path(), PIANOPATH_ASSETS_DIR).generic_string();
    EXPECT_NE(app_->assets().Load(path), nullptr) << path;
    ++files;
  }
  // Without a lower bound, an empty or wrong folder would pass, as the loop would have nothing to
  // check.
  EXPECT_GT(files, 20);
  // A file can load and still leave an entry here, so each recorded error is a failure of its own.
  for (const auto& error : app_->assets().errors()) ADD_FAILURE() << error.ToString();
}

TEST_F(ShippedContentTest, CatalogueHoldsWhatTheProgressionNeeds) {
  auto* settings = app_->assets().Load<game::GameplaySettings>("settings/gameplay.asset.json");
  ASSERT_NE(settings, nullptr);
  // The list sizes are lower bounds, so levels can be added without touching this test, while the
  // bonus interval must match exactly.
  EXPECT_GE(settings->GetMainLevelsList().size(), 5u);
  EXPECT_GE(settings->GetRandomLevelsList().size(), 3u);
  EXPECT_GE(settings->GetBonusLevelsList().size(), 2u);
  EXPECT_EQ(settings->bonusLevelEvery, 3);
  EXPECT_GE(settings->sceneColors.size(), 4u);

  std::set<std::string> mainNames;
  for (const auto& level : settings->GetMainLevelsList()) mainNames.insert(level->gameObject().name());
  int shared = 0;
  for (const auto& level : settings->GetRandomLevelsList()) {
    // The comparison is by object name, and each match adds one. Names are compared rather than
    // pointers, so a separately loaded copy would count too.
    shared += mainNames.count(level->gameObject().name()) > 0;
    EXPECT_EQ(dynamic_cast<game::BonusLevelLogic*>(level.get()), nullptr);
  }
  EXPECT_GE(shared, 1) << "one random level also stands in the main list";
  for (const auto& level : settings->GetBonusLevelsList()) {
    const std::string& name = level->gameObject().name();
    EXPECT_NE(dynamic_cast<game::BonusLevelLogic*>(level.get()), nullptr) << name;
    auto* keyboard = level->GetComponentInChildren<game::BonusKeyboard>(true);
    ASSERT_NE(keyboard, nullptr) << name;
    // Watching without playing must run the bar dry before the melody ends.
    float notesToEmpty = std::ceil(level->energyPercent / keyboard->missedNoteCost);
    // Rounded up, this is the number of missed notes that empties the bar. With an energy of 0.5
    // and a cost of 0.125 it is 4, so a melody of 4 notes fails and one of 5 passes.
    EXPECT_LT(notesToEmpty, static_cast<float>(keyboard->melody.size())) << name;
  }
  for (const auto& preset : settings->sceneColors) EXPECT_TRUE(preset.Curr);
  EXPECT_TRUE(settings->playerTemplate);
  EXPECT_TRUE(settings->correntNoteFX);
  EXPECT_TRUE(settings->wrongNoteFX);
}

TEST_F(ShippedContentTest, GameSceneBootsWithItsParts) {
  // Created before Boot, so the error count checked below covers start-up as well as the two
  // frames.
  engine::LogCapture quiet;
  ASSERT_TRUE(app_->Boot());
  app_->RunFrames(2);
  engine::World& world = app_->world();
  EXPECT_NE(engine::Camera::main(world), nullptr);
  EXPECT_TRUE(game::AnalyticsManager::Instance);
  ASSERT_TRUE(game::GameManager::Instance);
  game::GameManager& manager = *game::GameManager::Instance;
  EXPECT_TRUE(manager.konfetiFX);
  EXPECT_FALSE(manager.konfetiFX->activeSelf()) << "the confetti waits for a booked finish";
  EXPECT_TRUE(manager.grayIcon && manager.greenIcon);
  EXPECT_FALSE(manager.worldMaterials.empty());
  EXPECT_TRUE(game::LevelLogic::Instance);
  EXPECT_GT(game::LevelLogic::Instance->pathLength(), 0);
  EXPECT_EQ(quiet.CountLevel(engine::LogLevel::Error), 0);
  // Start-up reads the level it plays, not every level the settings name.
  EXPECT_TRUE(app_->assets().IsLoaded("levels/level_01.prefab.json"));
  // One level from each of the three lists. Loading any of them earlier in this test would spoil
  // the check.
  for (const char* other : {"levels/level_05.prefab.json", "levels/random_02.prefab.json",
                            "levels/bonus_01.prefab.json"}) {
    EXPECT_FALSE(app_->assets().IsLoaded(other)) << other;
  }
}

}  // namespace

namespace {

// Every shipped standard level, played by the autoplay bot from a new record, is won.
class ShippedLevelsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedLevelsTest, TheBotWinsIt) {
  testsupport::TempDir data;
  game::GameAppOptions options;
  options.assetsFolder = PIANOPATH_ASSETS_DIR;
  options.dataFolder = data.Path();
  options.seed = 2;
  game::GameApp app(options);
  auto* settings = app.assets().Load<game::GameplaySettings>("settings/gameplay.asset.json");
  auto* level = app.assets().Load<game::LevelLogic>(GetParam());
  ASSERT_NE(level, nullptr);
  // Set before Boot, which picks the level to play from the settings. With a single entry, random
  // levels are played as the first main level too.
  settings->MainLevelsList = {level};
  app.world().input.AddSource(std::make_shared<game::AutoplayBot>());
  engine::LogCapture quiet;
  ASSERT_TRUE(app.Boot());
  game::PlaySession session(app.world());
  std::optional<game::LevelEnd> end;
  // 60 frames a second for 90 seconds gives at most 5400 steps; the loop stops sooner once the
  // session reports an end.
  for (int frame = 0; frame < 60 * 90 && !end; ++frame) {
    app.Step();
    // Asked after every step, because the session reports the end through this return value.
    end = session.AfterFrame();
  }
  ASSERT_TRUE(end) << "the level did not end within 90 s";
  EXPECT_EQ(end->result, "win") << end->ToJson();
  EXPECT_GE(end->seconds, 20);
  EXPECT_LE(end->seconds, 45);
  engine::Storage::ResetDataFolderForTests();
}

// The character waits for the first tap on a platform of its own: it stands on the platform
// (3.4 units long) with room behind it for its shadow, and the platform stops short of the
// first key (0.92 deep), so that key is seen whole and nothing is drawn over it.
TEST_P(ShippedLevelsTest, TheCharacterStartsOnItsPlatform) {
  testsupport::TempDir data;
  game::GameAppOptions options;
  options.assetsFolder = PIANOPATH_ASSETS_DIR;
  options.dataFolder = data.Path();
  game::GameApp app(options);
  auto* settings = app.assets().Load<game::GameplaySettings>("settings/gameplay.asset.json");
  auto* level = app.assets().Load<game::LevelLogic>(GetParam());
  ASSERT_NE(level, nullptr);
  settings->MainLevelsList = {level};
  engine::LogCapture quiet;
  ASSERT_TRUE(app.Boot());
  // The measurements need the level that stands in the world, not the loaded template above, which
  // only served to fill the list.
  game::LevelLogic* loaded = game::LevelLogic::Instance.get();
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->mainPlayer(), nullptr);
  engine::Transform* pad = loaded->transform().Find("Start Pad");
  ASSERT_NE(pad, nullptr) << "no start platform";
  ASSERT_FALSE(loaded->_keys().empty());

  const engine::Vector3 centre = pad->position();
  const engine::Vector3 start = loaded->mainPlayer()->transform().position();
  const engine::Vector3 firstKey = loaded->_keys().front()->transform().position();
  // 1.7 is half the platform's length and 0.4 the room kept behind the character, so the two
  // centres may lie at most 1.3 apart.
  EXPECT_LE(engine::Distance(centre, start), 1.7f - 0.4f) << "the character stands off the platform";
  // Half the platform plus half the key's depth of 0.92: with centres at least 2.16 apart the two
  // do not overlap along the path.
  EXPECT_GE(engine::Distance(centre, firstKey), 1.7f + 0.46f) << "the platform covers the first key";
  engine::Storage::ResetDataFolderForTests();
}

// Each path runs through both parameterised tests. The list is written by hand, so a new standard
// level is not covered until its path is added here.
INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLevelsTest,
                         ::testing::Values("levels/level_01.prefab.json", "levels/level_02.prefab.json",
                                           "levels/level_03.prefab.json", "levels/level_04.prefab.json",
                                           "levels/level_05.prefab.json", "levels/random_01.prefab.json",
                                           "levels/random_02.prefab.json", "levels/random_03.prefab.json"));

}  // namespace
