/*
 * Checks three steps from installed fonts to pixels: choosing a face from a list, loading a font
 * from bytes or a path, and rasterising its glyphs into a shared atlas. The atlas tests load a
 * real face through the fixture and each builds its own atlas over it. Their expectations are
 * mostly ratios and bounds rather than exact pixels, since either of two faces may be the one
 * loaded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/text/FontLookup.h"
#include "engine/text/GlyphAtlas.h"
#include "text/TextFixture.h"

namespace {

using engine::InstalledFont;

TEST(ChooseFont, PrefersTheRoundedFaceThenTheFallback) {
  // The fallback comes first and the rounded family's regular face second, so taking the first
  // usable entry, or matching the family without the style, would fail the first case.
  const std::vector<InstalledFont> both = {
      {"DejaVu Sans", "Bold", "/dejavu-bold.ttf"},
      {"Comfortaa", "Regular", "/comfortaa-regular.ttf"},
      {"Comfortaa", "Bold", "/comfortaa-bold.ttf"},
  };
  struct Case {
    const char* name;
    std::vector<InstalledFont> installed;
    const char* chosen;  // nullptr: none
  } cases[] = {
      {"both installed", both, "/comfortaa-bold.ttf"},
      {"only the fallback", {both[0], both[1]}, "/dejavu-bold.ttf"},
      {"letter case ignored", {{"comfortaa", "BOLD", "/c.ttf"}}, "/c.ttf"},
      {"a regular face is not bold", {{"DejaVu Sans", "Book", "/d.ttf"}}, nullptr},
      {"another family of a face", {{"DejaVu Sans Condensed", "Bold", "/dc.ttf"}}, nullptr},
      {"a face without a file", {{"Comfortaa", "Bold", ""}, both[0]}, "/dejavu-bold.ttf"},
      {"nothing installed", {}, nullptr},
  };
  for (const Case& c : cases) {
    const InstalledFont* chosen = engine::ChooseFont(c.installed);
    if (!c.chosen) {
      EXPECT_EQ(chosen, nullptr) << c.name;
    } else {
      // Must stop here on null, because the next line reads through the pointer.
      ASSERT_NE(chosen, nullptr) << c.name;
      EXPECT_EQ(chosen->path, c.chosen) << c.name;
    }
  }
}

TEST(Font, RefusesWhatIsNotAFont) {
  EXPECT_EQ(engine::Font::FromBytes({}), nullptr);
  // Long enough to hold a font header, but the bytes match no font signature, so this tests the
  // content check and not merely the empty case above.
  EXPECT_EQ(engine::Font::FromBytes(std::vector<unsigned char>(64, 'x')), nullptr);
  EXPECT_EQ(engine::Font::FromFile("/nonexistent/font.ttf"), nullptr);
}

class GlyphAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = testsupport::TestFont();
    // A skip in SetUp keeps the test body from running, so the bodies can dereference font_
    // without checking it.
    if (!font_) GTEST_SKIP() << "no DejaVu Sans Bold or Comfortaa Bold installed";
  }
  std::unique_ptr<engine::Font> font_;
};

TEST_F(GlyphAtlasTest, GlyphMetricsFollowTheSize) {
  engine::GlyphAtlas atlas(*font_);
  const int h = font_->GlyphIndex(U'H');
  const int dot = font_->GlyphIndex(U'.');
  // Index 0 is the missing-glyph box in a TrueType font; measuring that would tell nothing about
  // an H.
  ASSERT_GT(h, 0);
  const engine::GlyphAtlas::Glyph small = atlas.Get(h, 20);
  const engine::GlyphAtlas::Glyph large = atlas.Get(h, 80);
  // Four times the size: four times the advance and, margins aside, the ink.
  EXPECT_NEAR(large.advance, 4 * small.advance, 0.01f);
  // The margin does not scale with the size, so it is taken off both sides before comparing. The
  // small glyph's rounding to whole pixels is multiplied by four, hence the tolerance of 4.
  EXPECT_NEAR(large.height - 2 * large.margin, 4 * (small.height - 2 * small.margin), 4);
  // An upper-case letter stands on the baseline: its ink ends there (within a pixel of
  // antialiasing), and rises about 0.7 of the size.
  EXPECT_NEAR(large.top - large.margin, font_->Metrics(80).ascent * 0.75f, 12);
  // top counts upwards from the baseline, so top - height is the lower edge of the glyph's place,
  // and adding the margin gives the lower edge of the ink.
  EXPECT_NEAR(large.top - large.height + large.margin, 0, 1.5f);
  // A full stop is narrower than an H; a space has an advance and no ink.
  EXPECT_LT(atlas.Get(dot, 80).width, large.width);
  const engine::GlyphAtlas::Glyph space = atlas.Get(font_->GlyphIndex(U' '), 80);
  EXPECT_EQ(space.width, 0);
  EXPECT_GT(space.advance, 0);
}

TEST_F(GlyphAtlasTest, GlyphsAreMadeOnceAndCoverTheirPlace) {
  engine::GlyphAtlas atlas(*font_, 256, 256);
  const int o = font_->GlyphIndex(U'O');
  const engine::GlyphAtlas::Glyph first = atlas.Get(o, 40);
  // Forgets the change made by the first Get, so that a dirty area seen below could come only from
  // the second.
  atlas.ClearDirty();
  const engine::GlyphAtlas::Glyph again = atlas.Get(o, 40);
  EXPECT_EQ(first.x, again.x);
  EXPECT_EQ(first.y, again.y);
  EXPECT_TRUE(atlas.dirty().empty()) << "a glyph seen before changes no pixel";
  EXPECT_EQ(atlas.glyphCount(), 1u);
  // Ink inside the place, and an empty margin around it.
  int ink = 0;
  for (int y = first.y; y < first.y + first.height; ++y) {
    for (int x = first.x; x < first.x + first.width; ++x) {
      // One byte of coverage per pixel, stored row by row with the atlas width as the stride.
      const int value = atlas.pixels()[y * atlas.width() + x];
      const bool inMargin =
          x < first.x + first.margin || x >= first.x + first.width - first.margin ||
          y < first.y + first.margin || y >= first.y + first.height - first.margin;
      if (inMargin) {
        EXPECT_EQ(value, 0) << x << "," << y;
      }
      // Adds 1 for a pixel more than half covered; the total shows that the glyph was really drawn
      // and not just given room.
      ink += value > 128;
    }
  }
  EXPECT_GT(ink, 100);
}

TEST_F(GlyphAtlasTest, FullAtlasGrowsThenStartsAgain) {
  // Starts 128 wide with a limit of 256, which leaves room for growth before the atlas has to
  // start again.
  engine::GlyphAtlas atlas(*font_, 128, 256);
  const std::uint32_t start = atlas.generation();
  const int w = font_->GlyphIndex(U'W');
  // A new size makes a new entry even for the same letter, so raising it on every call fills the
  // atlas. A repeated size would be found again and the loops below would not end.
  int size = 30;
  while (atlas.width() == 128) atlas.Get(w, size++);
  EXPECT_EQ(atlas.width(), 256);
  EXPECT_NE(atlas.generation(), start) << "grown: earlier texture coordinates are stale";
  const std::uint32_t grown = atlas.generation();
  const std::size_t before = atlas.glyphCount();
  while (atlas.generation() == grown) atlas.Get(w, size++);
  EXPECT_EQ(atlas.width(), 256) << "no larger than its largest size";
  EXPECT_LT(atlas.glyphCount(), before) << "started again with only the newest glyph";
  // The loop's post-increment has already moved past the last size fetched, so size - 1 asks for
  // the newest glyph.
  const engine::GlyphAtlas::Glyph last = atlas.Get(w, size - 1);
  EXPECT_GT(last.width, 0);
  // A glyph larger than the whole atlas is refused but keeps its advance.
  const engine::GlyphAtlas::Glyph huge = atlas.Get(w, 1000);
  EXPECT_EQ(huge.width, 0);
  EXPECT_GT(huge.advance, 500);
}

}  // namespace
