#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace testsupport {

// Seven digits, so that a near miss is readable in a failure message.
inline std::string Precise(engine::Vector3 v) {
  std::ostringstream os;
  os.precision(7);
  os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return os.str();
}

// EXPECT_PRED_FORMAT3(VecNear, a, b, tolerance): a and b no further apart than tolerance.
inline testing::AssertionResult VecNear(const char* aExpr, const char* bExpr, const char*,
                                        engine::Vector3 a, engine::Vector3 b, float tolerance) {
  if (engine::Distance(a, b) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << aExpr << " = " << Precise(a) << " but " << bExpr << " = "
                                     << Precise(b) << " (off by " << engine::Distance(a, b) << ")";
}

// EXPECT_PRED_FORMAT3(SameRotation, a, b, maxDegrees).
inline testing::AssertionResult SameRotation(const char* aExpr, const char* bExpr, const char*,
                                             engine::Quaternion a, engine::Quaternion b,
                                             float maxDegrees) {
  const float angle = engine::Angle(a, b);
  if (angle <= maxDegrees) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << aExpr << " and " << bExpr << " differ by " << angle << " degrees";
}

}  // namespace testsupport
