/*
 * Keeps rasterised glyphs in one square coverage image, made on demand and remembered per glyph
 * and pixel size. Get looks a glyph up and, on a miss, has Place find room, then draws it and
 * records its position. When room runs out the image grows up to maxSize_, and after that it is
 * emptied and filled anew. Both events raise generation_, and changed pixels are gathered in
 * dirty_.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/text/Font.h"

namespace engine {

GlyphAtlas::GlyphAtlas(const Font& font, int initialSize, int maxSize)
    : font_(font),
      size_(std::max(16, initialSize)),
      maxSize_(std::max(size_, maxSize)),
      pixels_(static_cast<std::size_t>(size_) * size_, 0),
      packer_(size_, size_) {
  MarkDirty(0, 0, size_, size_);
}

// Size 5 gives 2, size 20 gives 3 and size 200 is held at 12.
int GlyphAtlas::MarginFor(int pixelSize) {
  // Room for a shadow blurred by up to a tenth of the size, and one pixel more for the
  // bilinear filter.
  return std::clamp(pixelSize / 10 + 1, 2, 12);
}

const GlyphAtlas::Glyph& GlyphAtlas::Get(int glyphIndex, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 0xFFFF);
  const std::uint64_t key = Key(glyphIndex, pixelSize);
  if (auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;

  const float size = static_cast<float>(pixelSize);
  const Font::GlyphBox box = font_.Box(glyphIndex, size);
  Glyph glyph;
  glyph.advance = font_.Advance(glyphIndex, size);
  if (box.width > 0 && box.height > 0) {
    const int margin = MarginFor(pixelSize);
    const int width = box.width + 2 * margin;
    const int height = box.height + 2 * margin;
    SkylinePacker::Point at;
    // Place may replace pixels_, change size_ or clear glyphs_, so drawing and storing the glyph
    // must come after it.
    if (Place(width, height, at)) {
      glyph.x = at.x;
      glyph.y = at.y;
      glyph.width = width;
      glyph.height = height;
      glyph.margin = margin;
      glyph.left = static_cast<float>(box.left - margin);
      // Flips the bitmap's downward y to upward: a box top of -14 with margin 3 gives 17.
      glyph.top = static_cast<float>(-(box.top - margin));
      scratch_.assign(static_cast<std::size_t>(box.width) * box.height, 0);
      font_.Rasterise(glyphIndex, size, scratch_.data(), box.width);
      for (int row = 0; row < box.height; ++row) {
        std::memcpy(&pixels_[static_cast<std::size_t>(at.y + margin + row) * size_ + at.x + margin],
                    &scratch_[static_cast<std::size_t>(row) * box.width],
                    static_cast<std::size_t>(box.width));
      }
      MarkDirty(at.x, at.y, at.x + width, at.y + height);
    }
  }
  // Blank glyphs and those that found no room are stored too, with just their advance, so they are
  // not tried again. The reference dies when StartAgain clears the map.
  return glyphs_.emplace(key, glyph).first->second;
}

// From 512 with a limit of 2048, failed attempts grow the image to 1024, then 2048, then empty it.
// The loop ends because a failure with glyphs_ already empty at full size returns false.
bool GlyphAtlas::Place(int width, int height, SkylinePacker::Point& at) {
  if (width > maxSize_ || height > maxSize_) return false;
  for (;;) {
    if (auto placed = packer_.Pack(width, height)) {
      at = *placed;
      return true;
    }
    if (size_ < maxSize_) {
      GrowTo(std::min(maxSize_, size_ * 2));
    } else if (!glyphs_.empty()) {
      StartAgain();
    } else {
      return false;
    }
  }
}

void GlyphAtlas::GrowTo(int size) {
  std::vector<std::uint8_t> grown(static_cast<std::size_t>(size) * size, 0);
  // The row length changes, so rows are copied one by one; each glyph keeps its x and y.
  for (int row = 0; row < size_; ++row) {
    std::memcpy(&grown[static_cast<std::size_t>(row) * size],
                &pixels_[static_cast<std::size_t>(row) * size_], static_cast<std::size_t>(size_));
  }
  pixels_.swap(grown);
  size_ = size;
  packer_.Grow(size, size);
  ++generation_;
  MarkDirty(0, 0, size_, size_);
}

void GlyphAtlas::StartAgain() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  glyphs_.clear();
  packer_.Reset(size_, size_);
  ++generation_;
  MarkDirty(0, 0, size_, size_);
}

void GlyphAtlas::MarkDirty(int x0, int y0, int x1, int y1) {
  if (dirty_.empty()) {
    dirty_ = {x0, y0, x1, y1};
    return;
  }
  // Widens to one rectangle around both: (0, 0, 16, 20) and (40, 8, 56, 30) give (0, 0, 56, 30).
  dirty_.x0 = std::min(dirty_.x0, x0);
  dirty_.y0 = std::min(dirty_.y0, y0);
  dirty_.x1 = std::max(dirty_.x1, x1);
  dirty_.y1 = std::max(dirty_.y1, y1);
}

}  // namespace engine
