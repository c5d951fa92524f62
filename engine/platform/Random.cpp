#include "engine/platform/Random.h"

#include <chrono>
#include <cmath>

// A fused multiply-add rounds differently from a multiply then an add, which would make the
// same seed produce different points on different machines. Clang fuses by default where the
// hardware can; GCC does not in ISO mode, which is how we build.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace engine {
namespace {

// PCG32 (XSH RR), O'Neill 2014. A fixed stream keeps the 32-bit seed the whole game state.
constexpr uint64_t MULTIPLIER = 6364136223846793005ULL;
constexpr uint64_t STREAM = 0xda3e39cb94b95bdbULL;

struct Generator {
  uint64_t state = 0;
  uint64_t increment = (STREAM << 1u) | 1u;
  uint32_t seed = 0;

  Generator() {
    auto wall = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto steady =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mixed = wall ^ (steady * MULTIPLIER);
    Reseed(static_cast<uint32_t>(mixed ^ (mixed >> 32)));
  }

  void Reseed(uint32_t newSeed) {
    seed = newSeed;
    state = 0;
    Next();
    state += newSeed;
    Next();
  }

  uint32_t Next() {
    uint64_t old = state;
    state = old * MULTIPLIER + increment;
    auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rotation = static_cast<uint32_t>(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((0u - rotation) & 31u));
  }
};

// One per thread: each game of a `--jobs` run plays on its own thread from its own seed.
Generator& TheGenerator() {
  static thread_local Generator generator;
  return generator;
}

// In [-1, 1].
float SignedValue() {
  return Random::Value() * 2.0f - 1.0f;
}

}  // namespace

void Random::InitState(uint32_t seed) {
  TheGenerator().Reseed(seed);
}

uint32_t Random::Seed() {
  return TheGenerator().seed;
}

uint32_t Random::NextUInt() {
  return TheGenerator().Next();
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) {
    return minInclusive;
  }
  auto range = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Drawing below 2^32 mod range would favour the low values; such draws are thrown away.
  uint32_t threshold = (0u - range) % range;
  for (;;) {
    uint32_t bits = NextUInt();
    if (bits >= threshold) {
      return static_cast<int>(static_cast<int64_t>(minInclusive) + bits % range);
    }
  }
}

float Random::Range(float minInclusive, float maxInclusive) {
  float low = std::fmin(minInclusive, maxInclusive);
  float high = std::fmax(minInclusive, maxInclusive);
  double t = Value();
  // Double keeps max - min from overflowing; the clamp absorbs the last rounding step.
  double span = static_cast<double>(maxInclusive) - static_cast<double>(minInclusive);
  double scaled = span * t;
  auto value = static_cast<float>(static_cast<double>(minInclusive) + scaled);
  return std::fmin(std::fmax(value, low), high);
}

float Random::Value() {
  // 24 bits fill a float's mantissa; dividing by 2^24 - 1 (not 2^24) makes 1 reachable.
  uint32_t bits = NextUInt() >> 8u;
  return static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

Vector2 Random::InsideUnitCircle() {
  // Rejection from the square keeps the points uniform over the disc without sin/cos, whose
  // results differ between C libraries.
  for (;;) {
    float x = SignedValue();
    float y = SignedValue();
    if (x * x + y * y <= 1.0f) {
      return Vector2{x, y};
    }
  }
}

Vector3 Random::InsideUnitSphere() {
  for (;;) {
    float x = SignedValue();
    float y = SignedValue();
    float z = SignedValue();
    if (x * x + y * y + z * z <= 1.0f) {
      return Vector3{x, y, z};
    }
  }
}

Vector3 Random::OnUnitSphere() {
  // Points near the centre have no reliable direction once normalised, so they are redrawn.
  for (;;) {
    float x = SignedValue();
    float y = SignedValue();
    float z = SignedValue();
    float lengthSquared = x * x + y * y + z * z;
    if (lengthSquared > 1e-6f && lengthSquared <= 1.0f) {
      float length = std::sqrt(lengthSquared);
      return Vector3{x / length, y / length, z / length};
    }
  }
}

}  // namespace engine
