/*
 * Turns the bytes of a TrueType face into metrics, kerning and glyph bitmaps through stb_truetype.
 * FromFile reads the bytes and passes them to FromBytes, which builds a Font only once the library
 * has parsed them. Advance, Kerning and Metrics fetch font units and multiply them by Scale, while
 * Box and Rasterise hand that scale to the library.
 */
#include "engine/text/Font.h"

#include <fstream>
#include <iterator>

// Private to this file, so that other users of stb_truetype in the process keep their own copy.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

// info points into bytes instead of copying them, so both live and die together and bytes must
// stay unchanged after parsing.
struct Font::Face {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
};

std::unique_ptr<Font> Font::FromFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return FromBytes(std::move(bytes));
}

std::unique_ptr<Font> Font::FromBytes(std::vector<unsigned char> bytes) {
  if (bytes.size() < 12) return nullptr;
  auto face = std::make_unique<Face>();
  face->bytes = std::move(bytes);
  // Index 0 takes the first face of a collection; a negative offset means the data is not a font.
  const int offset = stbtt_GetFontOffsetForIndex(face->bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes.data(), offset)) return nullptr;
  return std::unique_ptr<Font>(new Font(std::move(face)));
}

Font::Font(std::unique_ptr<Face> face) : face_(std::move(face)) {}
Font::~Font() = default;

// For a face of 1000 units per em, size 20 gives 0.02, so an advance of 500 units becomes 10
// pixels.
float Font::Scale(float pixelSize) const {
  return stbtt_ScaleForMappingEmToPixels(&face_->info, pixelSize);
}

Font::LineMetrics Font::Metrics(float pixelSize) const {
  int ascent = 0;
  int descent = 0;
  int lineGap = 0;
  stbtt_GetFontVMetrics(&face_->info, &ascent, &descent, &lineGap);
  const float scale = Scale(pixelSize);
  return {static_cast<float>(ascent) * scale, static_cast<float>(descent) * scale,
          static_cast<float>(lineGap) * scale};
}

int Font::GlyphIndex(char32_t codepoint) const {
  return stbtt_FindGlyphIndex(&face_->info, static_cast<int>(codepoint));
}

float Font::Advance(int glyph, float pixelSize) const {
  int advance = 0;
  int bearing = 0;
  stbtt_GetGlyphHMetrics(&face_->info, glyph, &advance, &bearing);
  return static_cast<float>(advance) * Scale(pixelSize);
}

float Font::Kerning(int left, int right, float pixelSize) const {
  // Pairs may share a slot, the later replacing the earlier: (0, 5) and (0, 1029) both land in
  // slot 5. Units are stored unscaled, so one entry serves all sizes.
  const std::size_t slot =
      (static_cast<std::size_t>(left) * 2654435761u ^ static_cast<std::size_t>(right)) % KERN_CACHE;
  KernEntry& entry = kernCache_[slot];
  if (entry.left != left || entry.right != right) {
    entry = {left, right, stbtt_GetGlyphKernAdvance(&face_->info, left, right)};
  }
  return static_cast<float>(entry.units) * Scale(pixelSize);
}

Font::GlyphBox Font::Box(int glyph, float pixelSize) const {
  const float scale = Scale(pixelSize);
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  stbtt_GetGlyphBitmapBox(&face_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
  return {x1 - x0, y1 - y0, x0, y0};
}

void Font::Rasterise(int glyph, float pixelSize, unsigned char* out, int stride) const {
  // The caller's buffer must hold this same box at the given stride; a blank glyph, such as a
  // space, writes nothing.
  const GlyphBox box = Box(glyph, pixelSize);
  if (box.width <= 0 || box.height <= 0) return;
  const float scale = Scale(pixelSize);
  stbtt_MakeGlyphBitmap(&face_->info, out, box.width, box.height, stride, scale, scale, glyph);
}

}  // namespace engine
