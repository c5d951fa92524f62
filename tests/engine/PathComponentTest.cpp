/*
 * Checks that a path built from anchors answers distance queries in world space, and that its
 * curve is there after loading and after copying. One test places an object, sets the anchors by
 * hand and has to call Rebuild before it asks for a length or a point. The other leaves that work
 * to the loader and to Instantiate, and reads only the length.
 */
#include <gtest/gtest.h>

#include "engine/math/Format.h"
#include "engine/path/PathComponent.h"
#include "support/EngineFixture.h"

namespace {

class PathComponentTest : public testsupport::EngineFixture {};

TEST_F(PathComponentTest, PlacedPathAnswersInWorldSpaceAndStopsAtTheEnd) {
  engine::GameObject* object = world_->CreateGameObject("path");
  object->transform().SetPosition({5, 0, 0});
  object->transform().SetEulerAngles({0, 90, 0});  // local +Z runs along world +X
  auto* path = object->AddComponent<engine::PathComponent>();
  path->anchors = {{0, 0, 0}, {0, 0, 10}};
  path->Rebuild();

  EXPECT_NEAR(path->length(), 10, 1e-3);
  // Distance 5 along local +Z becomes world +X and adds to the object's own x of 5, giving 10; the
  // end is at 5 + 10 = 15.
  engine::Vector3 middle = path->GetPointAtDistance(5);
  EXPECT_NEAR(middle.x, 10, 1e-3);
  EXPECT_NEAR(middle.z, 0, 1e-3);
  engine::Vector3 beyond = path->GetPointAtDistance(25);
  EXPECT_NEAR(beyond.x, 15, 1e-3) << "a distance past the end gives the end";

  // A walker on the path, rolled a quarter turn about its forward axis, stands upright and
  // faces along the path.
  engine::Vector3 e = path->GetRotationAtDistance(5).EulerAngles();
  // The added z angle is a roll about forward, so it rights the walker without changing where it
  // faces.
  engine::Quaternion upright = engine::Quaternion::Euler(e.x, e.y, e.z + 90);
  engine::Vector3 up = upright * engine::Vector3::up();
  engine::Vector3 forward = upright * engine::Vector3::forward();
  EXPECT_NEAR(up.y, 1, 1e-4) << up;
  EXPECT_NEAR(forward.x, 1, 1e-4) << forward;
  engine::Vector3 sideways = path->GetRotationAtDistance(5) * engine::Vector3::up();
  EXPECT_NEAR(sideways.z, -1, 1e-4) << "before the roll its up axis points to the right of travel";
}

TEST_F(PathComponentTest, PathFromDataIsReadyAfterLoading) {
  auto* prefab = AddAsset("prefabs/p.prefab.json", R"({"type": "Prefab", "root": {"name": "P",
    "components": [{"type": "PathComponent", "anchors": [[0,0,0],[0,0,3],[0,0,8]]}]}})");
  ASSERT_NE(prefab, nullptr);
  auto* path = assets_.Load<engine::PathComponent>("prefabs/p.prefab.json");
  EXPECT_NEAR(path->length(), 8, 1e-2);
  auto* copy = world_->Instantiate(*path);
  EXPECT_NEAR(copy->length(), 8, 1e-2) << "a copy rebuilds its curve too";
}

}  // namespace
