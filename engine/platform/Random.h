#pragma once

#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// The one process-wide generator (PCG32). The algorithm and every conversion below are our own
// and use only exactly rounded IEEE operations, so a seed replays the same game on every machine
// and compiler. Until InitState is called the generator is seeded from the clock.
class Random {
 public:
  static void InitState(uint32_t seed);
  static uint32_t Seed();  // the seed last set, including the clock seed

  // Uniform in [minInclusive, maxExclusive), without modulo bias; minInclusive when the range
  // is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Uniform in [minInclusive, maxInclusive]; the bounds may come in either order.
  static float Range(float minInclusive, float maxInclusive);
  static float Value();  // [0, 1]

  static Vector2 InsideUnitCircle();
  static Vector3 InsideUnitSphere();
  static Vector3 OnUnitSphere();

  // Raw 32 random bits; the building block of everything above.
  static uint32_t NextUInt();
};

}  // namespace engine
