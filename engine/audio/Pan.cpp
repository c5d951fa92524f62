/*
 * Stateless pan maths: one function projects the direction to a sound onto the listener's right,
 * the other splits a pan into two gains.
 */
#include "engine/audio/Pan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::audio {

float PanFromPosition(Vector3 source, Vector3 listener, Vector3 listenerRight) {
  float dx = source.x - listener.x, dy = source.y - listener.y, dz = source.z - listener.z;
  float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  float rightLength =
      std::sqrt(listenerRight.x * listenerRight.x + listenerRight.y * listenerRight.y +
                listenerRight.z * listenerRight.z);
  // Negated comparisons, so that a NaN length also returns centre instead of reaching the
  // division.
  if (!(distance > 1e-6f) || !(rightLength > 1e-6f)) return 0.0f;
  float along = (dx * listenerRight.x + dy * listenerRight.y + dz * listenerRight.z) /
                (distance * rightLength);
  return std::isfinite(along) ? std::clamp(along, -1.0f, 1.0f) : 0.0f;
}

StereoGains EqualPowerGains(float pan) {
  float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
  // Maps -1..1 onto 0..pi/2: pan 0 gives pi/4, about 0.707 on both sides.
  float angle = (p + 1.0f) * std::numbers::pi_v<float> / 4.0f;
  return {std::cos(angle), std::sin(angle)};
}

}  // namespace engine::audio
