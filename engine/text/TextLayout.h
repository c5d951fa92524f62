#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/text/RichText.h"
#include "engine/ui/Rect.h"
#include "engine/ui/TextLabel.h"

namespace engine {

class GlyphAtlas;
class SpriteSheet;

// One glyph or inline sprite placed on the screen: a rectangle in pixels (y up) and the
// texture coordinates at its lower-left (u0, v0) and upper-right (u1, v1) corners. Glyphs
// sample the glyph atlas (v down its rows), sprites their sheet's texture (v up).
struct TextQuad {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  float u0 = 0;
  float v0 = 0;
  float u1 = 0;
  float v1 = 0;
  Color color;
  bool sprite = false;
  // Glyphs: the empty margin around the coverage, in screen pixels (room to blur a shadow).
  float margin = 0;
};

struct TextStyle {
  float fontSize = 36;  // canvas units
  Color color = Color::white();
  TextAlignment alignment = TextAlignment::Center;
  bool richText = true;
  float pixelsPerUnit = 1;  // screen pixels per canvas unit where the label is
};

// Lays a label's text out in a rectangle of the screen: rich-text runs (sizes, colours, inline
// sprites, line breaks), the font's advances and kerning, lines aligned left, centred or right
// and the block centred vertically. Glyphs come from the atlas at the size they are shown in
// whole pixels, so text is crisp at every window size; sizes past 48 pixels are rounded to
// steps of 2.5%, so that a label scaled by a tween makes a bounded set of glyphs.
// Buffers are kept between calls: laying out texts seen before allocates nothing.
class TextLayout {
 public:
  // Appends the quads of `text` to `out`. Returns the number added.
  std::size_t Layout(std::string_view text, const TextStyle& style, Rect box,
                     const SpriteSheet* sprites, GlyphAtlas& atlas, std::vector<TextQuad>& out);

  // The size glyphs are made at for text shown `pixels` tall.
  static int RasterSize(float pixels);
  // An inline sprite's height and its drop below the baseline, as shares of the run's size.
  static constexpr float SPRITE_HEIGHT = 1.0f;
  static constexpr float SPRITE_DROP = 0.12f;

 private:
  struct Line {
    float width = 0;
    float ascent = 0;
    float descent = 0;
    float gap = 0;
  };
  struct Item {
    TextQuad quad;  // x relative to the line's start, y relative to its baseline
    std::size_t line = 0;
  };
  std::vector<TextRun> runs_;
  std::vector<Line> lines_;
  std::vector<Item> items_;
};

// Decodes one UTF-8 character at `at`, moving past it; malformed bytes read as U+FFFD.
char32_t NextCodepoint(std::string_view text, std::size_t& at);

}  // namespace engine
