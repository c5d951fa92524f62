/*
 * Checks that the settings drop empty level slots from their own lists, describe the two note
 * effects, and that the list helpers pick items within bounds.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/assets/Prefab.h"
#include "game/level/LevelLogic.h"
#include "game/progression/GameplaySettings.h"
#include "game/progression/TalvrinExtensions.h"
#include "support/GameFixture.h"

using Talvrin::Extensions::TalvrinExtensions;

namespace {

class SettingsTest : public testsupport::GameFixture {};

TEST_F(SettingsTest, LevelListsLoseTheirEmptySlotsInPlace) {
  std::string a = AddLevel("A"), b = AddLevel("B");
  BuildGame({.main = {a, "", b}, .random = {"", ""}});
  auto* settings = assets_.Load<game::GameplaySettings>("settings/gameplay.asset.json");
  ASSERT_EQ(settings->MainLevelsList.size(), 3u);
  // The getter erases empty slots from the stored list, so three entries become two and B moves
  // from index 2 to 1.
  auto& main = settings->GetMainLevelsList();
  EXPECT_EQ(&main, &settings->MainLevelsList) << "the list itself, not a copy";
  ASSERT_EQ(main.size(), 2u);
  EXPECT_EQ(main[1]->gameObject().name(), "B");
  EXPECT_TRUE(settings->GetRandomLevelsList().empty());
}

TEST_F(SettingsTest, ParticleTemplatesAreTheTwoNoteEffectsThreeEach) {
  game::GameplaySettings settings;
  auto templates = settings.GetParticlesTemplates();
  ASSERT_EQ(templates.size(), 2u);
  EXPECT_EQ(templates[0].createOnStart, 3);
  EXPECT_EQ(templates[1].createOnStart, 3);
  EXPECT_FALSE(templates[0].ps) << "unset effects stay unset";
}

TEST_F(SettingsTest, RandomPicks) {
  const std::vector<int> three{10, 20, 30};
  struct Case {
    int index;
    int expected;
  };
  // Indices 0 to 2 are in range for three items; 3, 10 and -1 fall back to the first item, 10.
  for (Case c : {Case{0, 10}, Case{2, 30}, Case{3, 10}, Case{10, 10}, Case{-1, 10}}) {
    EXPECT_EQ(TalvrinExtensions::GetItemNOrZero(three, c.index), c.expected) << c.index;
  }
  std::set<int> items, indices;
  // With 200 draws from three values, missing one is practically impossible, so comparing whole
  // sets is a stable check.
  for (int i = 0; i < 200; ++i) {
    items.insert(TalvrinExtensions::GetRandomItem(three));
    indices.insert(TalvrinExtensions::GetRandomIndex(three));
  }
  EXPECT_EQ(items, (std::set<int>{10, 20, 30}));
  EXPECT_EQ(indices, (std::set<int>{0, 1, 2}));
}

}  // namespace
