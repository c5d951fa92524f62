/*
 * Plays the level generator and the level validator against each other. A recipe becomes level
 * JSON, the JSON is edited in memory, and the fixture loads the result as a prefab and returns the
 * validator's problem texts, where an empty list means a sound level. Several tests copy a sound
 * level, spoil one thing and look for one message, so they depend on the order in which the
 * generator writes the root's children. The character's steering comes from the settings, which
 * one test swaps. Bonus label parsing is checked directly, without a level.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/Prefab.h"
#include "game/level/Key.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/levelgen/LevelValidator.h"
#include "support/PlayFixture.h"

using testing::HasSubstr;

namespace {

class LevelToolsTest : public testsupport::PlayFixture {
 protected:
  // Loads a template from JSON under a fresh name and validates it. The game keeps its keys
  // compact; the validator walks every object.
  std::vector<std::string> Validate(const nlohmann::ordered_json& level) {
    // The counter is raised first, so names start at check_1, and no call in a test loads under a
    // path that an earlier call used.
    std::string path = "levels/check_" + std::to_string(++checked_) + ".prefab.json";
    engine::LogCapture quiet;
    auto* prefab = dynamic_cast<engine::Prefab*>(app_->assets().LoadFromText(path, level.dump()));
    EXPECT_NE(prefab, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
    // above and the call leaves before the null pointer is used. The empty list would read as a
    // sound level, but the test has already failed.
    if (!prefab) return {};
    prefab->ExpandInstances(app_->assets());
    // The settings take part in the verdict: with another playerTemplate the same level can get a
    // different answer.
    return game::ValidateLevel(*prefab->root(), *settings_);
  }
  int checked_ = 0;
};

TEST_F(LevelToolsTest, GeneratedLevelsAreRepeatableAndSound) {
  game::LevelRecipe recipe{.name = "Test", .seed = 42, .keys = 160, .stars = 3, .obstacles = 2, .drains = 2};
  nlohmann::ordered_json level = game::GenerateLevel(recipe);
  EXPECT_EQ(level, game::GenerateLevel(recipe)) << "the same recipe gives the same level";
  recipe.seed = 43;
  EXPECT_NE(level, game::GenerateLevel(recipe)) << "another seed, another level";
  // Only the recipe changed above; the level still holds the result of seed 42.
  EXPECT_THAT(Validate(level), testing::IsEmpty());

  const auto& children = level["root"]["children"];
  EXPECT_EQ(children[1]["children"].size(), 160u) << "keys before the bonus run";
  const auto& bonus = children[3]["children"];
  // The array is reached through a const reference, where an index past the end is undefined, so
  // the size is asserted before element 19 is read.
  ASSERT_EQ(bonus.size(), 20u);
  EXPECT_EQ(bonus[0]["objects"]["Label"]["components"]["TextLabel"]["text"], "x2");
  EXPECT_EQ(bonus[19]["objects"]["Label"]["components"]["TextLabel"]["text"], "x10");
  auto material = [&](int i) {
    return bonus[i]["objects"]["Mesh"]["components"]["MeshRenderer"]["sharedMaterial"];
  };
  EXPECT_EQ(material(0), "materials/bonus_x2.mat.json") << "each key in its multiplier's colour";
  EXPECT_EQ(material(19), "materials/bonus_x10.mat.json");
  EXPECT_THAT(Validate(game::GenerateBonusLevel({.name = "Bonus Test", .seed = 5})), testing::IsEmpty());
}

TEST_F(LevelToolsTest, ValidationNamesWhatDesignersGetWrong) {
  // One star and one obstacle are asked for because the cases below reach them by position.
  nlohmann::ordered_json sound = game::GenerateLevel({.name = "Base", .seed = 7, .keys = 60, .stars = 1, .obstacles = 1, .drains = 1});
  auto& root = sound["root"];
  struct Case {
    const char* what;
    void (*breakIt)(nlohmann::ordered_json& root);
    const char* message;
  };
  // The indexes follow the generator's order under the root: 0 the path, 1 the keys, 2 the star
  // and then the obstacle, 3 the bonus run, 4 the finish. If that order changes, a case spoils the
  // wrong object. The last case narrows one key, so its message counts 1.
  const Case cases[] = {
      {"no path", [](nlohmann::ordered_json& r) { r["children"].erase(0); }, "no path"},
      {"no finish", [](nlohmann::ordered_json& r) { r["children"].erase(4); }, "exactly one object tagged \"Finish\", found 0"},
      {"two finishes", [](nlohmann::ordered_json& r) { r["children"].push_back(r["children"][4]); },
       "exactly one object tagged \"Finish\", found 2"},
      {"bonus keys without a key layout record",
       [](nlohmann::ordered_json& r) { r["components"].erase(1); }, "no KeysGenerator"},
      {"a label that does not read xN",
       [](nlohmann::ordered_json& r) {
         r["children"][3]["children"][4]["objects"]["Label"]["components"]["TextLabel"]["text"] = "3x";
       },
       "does not read xN"},
      {"a key the ray cannot hit", [](nlohmann::ordered_json& r) { r["children"][1]["children"][5]["layer"] = "UI"; },
       "layer the character's ray does not hit"},
      {"a star off to the side",
       [](nlohmann::ordered_json& r) { r["children"][2]["children"][0]["position"][0] = 40.0; },
       "units to the side of the path"},
      {"an obstacle up in the air",
       [](nlohmann::ordered_json& r) { r["children"][2]["children"][1]["position"][1] = 9.0; }, "units above the path"},
      {"a key narrower than the steering",
       [](nlohmann::ordered_json& r) { r["children"][1]["children"][5]["scale"] = {0.6, 1, 1}; },
       "at full steer (1.20 units to a side) the character's ray leaves 1 of"},
  };
  for (const Case& c : cases) {
    nlohmann::ordered_json broken = sound;
    c.breakIt(broken["root"]);
    std::vector<std::string> problems = Validate(broken);
    // Other problems may stand beside the expected one, since a single edit can upset several
    // rules.
    EXPECT_THAT(problems, testing::Contains(HasSubstr(c.message))) << c.what;
  }
  EXPECT_THAT(Validate(sound), testing::IsEmpty());
  (void)root;
}

// A character that steers wider than the keys could walk beside them, press nothing and win.
TEST_F(LevelToolsTest, ValidationRejectsACharacterSteeringOffTheKeys) {
  nlohmann::ordered_json level = game::GenerateLevel({.name = "Base", .seed = 7, .keys = 60});
  ASSERT_THAT(Validate(level), testing::IsEmpty());
  std::ifstream file(std::string(PIANOPATH_ASSETS_DIR) + "/prefabs/player.prefab.json");
  nlohmann::ordered_json wide = nlohmann::ordered_json::parse(file);
  // The change is made to the parsed copy, not to the file. The validator's message repeats this
  // number as 1.50, where the stock character gives 1.20.
  wide["root"]["components"][0]["maxMoving"] = 1.5;
  engine::LogCapture quiet;
  app_->assets().LoadFromText("prefabs/wide_player.prefab.json", wide.dump());
  settings_->playerTemplate = app_->assets().Load<game::Player>("prefabs/wide_player.prefab.json");
  ASSERT_TRUE(settings_->playerTemplate);
  EXPECT_THAT(Validate(level), testing::Contains(HasSubstr("at full steer (1.50 units to a side)")));
}

using Json = nlohmann::ordered_json;

// Moves key `to` onto key `from`'s spot, plus an offset along x.
void MoveOnto(Json& keys, int to, int from, float offset = 0) {
  // Both indexes must exist: on a non-const array, nlohmann's operator[] pads with nulls past the
  // end instead of failing.
  keys[to]["position"] = keys[from]["position"];
  keys[to]["position"][0] = keys[from]["position"][0].get<float>() + offset;
}

TEST_F(LevelToolsTest, ValidationNamesKeysStackedOnOneSpot) {
  const Json sound = game::GenerateLevel({.name = "Stack", .seed = 9, .keys = 60});
  struct Case {
    const char* what;
    void (*arrange)(Json& keys);
    const char* message;  // nullptr: no stacking reported
  };
  const Case cases[] = {
      {"none stacked", [](Json&) {}, nullptr},
      {"a key nudged by a fifth of the spacing", [](Json& k) { MoveOnto(k, 12, 11, 0.2f); }, nullptr},
      {"two stacked", [](Json& k) { MoveOnto(k, 12, 11, 0.03f); },
       "2 keys share their spot with another key (centres under 0.10 units apart), first Keys/Key 011 "
       "and Keys/Key 012"},
      {"three in a row", [](Json& k) {
         // Keys 31 and 32 both land on key 30, which makes three keys on one spot; the message
         // counts them all but names only the first two.
         MoveOnto(k, 31, 30);
         MoveOnto(k, 32, 30);
       },
       "3 keys share their spot with another key (centres under 0.10 units apart), first Keys/Key 030 "
       "and Keys/Key 031"},
      // Pasted at the end of the list: the pair is named in list order.
      {"a copy far down the list", [](Json& k) {
         k.push_back(k[5]);
         // Without a new name the message would give Key 005 twice and could not show which of the
         // two comes first.
         k.back()["name"] = "Key copy";
       },
       "2 keys share their spot with another key (centres under 0.10 units apart), first Keys/Key 005 "
       "and Keys/Key copy"},
  };
  for (const Case& c : cases) {
    Json level = sound;
    c.arrange(level["root"]["children"][1]["children"]);
    std::vector<std::string> problems = Validate(level);
    if (c.message) {
      EXPECT_THAT(problems, testing::Contains(HasSubstr(c.message))) << c.what;
    } else {
      // The phrase common to all stacking messages is searched for, so a report with any count or
      // names fails the case.
      EXPECT_THAT(problems, testing::Not(testing::Contains(HasSubstr("share their spot")))) << c.what;
    }
  }
}

TEST_F(LevelToolsTest, ValidationMeasuresStackingAgainstTheLevelsSpacing) {
  // Keys three units apart: a third of a unit is still a tenth of the spacing.
  Json level = game::GenerateLevel({.name = "Wide", .seed = 9, .keys = 40, .keySpacing = 3.0f});
  // The limit is a tenth of the spacing, here 0.30, so 0.25 counts as stacked. Under the 0.10
  // limit of the levels above it would pass unnoticed.
  MoveOnto(level["root"]["children"][1]["children"], 20, 19, 0.25f);
  EXPECT_THAT(Validate(level), testing::Contains(HasSubstr("centres under 0.30 units apart")));
}

TEST_F(LevelToolsTest, BonusLabelsReadTheirMultiplier) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // The x must come first and a number must follow it. After the digits a second x is accepted, so
  // x3x gives 3, while an exclamation mark makes the whole label invalid.
  for (Case c : {Case{"x5", 5}, Case{"x10", 10}, Case{"x3x", 3}, Case{"3x", std::nullopt},
                 Case{"5", std::nullopt}, Case{"xx", std::nullopt}, Case{"x5!", std::nullopt}}) {
    EXPECT_EQ(game::Key::ParseBonusLabel(c.text), c.value) << c.text;
  }
}

}  // namespace
