#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/text/SkylinePacker.h"

namespace engine {

class Font;

// Glyph coverage bitmaps of one font, each made the first time a size of it is shown and then
// kept, packed into one single-channel image for the renderer to sample. Each glyph has an
// empty margin around it, so that a blurred shadow drawn from the atlas never picks up a
// neighbour.
//
// When the image is full it doubles (up to maxSize); at the largest size a full image starts
// again empty. Either way generation() changes and every glyph looked up earlier is stale:
// callers that keep glyph places (a frame's draw list) make them again.
class GlyphAtlas {
 public:
  struct Glyph {
    // Place in the image, margin included (pixels, y down from the image's first row).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The top-left corner of that place from the pen on the baseline (x right, y up).
    float left = 0;
    float top = 0;
    float advance = 0;
    int margin = 0;
  };

  // The region of the image changed since the last ClearDirty.
  struct Dirty {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
  };

  explicit GlyphAtlas(const Font& font, int initialSize = 512, int maxSize = 2048);

  // The glyph at a size in whole pixels, made now if it is new. A glyph larger than the whole
  // image comes back with no place (width 0) but its advance, and is not drawn.
  const Glyph& Get(int glyphIndex, int pixelSize);

  const Font& font() const { return font_; }
  int width() const { return size_; }
  int height() const { return size_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint32_t generation() const { return generation_; }
  std::size_t glyphCount() const { return glyphs_.size(); }
  const Dirty& dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = {}; }

  // The empty margin kept around a glyph of this size.
  static int MarginFor(int pixelSize);

 private:
  static std::uint64_t Key(int glyphIndex, int pixelSize) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(glyphIndex)) << 16) |
           static_cast<std::uint16_t>(pixelSize);
  }
  bool Place(int width, int height, SkylinePacker::Point& at);
  void GrowTo(int size);
  void StartAgain();
  void MarkDirty(int x0, int y0, int x1, int y1);

  const Font& font_;
  int size_;
  int maxSize_;
  std::vector<std::uint8_t> pixels_;
  SkylinePacker packer_;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;
  std::vector<std::uint8_t> scratch_;
  std::uint32_t generation_ = 1;
  Dirty dirty_;
};

}  // namespace engine
