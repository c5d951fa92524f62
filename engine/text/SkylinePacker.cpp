/*
 * Finds room for a rectangle by trying its left edge at the start of each skyline segment, keeping
 * the best result and then raising the skyline over the chosen span. Between calls the segments
 * run from left to right and cover the full width without gaps or overlaps; the fit test and the
 * trimming both rely on this.
 */
#include "engine/text/SkylinePacker.h"

#include <algorithm>
#include <climits>

namespace engine {

void SkylinePacker::Reset(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  used_ = 0;
  skyline_.clear();
  if (width_ > 0) skyline_.push_back({0, 0, width_});
}

void SkylinePacker::Grow(int width, int height) {
  if (width > width_) {
    // The new strip on the right starts empty, at the floor.
    if (!skyline_.empty() && skyline_.back().y == 0) {
      skyline_.back().width += width - width_;
    } else {
      skyline_.push_back({width_, 0, width - width_});
    }
    // Updated only now, because the strip above is measured from the old right edge. Height needs
    // no new segment: the limit alone moves.
    width_ = width;
  }
  height_ = std::max(height_, height);
}

// The rectangle rests on the highest segment beneath it: over heights 5 and 8 it sits at 8, and
// the space above the 5 is lost.
int SkylinePacker::FitAt(std::size_t index, int width, int height) const {
  const int x = skyline_[index].x;
  if (x + width > width_) return -1;
  int y = 0;
  int remaining = width;
  for (std::size_t i = index; remaining > 0; ++i) {
    if (i >= skyline_.size()) return -1;
    y = std::max(y, skyline_[i].y);
    if (y + height > height_) return -1;
    remaining -= skyline_[i].width;
  }
  return y;
}

std::optional<SkylinePacker::Point> SkylinePacker::Pack(int width, int height) {
  if (width <= 0 || height <= 0) return Point{};
  int bestY = INT_MAX;
  int bestWidth = INT_MAX;
  std::size_t bestIndex = 0;
  for (std::size_t i = 0; i < skyline_.size(); ++i) {
    const int y = FitAt(i, width, height);
    if (y < 0) continue;
    // Lowest top edge first; among equals the narrower segment, which wastes less.
    if (y + height < bestY || (y + height == bestY && skyline_[i].width < bestWidth)) {
      bestY = y + height;
      bestWidth = skyline_[i].width;
      bestIndex = i;
    }
  }
  if (bestY == INT_MAX) return std::nullopt;
  const Point at{skyline_[bestIndex].x, bestY - height};
  Place(bestIndex, at.x, at.y, width, height);
  used_ += static_cast<long long>(width) * height;
  return at;
}

// Placing 30 × 10 on an empty skyline 100 wide inserts {0, 10, 30} and trims the old segment to
// {30, 0, 70}. A segment trimmed to nothing is erased, and the next one is then measured against
// the same new segment.
void SkylinePacker::Place(std::size_t index, int x, int y, int width, int height) {
  skyline_.insert(skyline_.begin() + static_cast<std::ptrdiff_t>(index), {x, y + height, width});
  // The segments now under the new one shrink or go.
  for (std::size_t i = index + 1; i < skyline_.size();) {
    const Segment& previous = skyline_[i - 1];
    const int previousEnd = previous.x + previous.width;
    Segment& segment = skyline_[i];
    if (segment.x >= previousEnd) break;
    const int shrink = previousEnd - segment.x;
    segment.x += shrink;
    segment.width -= shrink;
    if (segment.width > 0) break;
    skyline_.erase(skyline_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Neighbours at the same height become one segment.
  for (std::size_t i = 0; i + 1 < skyline_.size();) {
    if (skyline_[i].y == skyline_[i + 1].y) {
      skyline_[i].width += skyline_[i + 1].width;
      skyline_.erase(skyline_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

}  // namespace engine
