#pragma once

#include <optional>
#include <vector>

namespace engine {

// Places rectangles in a larger one, bottom-left first along a skyline: the top edge of what
// is placed so far, kept as horizontal segments. A rectangle goes where it lands lowest (then
// leftmost), so the rows of a glyph atlas fill up with the gaps under short glyphs reused by
// later ones. Nothing is ever removed: Reset starts empty, Grow adds room to the right and top
// and keeps every placement.
class SkylinePacker {
 public:
  struct Point {
    int x = 0;
    int y = 0;
  };

  SkylinePacker(int width = 0, int height = 0) { Reset(width, height); }

  void Reset(int width, int height);
  // Widens and heightens the area; shrinking is not possible and is ignored.
  void Grow(int width, int height);
  // The corner of a free place for a width × height rectangle (y grows away from the start
  // row), or nothing when none is left. A rectangle of no area fits anywhere, at (0, 0).
  std::optional<Point> Pack(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // The area placed rectangles take, for tests and the atlas's fill report.
  long long usedArea() const { return used_; }

 private:
  struct Segment {
    int x = 0;
    int y = 0;
    int width = 0;
  };
  // The lowest y at which a rectangle of this width can sit with its left edge at segment
  // `index`, or -1 when it overflows the area there.
  int FitAt(std::size_t index, int width, int height) const;
  void Place(std::size_t index, int x, int y, int width, int height);

  std::vector<Segment> skyline_;
  int width_ = 0;
  int height_ = 0;
  long long used_ = 0;
};

}  // namespace engine
