#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/math/BezierPath.h"
#include "game/levelgen/PathLocator.h"

namespace {

// The validator asks for the nearest point of the path once per key and per pickup; its
// locator must give what the path itself gives, near the path and far from it.
TEST(PathLocatorTest, AgreesWithThePathsOwnAnswer) {
  std::vector<engine::Vector3> anchors;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> turn(-1.2f, 1.2f);
  float heading = 0;
  anchors.push_back({0, 0, 0});
  for (int i = 0; i < 60; ++i) {
    heading += turn(random);
    engine::Vector3 last = anchors.back();
    anchors.push_back(
        {last.x + std::sin(heading) * 20, (i % 3) * 0.5f, last.z + std::cos(heading) * 20});
  }
  engine::BezierPath path = engine::BezierPath::FromAnchors(anchors);
  game::PathLocator locator(path);
  std::uniform_real_distribution<float> along(0, path.Length());
  for (float reach : {0.0f, 0.5f, 3.0f, 40.0f, 5000.0f}) {
    std::uniform_real_distribution<float> off(-reach, reach);
    for (int i = 0; i < 300; ++i) {
      engine::Vector3 point = path.GetPointAtDistance(along(random)) +
                              engine::Vector3{off(random), off(random), off(random)};
      ASSERT_EQ(locator.ClosestDistanceAlongPath(point), path.GetClosestDistanceAlongPath(point))
          << "reach " << reach << " at " << point.x << ", " << point.y << ", " << point.z;
    }
  }
}

}  // namespace
