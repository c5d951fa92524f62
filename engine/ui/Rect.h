#pragma once

#include "engine/math/Vector2.h"

namespace engine {

// An axis-aligned rectangle: its lower-left corner (x, y) and its size.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  constexpr Vector2 min() const { return {x, y}; }
  constexpr Vector2 max() const { return {x + width, y + height}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr bool Contains(Vector2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace engine
