/*
 * Builds planes from a point and normal or from three points, and finds where a ray meets one.
 */
#include "engine/math/Plane.h"

#include <cmath>

#include "engine/math/Ray.h"

namespace engine {

Plane Plane::FromNormalAndPoint(Vector3 normal, Vector3 point) {
  const Vector3 n = Normalized(normal);
  return {n, -Dot(n, point)};
}

Plane Plane::FromPoints(Vector3 a, Vector3 b, Vector3 c) {
  return FromNormalAndPoint(Cross(b - a, c - a), a);
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
  const float along = Dot(ray.direction, normal);
  const float toPlane = -Dot(ray.origin, normal) - distance;
  if (std::fabs(along) < 1e-7f) {
    enter = 0.0f;
    return false;
  }
  // Solves Dot(origin + direction * t, normal) + distance = 0; origin y 5 and direction y -2
  // against plane y = 0 give -5 / -2 = 2.5.
  enter = toPlane / along;
  return enter > 0.0f;
}

}  // namespace engine
