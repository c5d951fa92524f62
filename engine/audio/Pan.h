#pragma once

#include "engine/math/Vector3.h"

namespace engine::audio {

// The pan of a sound at `source` heard by a listener at `listener` whose right is
// `listenerRight` (the main camera's): the sine of the sound's bearing off straight ahead,
// -1 fully left .. 1 fully right, 0 for a sound on the listener.
float PanFromPosition(Vector3 source, Vector3 listener, Vector3 listenerRight);

struct StereoGains {
  float left = 0;
  float right = 0;
};

// Equal-power gains of a pan (clamped to -1..1): the sum of their squares is always 1.
StereoGains EqualPowerGains(float pan);

}  // namespace engine::audio
