/*
 * Checks int addition and multiplication that clamp to INT_MIN or INT_MAX instead of overflowing,
 * using a table of operands with both expected results.
 */
#include "engine/math/Saturating.h"

#include <gtest/gtest.h>

#include <climits>

namespace engine {
namespace {

TEST(Saturating, SumsAndProductsStopAtTheEndsOfInt) {
  struct Case {
    int a;
    int b;
    int sum;
    int product;
  };
  // The last rows sit on either side of the limit: 46341 squared is 2147488281, just over INT_MAX,
  // while 46340 squared still fits.
  const Case cases[] = {
      {2, 3, 5, 6},
      {-7, 4, -3, -28},
      {0, INT_MIN, INT_MIN, 0},
      {INT_MAX, 0, INT_MAX, 0},
      {INT_MAX, 1, INT_MAX, INT_MAX},
      {INT_MAX - 1, 1, INT_MAX, INT_MAX - 1},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, -1, INT_MAX - 1, -INT_MAX},
      {INT_MIN, -1, INT_MIN, INT_MAX},  // -INT_MIN does not fit either
      {INT_MIN, 1, INT_MIN + 1, INT_MIN},
      {INT_MIN, INT_MIN, INT_MIN, INT_MAX},
      {INT_MIN, INT_MAX, -1, INT_MIN},
      {65536, 65536, 131072, INT_MAX},
      {-65536, 65536, 0, INT_MIN},
      {46341, -46341, 0, INT_MIN},
      {46340, 46340, 92680, 2147395600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
    EXPECT_EQ(SaturatingAdd(c.a, c.b), c.sum);
    // Swapping the operands must change nothing, so a row covers both orders.
    EXPECT_EQ(SaturatingAdd(c.b, c.a), c.sum);
    EXPECT_EQ(SaturatingMul(c.a, c.b), c.product);
    EXPECT_EQ(SaturatingMul(c.b, c.a), c.product);
  }
  static_assert(SaturatingAdd(INT_MAX, 1) == INT_MAX, "usable in constant expressions");
}

}  // namespace
}  // namespace engine
