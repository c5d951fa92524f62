#pragma once

#include "engine/math/Vector3.h"

namespace engine {

// Axis-aligned box stored as centre and half-size. Faces count as inside for Contains and
// Intersects, so boxes that only touch do intersect.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  static constexpr Bounds FromMinMax(Vector3 min, Vector3 max) {
    return {(min + max) * 0.5f, (max - min) * 0.5f};
  }

  constexpr Vector3 min() const { return center - extents; }
  constexpr Vector3 max() const { return center + extents; }
  constexpr Vector3 size() const { return extents * 2.0f; }

  constexpr void SetMinMax(Vector3 newMin, Vector3 newMax) { *this = FromMinMax(newMin, newMax); }
  // Grows the box just enough to hold point.
  constexpr void Encapsulate(Vector3 point) {
    SetMinMax(engine::Min(min(), point), engine::Max(max(), point));
  }
  constexpr void Encapsulate(const Bounds& other) {
    SetMinMax(engine::Min(min(), other.min()), engine::Max(max(), other.max()));
  }
  constexpr void Expand(float amount) { extents += Vector3::one() * (amount * 0.5f); }

  constexpr bool Contains(Vector3 point) const {
    const Vector3 lo = min();
    const Vector3 hi = max();
    return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y &&
           point.z >= lo.z && point.z <= hi.z;
  }
  constexpr bool Intersects(const Bounds& other) const {
    const Vector3 lo = min();
    const Vector3 hi = max();
    const Vector3 otherLo = other.min();
    const Vector3 otherHi = other.max();
    return lo.x <= otherHi.x && hi.x >= otherLo.x && lo.y <= otherHi.y && hi.y >= otherLo.y &&
           lo.z <= otherHi.z && hi.z >= otherLo.z;
  }

  friend constexpr bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace engine
