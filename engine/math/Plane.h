#pragma once

#include "engine/math/Vector3.h"

namespace engine {

struct Ray;

// Points p with Dot(normal, p) + distance == 0. normal is expected to be unit length; the
// factories normalise it.
struct Plane {
  Vector3 normal = Vector3::up();
  float distance = 0.0f;

  static Plane FromNormalAndPoint(Vector3 normal, Vector3 point);
  // Winding a, b, c clockwise as seen from the side the normal points to (left-handed frame).
  static Plane FromPoints(Vector3 a, Vector3 b, Vector3 c);

  // Signed: positive on the side the normal points to.
  constexpr float GetDistanceToPoint(Vector3 point) const { return Dot(normal, point) + distance; }
  constexpr bool GetSide(Vector3 point) const { return GetDistanceToPoint(point) > 0.0f; }
  constexpr Vector3 ClosestPointOnPlane(Vector3 point) const {
    return point - normal * GetDistanceToPoint(point);
  }

  // enter is the ray parameter of the hit (in units of the ray direction's length). Returns false
  // for a parallel ray (enter = 0) or a hit behind the origin (enter negative).
  bool Raycast(const Ray& ray, float& enter) const;

  friend constexpr bool operator==(const Plane&, const Plane&) = default;
};

}  // namespace engine
