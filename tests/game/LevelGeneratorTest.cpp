#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "game/levelgen/CellBuckets.h"
#include "game/levelgen/LevelGenerator.h"

namespace {

using Json = nlohmann::ordered_json;

engine::Vector3 PositionOf(const Json& entry) {
  const Json& p = entry["position"];
  return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
}

// The longest level the tools make: a hundred thousand keys, a winding path a good deal longer
// than float distances resolve finely. Every key must still sit one spacing from the next, and
// the path must never come back near keys it has already passed.
TEST(LevelGeneratorTest, AHundredThousandKeysAreSpacedRightEndToEnd) {
  const game::LevelRecipe recipe{.name = "Long",
                                 .seed = 77,
                                 .keys = 100000,
                                 .keySpacing = 0.7f,
                                 .curviness = 1.2f,
                                 .slope = 1.0f};
  const Json level = game::GenerateLevel(recipe);
  const Json& keys = level["root"]["children"][1]["children"];
  const Json& bonus = level["root"]["children"][3]["children"];
  ASSERT_EQ(keys.size(), 100000u);
  ASSERT_EQ(bonus.size(), static_cast<std::size_t>(recipe.bonusLength));
  EXPECT_EQ(keys[0]["name"], "Key 00000");
  EXPECT_EQ(keys[99999]["name"], "Key 99999");

  std::vector<engine::Vector3> all;
  for (const Json& key : keys) all.push_back(PositionOf(key));
  for (const Json& key : bonus) all.push_back(PositionOf(key));

  // Rounding of float positions this far out is a few thousandths of a unit; anything that
  // drifts, runs off the path's end or stacks keys is far beyond this.
  const float tolerance = 0.02f * recipe.keySpacing;
  const std::size_t firstBonus = keys.size();
  int badGaps = 0;
  // The last bonus key is left out: the path ends inside it, and it stands on the path's end.
  for (std::size_t i = 0; i + 2 < all.size(); ++i) {
    if (i + 1 == firstBonus) continue;  // the gap before the bonus run is wider
    float gap = engine::Distance(all[i], all[i + 1]);
    if (std::fabs(gap - recipe.keySpacing) > tolerance && badGaps++ < 5) {
      ADD_FAILURE() << "keys " << i << " and " << i + 1 << " are " << gap << " apart";
    }
  }
  EXPECT_EQ(badGaps, 0);
  EXPECT_GT(engine::Distance(all[firstBonus - 1], all[firstBonus]), recipe.keySpacing * 1.5f);

  // Apart from its neighbours along the path, a key has no other within one and a half
  // spacings: cells that wide hold every pair that could be that close.
  const float clear = 1.5f * recipe.keySpacing;
  game::CellBuckets cells;
  auto cell = [&](float v) { return game::CellBuckets::CellOf(v, clear); };
  for (std::size_t i = 0; i < all.size(); ++i) {
    cells.Add(cell(all[i].x), cell(all[i].y), cell(all[i].z), static_cast<std::uint32_t>(i));
  }
  cells.Seal();
  int crowded = 0;
  for (std::uint32_t i = 0; i < all.size(); ++i) {
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dz = -1; dz <= 1; ++dz) {
          cells.ForEachIn(cell(all[i].x) + dx, cell(all[i].y) + dy, cell(all[i].z) + dz,
                          [&](std::uint32_t j) {
                            bool neighbours = j + 1 >= i && j <= i + 1;
                            if (!neighbours && j > i && engine::Distance(all[i], all[j]) < clear &&
                                crowded++ < 5) {
                              ADD_FAILURE() << "keys " << i << " and " << j << " lie "
                                            << engine::Distance(all[i], all[j]) << " apart";
                            }
                            return true;
                          });
        }
      }
    }
  }
  EXPECT_EQ(crowded, 0);
}

}  // namespace
