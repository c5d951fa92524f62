/*
 * Checks colours: the named constants, conversion to and from hex text, arithmetic and
 * interpolation. Parsing is strict and returns an empty optional for malformed text, while writing
 * accepts out-of-range channels and clamps them. The two directions are tied together by a round
 * trip over every byte value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Format.h"

namespace engine {
namespace {

// Naming just r leaves the other channels at their defaults, and alpha's default has to be 1.
// Checked at compile time.
static_assert(Color{.r = 1}.a == 1.0f, "designated initialisers must give opaque colours");

TEST(MathColor, ConstantsAreOpaqueExceptClear) {
  EXPECT_EQ(Color::gray(), (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(Color::red(), Color{.r = 1});
  EXPECT_EQ(Color::clear().a, 0.0f);
  EXPECT_EQ(Color::white().a, 1.0f);
}

struct HexCase {
  const char* text;
  Color color;
};

// Makes gtest show the hex text in test names and failures instead of raw bytes. It is found by
// argument-dependent lookup, so it must stay in the same namespace as HexCase.
void PrintTo(const HexCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ColorFromHexGood : public testing::TestWithParam<HexCase> {};

TEST_P(ColorFromHexGood, Parses) {
  const std::optional<Color> parsed = Color::FromHex(GetParam().text);
  ASSERT_TRUE(parsed.has_value()) << GetParam().text;
  EXPECT_EQ(*parsed, GetParam().color);
}

// Six digits imply an alpha of 1, eight carry it last: 80 is 128, hence 128/255. Digits may be of
// either case, so "1a2B3c" gives 26, 43 and 60.
INSTANTIATE_TEST_SUITE_P(
    MathColor, ColorFromHexGood,
    testing::Values(HexCase{"#FF0000", Color::red()}, HexCase{"#000000", Color::black()},
                    HexCase{"#FFFFFF00", Color{1, 1, 1, 0}},
                    HexCase{"#00ff0080", Color{0, 1, 0, 128.0f / 255.0f}},
                    HexCase{"#1a2B3c", Color{26.0f / 255.0f, 43.0f / 255.0f, 60.0f / 255.0f, 1}}));

class ColorFromHexBad : public testing::TestWithParam<const char*> {};

TEST_P(ColorFromHexBad, Rejects) {
  EXPECT_FALSE(Color::FromHex(GetParam()).has_value()) << '"' << GetParam() << '"';
}

// Covers wrong lengths, a missing or doubled hash, stray spaces, and the sign and 0x prefix that a
// general number parser would let through.
INSTANTIATE_TEST_SUITE_P(MathColor, ColorFromHexBad,
                         testing::Values("", "#", "FF0000", "FF0000FF", "#FFF", "#FF00", "#FF00000",
                                         "#FF0000F", "#FF0000FF00", "#GG0000", "#FF00 0",
                                         " #FF0000", "#FF0000 ", "##FF0000", "#-F0000", "#0x1234"));

TEST(MathColor, ToHexRoundsToNearestAndClamps) {
  EXPECT_EQ(Color::red().ToHex(), "#FF0000FF");
  EXPECT_EQ(Color::gray().ToHex(), "#808080FF");  // 127.5 rounds up
  EXPECT_EQ((Color{0.2f, 0.4f, 0.6f, 0.8f}).ToHex(), "#336699CC");
  // Red is 0.49 of one byte step and rounds down to 00; 2.0 clamps to FF and -1.0 to 00.
  EXPECT_EQ((Color{1.0f / 255.0f * 0.49f, 2.0f, -1.0f, 1}).ToHex(), "#00FF00FF");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares false with everything, so a plain clamp could let it through to the integer
  // conversion; it must come out as 00.
  EXPECT_EQ((Color{nan, 0, 0, 1}).ToHex(), "#000000FF");
}

TEST(MathColor, HexRoundTripsEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const float v = static_cast<float>(byte) / 255.0f;
    // Runs opposite to v and never equals it, so swapping neighbouring channels would be noticed.
    const float w = static_cast<float>(255 - byte) / 255.0f;
    const Color c{v, w, v, w};
    const std::optional<Color> back = Color::FromHex(c.ToHex());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c) << c.ToHex();
  }
}

TEST(MathColor, ArithmeticIsComponentWise) {
  // Binary fractions, so exact comparison is fair.
  const Color a{0.25f, 0.5f, 0.75f, 1.0f};
  const Color b{0.5f, 0.5f, 0.5f, 0.25f};
  EXPECT_EQ(a * b, (Color{0.125f, 0.25f, 0.375f, 0.25f}));
  // Sums are not clamped: 0.75 + 0.5 stays 1.25.
  EXPECT_EQ(a + b, (Color{0.75f, 1.0f, 1.25f, 1.25f}));
  EXPECT_EQ(a - b, (Color{-0.25f, 0.0f, 0.25f, 0.75f}));
  EXPECT_EQ(a * 2.0f, (Color{0.5f, 1.0f, 1.5f, 2.0f}));
  EXPECT_EQ(2.0f * a, a * 2.0f);
}

TEST(MathColor, LerpClampsT) {
  EXPECT_EQ(Lerp(Color::black(), Color::white(), 0.5f), Color::gray());
  EXPECT_EQ(Lerp(Color::black(), Color::white(), 3.0f), Color::white());
  EXPECT_EQ(Lerp(Color::clear(), Color::red(), -1.0f), Color::clear());
}

}  // namespace
}  // namespace engine
