/*
 * Turns a label's text into textured quads in two passes. The first walks the styled runs, placing
 * glyphs and sprites from a pen at 0 on their own line's baseline, while each line gathers its
 * width, ascent and descent. Only then are the sizes known that alignment and vertical centring
 * need, so the second pass shifts the stored items into the box and appends them to the output.
 * Runs, lines and items are working storage kept in the object between calls, so one object cannot
 * serve two layouts at the same time.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/SpriteSheet.h"

namespace engine {

// Decodes one UTF-8 character and moves `at` past it; `at` must be inside the text. Bytes C3 A9
// give (3 << 6) | 0x29 = 233, U+00E9. Malformed input yields U+FFFD, and each path advances by at
// least one byte, so a caller's loop ends.
char32_t NextCodepoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  int extra = 0;
  char32_t code = 0;
  if (first < 0x80) {
    ++at;
    return first;
  } else if ((first & 0xE0) == 0xC0) {
    extra = 1;
    code = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    extra = 2;
    code = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    extra = 3;
    code = first & 0x07;
  } else {
    ++at;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text takes all that is left as one replacement character.
  if (at + static_cast<std::size_t>(extra) >= text.size()) {
    at = text.size();
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) {
      // Stops at the byte that broke the sequence, which may itself begin the next character.
      at += static_cast<std::size_t>(i);
      return 0xFFFD;
    }
    code = (code << 6) | (next & 0x3F);
  }
  at += static_cast<std::size_t>(extra) + 1;
  return code;
}

int TextLayout::RasterSize(float pixels) {
  // Written as a negation so that NaN gives 0 too.
  if (!(pixels > 0)) return 0;
  if (pixels <= 48) return std::max(1, static_cast<int>(std::lround(pixels)));
  // Steps of 2.5% from 48 pixels up: 48, 49, 50, 52, 53, 54, 56, ... A shown size is within
  // half a step and half a pixel of its raster size.
  constexpr float STEP = 1.025f;
  // Rounding to a step lets nearby sizes share atlas glyphs. For 100 pixels: log(100 / 48) /
  // log(1.025) is about 29.7, so 30 steps, and 48 × 1.025^30 rounds to 101.
  const float steps = std::round(std::log(pixels / 48.0f) / std::log(STEP));
  return static_cast<int>(std::lround(48.0f * std::pow(STEP, steps)));
}

std::size_t TextLayout::Layout(std::string_view text, const TextStyle& style, Rect box,
                               const SpriteSheet* sprites, GlyphAtlas& atlas,
                               std::vector<TextQuad>& out) {
  const std::size_t start = out.size();
  if (text.empty() || !(style.pixelsPerUnit > 0) || !(style.fontSize > 0)) return 0;

  if (style.richText) {
    ParseRichText(text, style.fontSize, style.color, runs_);
  } else {
    runs_.clear();
    std::size_t from = 0;
    // Makes the same kind of runs as the rich-text parser, with tags left as text. The extra turn
    // at i == text.size() emits the last piece.
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\n') {
        if (i > from) runs_.push_back({text.substr(from, i - from), style.fontSize, style.color});
        if (i < text.size())
          runs_.push_back({text.substr(i, 1), style.fontSize, style.color, -1, true});
        from = i + 1;
      }
    }
  }

  const Font& font = atlas.font();
  // Texture coordinates are worked out for this image size. If a lookup below changes the atlas's
  // generation(), they are stale and the caller has to lay the text out again.
  const float atlasWidth = static_cast<float>(atlas.width());
  const float atlasHeight = static_cast<float>(atlas.height());
  lines_.clear();
  items_.clear();
  lines_.push_back({});
  float pen = 0;
  for (const TextRun& run : runs_) {
    if (run.lineBreak) {
      if (lines_.back().ascent == 0 && lines_.back().descent == 0) {
        // An empty line still takes the height of its text.
        const Font::LineMetrics metrics = font.Metrics(run.size * style.pixelsPerUnit);
        lines_.back().ascent = metrics.ascent;
        lines_.back().descent = metrics.descent;
        lines_.back().gap = metrics.lineGap;
      }
      lines_.back().width = pen;
      lines_.push_back({});
      pen = 0;
      continue;
    }
    const float shown = run.size * style.pixelsPerUnit;
    const int raster = RasterSize(shown);
    // A run of size 0, which a tag can ask for, draws nothing and leaves the pen where it was.
    if (raster <= 0) continue;
    const float scale = shown / static_cast<float>(raster);
    Line& line = lines_.back();
    // Alpha set on the label fades text coloured by tags too.
    Color color = run.color;
    // Text in the label's own colour already has its alpha: at 0.5 a second multiplication would
    // give 0.25.
    if (!(color == style.color)) color.a *= style.color.a;

    if (run.sprite >= 0) {
      if (!sprites || run.sprite >= sprites->count()) continue;
      const Rect cell = sprites->CellUv(run.sprite);
      float aspect = 1;
      if (const Texture* texture = sprites->texture.get(); texture && texture->height > 0) {
        // The shape of a cell in pixels: a 128 × 64 texture in a 2 × 2 grid has cells of 64 × 32,
        // aspect 2. Without a texture the sprite is laid out square.
        aspect = (cell.width * static_cast<float>(texture->width)) /
                 (cell.height * static_cast<float>(texture->height));
      }
      const float height = shown * SPRITE_HEIGHT;
      const float width = height * aspect;
      const float bottom = -shown * SPRITE_DROP;
      Item item;
      item.line = lines_.size() - 1;
      item.quad = {pen,
                   bottom,
                   pen + width,
                   bottom + height,
                   cell.x,
                   cell.y,
                   cell.x + cell.width,
                   cell.y + cell.height,
                   Color{1, 1, 1, color.a},
                   true,
                   0};
      items_.push_back(item);
      pen += width + shown * 0.04f;
      line.ascent = std::max(line.ascent, bottom + height);
      line.descent = std::min(line.descent, bottom);
      continue;
    }

    const Font::LineMetrics metrics = font.Metrics(shown);
    line.ascent = std::max(line.ascent, metrics.ascent);
    line.descent = std::min(line.descent, metrics.descent);
    line.gap = std::max(line.gap, metrics.lineGap);
    // Starts afresh for each run, so there is no kerning across a change of style.
    int previous = -1;
    for (std::size_t at = 0; at < run.text.size();) {
      const char32_t code = NextCodepoint(run.text, at);
      const int glyphIndex = font.GlyphIndex(code);
      if (previous >= 0) pen += font.Kerning(previous, glyphIndex, shown);
      previous = glyphIndex;
      const GlyphAtlas::Glyph glyph = atlas.Get(glyphIndex, raster);
      if (glyph.width > 0) {
        Item item;
        item.line = lines_.size() - 1;
        // At its own size a glyph sits on whole pixels, as it was rasterised.
        const float x0 = scale == 1.0f ? std::round(pen + glyph.left) : pen + glyph.left * scale;
        const float y1 = glyph.top * scale;
        // Quads have y up but atlas rows run down, so the bottom edge takes the larger v.
        item.quad = {x0,
                     y1 - static_cast<float>(glyph.height) * scale,
                     x0 + static_cast<float>(glyph.width) * scale,
                     y1,
                     static_cast<float>(glyph.x) / atlasWidth,
                     static_cast<float>(glyph.y + glyph.height) / atlasHeight,
                     static_cast<float>(glyph.x + glyph.width) / atlasWidth,
                     static_cast<float>(glyph.y) / atlasHeight,
                     color,
                     false,
                     static_cast<float>(glyph.margin) * scale};
        items_.push_back(item);
      }
      // Added even when no quad was made, so a glyph without a place in the atlas still keeps its
      // space.
      pen += glyph.advance * scale;
    }
  }
  lines_.back().width = pen;

  // The block of lines, centred vertically in the box; the gap only between lines.
  float blockHeight = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    blockHeight += line.ascent - line.descent + (i + 1 < lines_.size() ? line.gap : 0);
  }
  // Descent is negative below the baseline. Two lines of ascent 15, descent -5 and gap 2 make a
  // block of 42; around a box centre of 100 the top is 121 and the baselines fall at 106 and 84.
  float top = box.y + box.height * 0.5f + blockHeight * 0.5f;
  std::size_t next = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    float x = box.x;
    if (style.alignment == TextAlignment::Center) x = box.x + (box.width - line.width) * 0.5f;
    if (style.alignment == TextAlignment::Right) x = box.x + box.width - line.width;
    // Whole pixels for the pen's start and the baseline keep glyphs made at their shown size
    // on the pixel grid they were rasterised for.
    x = std::round(x);
    const float baseline = std::round(top - line.ascent);
    // Items were stored in line order, so a single cursor running through all lines is enough.
    for (; next < items_.size() && items_[next].line == i; ++next) {
      TextQuad quad = items_[next].quad;
      quad.x0 += x;
      quad.x1 += x;
      quad.y0 += baseline;
      quad.y1 += baseline;
      out.push_back(quad);
    }
    top -= line.ascent - line.descent + line.gap;
  }
  return out.size() - start;
}

}  // namespace engine
