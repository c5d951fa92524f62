/*
 * Runs short labels through the text layout and checks the quads it returns for position, size,
 * colour and texture coordinates. The fixture joins a real font, its atlas, a sprite sheet and the
 * layout; Lay sends one label through them, and Of reduces the quads to the bounds of their ink.
 * In these quads y grows upwards, so later lines have smaller values. The last two tests need no
 * font: they check the rounding of raster sizes and the decoding of UTF-8.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/SpriteSheet.h"
#include "engine/text/TextLayout.h"
#include "text/TextFixture.h"

namespace {

using engine::Rect;
using engine::TextAlignment;
using engine::TextQuad;
using engine::TextStyle;

// Starts inside out, so the first quad replaces every edge; with no quads it stays inside out.
struct Bounds {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

// A glyph quad includes the empty margin around its ink. By default that margin is taken off each
// side, giving the visible bounds; withMargins keeps the quads' own edges.
Bounds Of(const std::vector<TextQuad>& quads, bool withMargins = false) {
  Bounds b;
  for (const TextQuad& q : quads) {
    const float m = withMargins ? 0 : q.margin;
    b.x0 = std::min(b.x0, q.x0 + m);
    b.y0 = std::min(b.y0, q.y0 + m);
    b.x1 = std::max(b.x1, q.x1 - m);
    b.y1 = std::max(b.y1, q.y1 - m);
  }
  return b;
}

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = testsupport::TestFont();
    if (!font_) GTEST_SKIP() << "no DejaVu Sans Bold or Comfortaa Bold installed";
    atlas_ = std::make_unique<engine::GlyphAtlas>(*font_);
    // Only the dimensions are set here. Four columns in one row make cells of 64 x 64, the square
    // shape the sprite test relies on.
    icons_.width = 256;
    icons_.height = 64;
    sheet_.texture = &icons_;
    sheet_.columns = 4;
    sheet_.rows = 1;
  }

  // Appends to a fresh vector on each call, but the atlas is shared, so glyphs laid earlier in the
  // same test are already there.
  std::vector<TextQuad> Lay(const std::string& text, TextStyle style = {},
                            Rect box = {0, 0, 600, 200}) {
    std::vector<TextQuad> out;
    layout_.Layout(text, style, box, &sheet_, *atlas_, out);
    return out;
  }

  std::unique_ptr<engine::Font> font_;
  // Declared after font_, so it is destroyed first and never outlives the font it was built on.
  std::unique_ptr<engine::GlyphAtlas> atlas_;
  engine::Texture icons_;
  engine::SpriteSheet sheet_;
  engine::TextLayout layout_;
};

TEST_F(TextLayoutTest, AlignmentPlacesTheLineInTheBox) {
  // Spans x 100 to 700 with its middle at 400, and y 50 to 250 with its middle at 150. The offset
  // from zero exposes a layout that ignores the box's origin.
  const Rect box{100, 50, 600, 200};
  struct Case {
    TextAlignment alignment;
    float expectedLeft;  // of the ink, within a few pixels of side bearing
    float expectedRight;
  };
  // The ink's width does not depend on the alignment, so one measurement in the default style
  // serves all three cases.
  const float width = Of(Lay("HELLO", {}, box)).x1 - Of(Lay("HELLO", {}, box)).x0;
  for (const Case& c : {Case{TextAlignment::Left, 100, 100 + width},
                        Case{TextAlignment::Center, 400 - width / 2, 400 + width / 2},
                        Case{TextAlignment::Right, 700 - width, 700}}) {
    TextStyle style;
    style.alignment = c.alignment;
    const Bounds b = Of(Lay("HELLO", style, box));
    EXPECT_NEAR(b.x0, c.expectedLeft, 5) << int(c.alignment);
    EXPECT_NEAR(b.x1, c.expectedRight, 5) << int(c.alignment);
    // One line, centred up and down (capitals sit a little above the middle).
    EXPECT_NEAR((b.y0 + b.y1) / 2, 150, 8);
  }
}

TEST_F(TextLayoutTest, LineBreaksStackLinesAndKeepTheBlockCentred) {
  const std::vector<TextQuad> one = Lay("AB");
  const std::vector<TextQuad> two = Lay("AB\nCD");
  // The line break makes no quad of its own: 0 and 1 are A and B, 2 and 3 are C and D.
  ASSERT_EQ(two.size(), 4u);
  const float lineHeight = font_->Metrics(36).lineHeight();
  EXPECT_NEAR(two[0].y0 - two[2].y0, lineHeight, 1.5f) << "C sits one line below A";
  EXPECT_NEAR(two[0].x0,
              two[2].x0 + (Of({two[2], two[3]}, true).x1 - Of({two[0], two[1]}, true).x1) / 2, 8)
      << "each line centred on its own";
  // The block's middle stays where the single line's was.
  EXPECT_NEAR((Of(two).y0 + Of(two).y1) / 2, (Of(one).y0 + Of(one).y1) / 2, 6);
}

TEST_F(TextLayoutTest, RichTextSizesColoursAndSprites) {
  TextStyle style;
  style.fontSize = 40;
  style.color = {1, 1, 1, 0.5f};
  const std::vector<TextQuad> quads =
      Lay("A<size=80>A</size><color=#FF0000>A</color><sprite=1>", style);
  ASSERT_EQ(quads.size(), 4u);
  // Both margins come off before comparing, as they would hide the doubling of the ink.
  const float small = quads[0].y1 - quads[0].y0 - 2 * quads[0].margin;
  const float large = quads[1].y1 - quads[1].y0 - 2 * quads[1].margin;
  EXPECT_NEAR(large, 2 * small, 3);
  EXPECT_EQ(quads[0].color, style.color);
  // A tag's colour, faded with the label.
  EXPECT_EQ(quads[2].color, (engine::Color{1, 0, 0, 0.5f}));
  EXPECT_FALSE(quads[2].sprite);
  // The sprite: cell 1 of the sheet, as tall as the text's size, square like its cell.
  const TextQuad& sprite = quads[3];
  EXPECT_TRUE(sprite.sprite);
  // Cell 1 of 4 columns runs from 1/4 to 2/4 of the texture's width.
  EXPECT_FLOAT_EQ(sprite.u0, 0.25f);
  EXPECT_FLOAT_EQ(sprite.u1, 0.5f);
  EXPECT_NEAR(sprite.y1 - sprite.y0, 40 * engine::TextLayout::SPRITE_HEIGHT, 0.01f);
  EXPECT_NEAR(sprite.x1 - sprite.x0, sprite.y1 - sprite.y0, 0.01f);
  EXPECT_GT(sprite.x0, quads[2].x1 - quads[2].margin - 1) << "after the text before it";
  // The label's alpha reaches the sprite too, so fading a label fades its icons with it.
  EXPECT_EQ(sprite.color.a, 0.5f);
}

TEST_F(TextLayoutTest, UnknownSpriteAndPlainTextMode) {
  // The sheet has cells 0 to 3; an index past them gives no quad instead of sampling outside the
  // texture.
  EXPECT_EQ(Lay("<sprite=9>").size(), 0u) << "beyond the sheet's cells";
  TextStyle plain;
  plain.richText = false;
  EXPECT_EQ(Lay("<b>", plain).size(), 3u) << "tags are letters without rich text";
  // Turning rich text off stops tags, not line breaks: the two letters are still on separate
  // lines, as the next check shows.
  EXPECT_EQ(Lay("A\nB", plain).size(), 2u);
  EXPECT_LT(Lay("A\nB", plain)[1].y1, Lay("A\nB", plain)[0].y0 + 1);
}

TEST_F(TextLayoutTest, KerningTightensPairs) {
  const int a = font_->GlyphIndex(U'A');
  const int v = font_->GlyphIndex(U'V');
  if (font_->Kerning(a, v, 100) >= 0) GTEST_SKIP() << "this face has no kerning for AV";
  TextStyle style;
  style.fontSize = 100;
  style.alignment = TextAlignment::Left;
  const std::vector<TextQuad> av = Lay("AV", style);
  const std::vector<TextQuad> aa = Lay("AA", style);
  ASSERT_EQ(av.size(), 2u);
  // A quad starts at the pen position plus the glyph's left bearing, so the difference between the
  // two bearings is removed to leave the pen's own movement.
  const float advanceAv =
      av[1].x0 - av[0].x0 - (atlas_->Get(v, 100).left - atlas_->Get(a, 100).left);
  // Either quad may be shifted by up to half a pixel when placed on whole pixels, which adds up to
  // a tolerance of one.
  EXPECT_NEAR(advanceAv, font_->Advance(a, 100) + font_->Kerning(a, v, 100), 1.01f);
  EXPECT_LT(advanceAv, aa[1].x0 - aa[0].x0);
}

TEST_F(TextLayoutTest, GlyphsAreShownAtTheirRasterSize) {
  TextStyle style;
  style.fontSize = 30;
  // Size 30 becomes about 15, 30, 45, 20 and 81 pixels. The quads are in pixels, so they compare
  // directly with texels at every scale; the 2.5% allows for the rounding of raster sizes.
  for (float pixelsPerUnit : {0.5f, 1.0f, 1.5f, 0.6667f, 2.7f}) {
    style.pixelsPerUnit = pixelsPerUnit;
    const std::vector<TextQuad> quads = Lay("Hg", style);
    ASSERT_EQ(quads.size(), 2u);
    for (const TextQuad& q : quads) {
      // Texture size equals drawn size: one texel per pixel, so nothing is blurred.
      EXPECT_NEAR((q.u1 - q.u0) * atlas_->width(), q.x1 - q.x0, 0.025f * (q.x1 - q.x0))
          << pixelsPerUnit;
      // v runs down the texture while y runs up, so the lower edge has the larger v and the
      // subtraction is reversed.
      EXPECT_NEAR((q.v0 - q.v1) * atlas_->height(), q.y1 - q.y0, 0.025f * (q.y1 - q.y0))
          << pixelsPerUnit;
      if (pixelsPerUnit == 1.0f) {
        EXPECT_EQ(q.x0, std::round(q.x0)) << "on whole pixels";
        EXPECT_EQ(q.y0, std::round(q.y0));
      }
    }
  }
}

TEST(TextLayoutSizes, ATweenedSizeMakesABoundedSetOfRasterSizes) {
  std::set<int> sizes;
  for (float px = 40; px <= 120; px += 0.1f) {
    const int raster = engine::TextLayout::RasterSize(px);
    // Allows half a pixel for rounding to a whole number plus 1.25% for coarser steps at large
    // sizes: at 120 that is 2 pixels.
    EXPECT_NEAR(raster, px, px * 0.0125f + 0.5f);
    sizes.insert(raster);
  }
  // There are 81 whole sizes from 40 to 120. Fewer than 50 means neighbouring sizes share a
  // raster, which keeps an animated label from filling the atlas.
  EXPECT_LT(sizes.size(), 50u);
  EXPECT_EQ(engine::TextLayout::RasterSize(17.4f), 17);
  EXPECT_EQ(engine::TextLayout::RasterSize(0), 0);
}

TEST(NextCodepoint, DecodesUtf8AndReplacesBrokenBytes) {
  // For C3 A9 the payload bits are 3 and 0x29, giving 3 * 64 + 41 = 0xE9. In E2 28 A1 the second
  // byte is no continuation, so E2 alone is replaced, the bracket survives and the stray A1 is
  // replaced in turn. The FF case is written as two literals because a hex escape would otherwise
  // take in the following a.
  struct Case {
    std::string text;
    std::vector<char32_t> expected;
  } cases[] = {
      {"Ab", {U'A', U'b'}},
      {"\xC3\xA9", {U'\u00E9'}},
      {"\xE2\x82\xAC!", {U'\u20AC', U'!'}},
      {"\xF0\x9F\x8E\xB9", {U'\U0001F3B9'}},
      {"\xC3", {0xFFFD}},                        // cut short
      {"\xE2\x28\xA1", {0xFFFD, U'(', 0xFFFD}},  // a bad continuation
      {"\xFF"
       "a",
       {0xFFFD, U'a'}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    // NextCodepoint moves `at` forward itself. It must do so on broken bytes as well, or this loop
    // would not end.
    for (std::size_t at = 0; at < c.text.size();) got.push_back(engine::NextCodepoint(c.text, at));
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

}  // namespace
