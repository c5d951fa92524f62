/*
 * Checks the services that run beside play: the analytics singleton and the event lines it writes,
 * the social SDK hooks, and the game-over sound. The fixture builds a game with one main level and
 * two random ones; the tests then start levels, or call a manager directly, and read back what was
 * recorded. The SDK and the audio counters are reached through static functions, so the tests set
 * or clear that state before the step they measure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/services/SocialSdk.h"
#include "game/progression/AnalyticsManager.h"
#include "game/progression/AudioManager.h"
#include "support/GameFixture.h"

using game::AnalyticsManager;

namespace {

class ServicesTest : public testsupport::GameFixture {
 protected:
  void SetUp() override {
    BuildGame({.main = {AddLevel("Main")}, .random = {AddLevel("Random A"), AddLevel("Random B")}});
  }
};

TEST_F(ServicesTest, OneAnalyticsManagerServesTheWholeRun) {
  StartLevel();
  // Taken before the further starts, so that the pointer comparison below can tell a surviving
  // manager from a replacement.
  engine::Ref<AnalyticsManager> first = AnalyticsManager::Instance;
  StartLevel();
  StartLevel();
  EXPECT_EQ(AnalyticsManager::Instance.get(), first.get()) << "later copies remove themselves";
  int managers = 0;
  // The comparison adds 0 or 1 per root object, so a duplicate left behind by a reload would raise
  // the count to 2.
  for (auto* root : world_->roots()) managers += root->gameObject().GetComponent<AnalyticsManager>() != nullptr;
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(AnalyticsLines().size(), 3u) << "one start event per level, no doubles";
}

TEST_F(ServicesTest, EventsCarryOnlyTheirOwnKeys) {
  game::PlayerSavesData record = game::PlayerSavesData::CreateNewSavesData();
  record.Get_Level_From_Random_List = true;
  Save(record);
  game::GameManager& manager = StartLevel();
  manager.PlayerFinishedLevel(false, true);
  StartLevel();
  auto lines = AnalyticsLines();
  ASSERT_EQ(lines.size(), 3u);
  auto start = nlohmann::ordered_json::parse(lines[0]);
  auto finish = nlohmann::ordered_json::parse(lines[1]);
  auto next = nlohmann::ordered_json::parse(lines[2]);
  EXPECT_EQ(start["parameters"]["level_random"], 1);
  EXPECT_EQ(finish["parameters"]["level_random"], 1);
  EXPECT_EQ(finish["parameters"]["result"], "lose");
  std::vector<std::string> keys;
  for (auto& [key, value] : finish["parameters"].items()) keys.push_back(key);
  EXPECT_THAT(keys, testing::ElementsAre("level_number", "level_name", "level_count", "level_random",
                                         "result", "time"));
  // A finish event has six parameters and a start event four, so a leftover result and time would
  // show up here as 6.
  EXPECT_EQ(next["parameters"].size(), 4u) << "the dictionary is emptied after each event";
  EXPECT_TRUE(AnalyticsManager::Instance->parameters().Empty());
}

TEST_F(ServicesTest, SocialSdkStartsOnceAndIsToldOfEveryOpening) {
  StartLevel();
  EXPECT_TRUE(engine::SocialSdk::IsInitialized());
  EXPECT_EQ(engine::SocialSdk::ActivationCount(), 1);
  StartLevel();
  EXPECT_EQ(engine::SocialSdk::ActivationCount(), 2);

  engine::SocialSdk::SimulateOverlay(false);
  EXPECT_EQ(world_->time.timeScale, 0.0f) << "play freezes while the SDK covers the game";
  float frozen = world_->time.time;
  world_->Step(0.5f);
  EXPECT_EQ(world_->time.time, frozen);
  engine::SocialSdk::SimulateOverlay(true);
  EXPECT_EQ(world_->time.timeScale, 1.0f);
}

TEST_F(ServicesTest, FailedSocialSdkStartIsLoggedNotFatal) {
  // Must come before the scene load, which is when the SDK start is attempted.
  engine::SocialSdk::SetFailInitForTests(true);
  engine::LogCapture log;
  ASSERT_TRUE(world_->LoadSceneNow(0));
  EXPECT_TRUE(log.Contains("Failed to Initialize the Social SDK"));
  EXPECT_EQ(engine::SocialSdk::ActivationCount(), 0);
}

TEST_F(ServicesTest, GameOverSoundPlaysOnlyWithSoundOnAndAClip) {
  // The play count is shared by the whole process; the exact counts 0, 0 and 1 below need it
  // cleared.
  engine::Audio::ResetForTests();
  game::AudioManager audio;
  audio.GameOverSound({1, 2, 3});
  EXPECT_EQ(engine::Audio::PlayedCount(), 0) << "no clip";
  engine::AudioClip clip;
  audio.gameOver = &clip;
  audio.SoundsON = false;
  audio.GameOverSound({1, 2, 3});
  EXPECT_EQ(engine::Audio::PlayedCount(), 0) << "sound off";
  audio.SoundsON = true;
  audio.GameOverSound({1, 2, 3});
  EXPECT_EQ(engine::Audio::PlayedCount(), 1);
  EXPECT_EQ(engine::Audio::LastPlayed(), &clip);
}

}  // namespace
