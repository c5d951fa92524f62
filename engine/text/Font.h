#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace engine {

// A TrueType face read into memory. Sizes are em sizes in pixels (a label's font size maps to
// the font's em square), so text of one size lines up whatever the face's own proportions.
// Glyphs are addressed by the face's glyph index; 0 is the face's "missing" glyph.
class Font {
 public:
  // nullptr when the file cannot be read or is not a font.
  static std::unique_ptr<Font> FromFile(const std::filesystem::path& path);
  static std::unique_ptr<Font> FromBytes(std::vector<unsigned char> bytes);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  struct LineMetrics {
    float ascent = 0;   // above the baseline, positive
    float descent = 0;  // below the baseline, negative
    float lineGap = 0;
    float lineHeight() const { return ascent - descent + lineGap; }
  };
  LineMetrics Metrics(float pixelSize) const;

  int GlyphIndex(char32_t codepoint) const;
  // The pen's advance after the glyph, and the pair adjustment between two glyphs, in pixels.
  float Advance(int glyph, float pixelSize) const;
  float Kerning(int left, int right, float pixelSize) const;

  // A glyph's coverage bitmap at a size: its size, and where its top-left corner sits from the
  // pen on the baseline (x right, y down, as in the bitmap).
  struct GlyphBox {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
  };
  GlyphBox Box(int glyph, float pixelSize) const;
  // Writes the coverage (0..255) of Box(glyph, pixelSize) into `out`, rows `stride` bytes apart.
  void Rasterise(int glyph, float pixelSize, unsigned char* out, int stride) const;

 private:
  struct Face;
  explicit Font(std::unique_ptr<Face> face);
  float Scale(float pixelSize) const;
  std::unique_ptr<Face> face_;
  // Pair adjustments in font units, remembered in a small table indexed by the pair: the face's
  // kerning tables are searched per pair, and texts show the same pairs frame after frame.
  struct KernEntry {
    int left = -1;
    int right = -1;
    int units = 0;
  };
  static constexpr std::size_t KERN_CACHE = 1024;
  mutable KernEntry kernCache_[KERN_CACHE];
};

}  // namespace engine
