/*
 * Exercises the rectangle packer by asking for places and comparing them as plain rectangles. Pack
 * yields a position or nothing, and the tests use that refusal to detect a full area. Many
 * expectations come from exact tilings, where the number of pieces that fit is known beforehand,
 * while one test uses pseudo-random sizes and checks a minimum fill instead.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/text/SkylinePacker.h"

namespace {

struct Placed {
  int x, y, w, h;
};

// Edges are half-open, so pieces that touch do not overlap: with x 0, width 16 beside x 16, the
// test 16 < 16 is false.
bool Overlap(const Placed& a, const Placed& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Packs until the first refusal; checks every placement is inside and apart from the others.
std::vector<Placed> PackAll(engine::SkylinePacker& packer,
                            const std::vector<std::pair<int, int>>& sizes) {
  std::vector<Placed> placed;
  for (auto [w, h] : sizes) {
    auto at = packer.Pack(w, h);
    if (!at) break;
    Placed p{at->x, at->y, w, h};
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.x + w, packer.width());
    EXPECT_LE(p.y + h, packer.height());
    // Comparing with all earlier pieces, not just the last, catches a place handed out twice much
    // later.
    for (const Placed& other : placed) {
      EXPECT_FALSE(Overlap(p, other))
          << p.x << "," << p.y << " " << w << "x" << h << " overlaps " << other.x << "," << other.y
          << " " << other.w << "x" << other.h;
    }
    placed.push_back(p);
  }
  return placed;
}

TEST(SkylinePacker, GlyphLikeSizesStayInsideAndApart) {
  // A fixed seed makes a failure repeatable.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> side(3, 40);
  std::vector<std::pair<int, int>> sizes;
  // Sides average 21.5, so 2000 pieces ask for about 924,000 pixels against the 65,536 available;
  // the packer has to refuse at some point.
  for (int i = 0; i < 2000; ++i) sizes.emplace_back(side(random), side(random));
  engine::SkylinePacker packer(256, 256);
  const auto placed = PackAll(packer, sizes);
  ASSERT_GT(placed.size(), 50u);
  ASSERT_LT(placed.size(), sizes.size()) << "the area ran full";
  // The skyline reuses the room under short neighbours: well over half the area is used.
  EXPECT_GT(packer.usedArea(), 256 * 256 * 6 / 10);
}

TEST(SkylinePacker, FullAreaRefusesAndResetStartsEmpty) {
  engine::SkylinePacker packer(64, 64);
  // Sixteen squares of 256 pixels make exactly 4096, the whole area, so any wasted strip fails
  // here.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(packer.Pack(16, 16)) << i;
  EXPECT_EQ(packer.usedArea(), 64 * 64);
  EXPECT_FALSE(packer.Pack(1, 1));
  packer.Reset(64, 64);
  // A piece as large as the area fits only if Reset dropped everything placed before.
  auto at = packer.Pack(64, 64);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->x, 0);
  EXPECT_EQ(at->y, 0);
}

TEST(SkylinePacker, RefusesWhatIsLargerThanTheArea) {
  engine::SkylinePacker packer(32, 32);
  EXPECT_FALSE(packer.Pack(33, 1));
  EXPECT_FALSE(packer.Pack(1, 33));
  // Also shows that the two refusals took no room, since this piece needs the whole area.
  EXPECT_TRUE(packer.Pack(32, 32));
}

TEST(SkylinePacker, FillsTheGapUnderATallNeighbour) {
  engine::SkylinePacker packer(40, 40);
  ASSERT_TRUE(packer.Pack(20, 30));  // tall, at the left
  ASSERT_TRUE(packer.Pack(20, 10));  // short, beside it
  // A 20 x 20 piece fits only on the short one, not above the tall one.
  auto at = packer.Pack(20, 20);
  ASSERT_TRUE(at);
  // On the tall piece the top would be 30 + 20 = 50, past the height of 40; on the short one it is
  // 10 + 20 = 30.
  EXPECT_EQ(at->x, 20);
  EXPECT_EQ(at->y, 10);
}

TEST(SkylinePacker, GrowKeepsPlacementsAndAddsRoom) {
  engine::SkylinePacker packer(32, 32);
  std::vector<Placed> placed;
  for (int i = 0; i < 4; ++i) {
    auto at = packer.Pack(16, 16);
    ASSERT_TRUE(at);
    placed.push_back({at->x, at->y, 16, 16});
  }
  ASSERT_FALSE(packer.Pack(16, 16));
  packer.Grow(64, 64);
  // The grown area holds 4 x 4 = 16 such squares and 4 are placed, so exactly 12 more must fit,
  // with none of the new room lost to the old layout.
  for (int i = 0; i < 12; ++i) {
    auto at = packer.Pack(16, 16);
    ASSERT_TRUE(at) << i;
    Placed p{at->x, at->y, 16, 16};
    for (const Placed& other : placed) EXPECT_FALSE(Overlap(p, other));
    placed.push_back(p);
  }
  EXPECT_FALSE(packer.Pack(16, 16));
}

TEST(SkylinePacker, EmptyRectangleNeedsNoRoom) {
  engine::SkylinePacker packer(8, 8);
  ASSERT_TRUE(packer.Pack(8, 8));
  // The area is already full, yet a piece of zero width succeeds: callers can tell "nothing to
  // place" from "no room".
  EXPECT_TRUE(packer.Pack(0, 5));
}

}  // namespace
