#pragma once

#include "engine/math/Plane.h"  // every ray cast needs a plane, so one include brings both
#include "engine/math/Vector3.h"

namespace engine {

// direction is used as given: normalise it when t should measure world units.
struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward();

  constexpr Vector3 GetPoint(float t) const { return origin + direction * t; }

  friend constexpr bool operator==(const Ray&, const Ray&) = default;
};

}  // namespace engine
