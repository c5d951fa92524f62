#pragma once

#include <limits>

// Integer arithmetic that stops at the ends of int instead of overflowing. Counters and amounts
// read from a save file can hold any int, so a sum of them must never wrap to a negative number
// (and signed overflow is undefined behaviour besides).
namespace engine {

constexpr int SaturatingAdd(int a, int b) {
  int sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  }
  return sum;
}

constexpr int SaturatingMul(int a, int b) {
  int product = 0;
  if (__builtin_mul_overflow(a, b, &product)) {
    return (a < 0) != (b < 0) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  }
  return product;
}

}  // namespace engine
