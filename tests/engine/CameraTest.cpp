/*
 * Projects world points to pixels and back and compares the results with values worked out by
 * hand, to fix the conventions the camera keeps. Every camera is built by MakeCamera in the
 * fixture's world, whose screen counts as 1080 by 1920 until SetScreen changes it, so tests for
 * other sizes set the screen first. A screen point holds pixels in x and y, with y growing
 * upwards, and the distance along the camera's forward in z. Single tests cover one rule each,
 * while the two parameterized suites repeat a check over many rotations and placements in both
 * projections.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>

#include "engine/render/Camera.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::Camera;
using engine::Quaternion;
using engine::Ray;
using engine::Vector3;
using testsupport::VecNear;

namespace {

class CameraTest : public testsupport::EngineFixture {
 protected:
  // The angles are degrees, and the returned pointer belongs to the world's object. Calling it
  // again adds another camera beside the earlier ones, which the loops below rely on.
  Camera* MakeCamera(Vector3 position = {}, Vector3 euler = {}) {
    engine::GameObject* object = world_->CreateGameObject("camera");
    object->transform().SetPositionAndRotation(position, Quaternion::Euler(euler));
    return object->AddComponent<Camera>();
  }

  void SetScreen(int width, int height) {
    world_->screen.width = width;
    world_->screen.height = height;
  }

  // Projects the point onto the ray and measures from that foot: for a ray from the origin along
  // +Z, the point (3, 0, 5) has its foot at (0, 0, 5) and a distance of 3. The direction must have
  // unit length, since a length of 2 would put the foot four times too far out. Points behind the
  // origin count as near too, so the sign needs a check of its own.
  static float DistanceToRay(Vector3 point, const Ray& ray) {
    const Vector3 along = ray.direction * Dot(point - ray.origin, ray.direction);
    return Distance(ray.origin + along, point);
  }
};

TEST_F(CameraTest, PointOnTheAxisShowsAtTheScreenCentre) {
  Camera* camera = MakeCamera({1, 2, 3}, {20, 30, 0});
  const Vector3 ahead = camera->transform().position() + camera->transform().forward() * 7;
  // The centre is half of 1080 by 1920. A point on the axis has no sideways offset for either
  // projection to scale, so both modes must agree on it.
  EXPECT_PRED_FORMAT3(VecNear, camera->WorldToScreenPoint(ahead), (Vector3{540, 960, 7}), 1e-2f);
  camera->orthographic = true;
  EXPECT_PRED_FORMAT3(VecNear, camera->WorldToScreenPoint(ahead), (Vector3{540, 960, 7}), 1e-2f);
}

struct SideCase {
  const char* name;
  Vector3 cameraEuler;
  Vector3 offset;  // world offset from a point in front of the camera
  int xSide;       // -1 left of centre, 0 on it, 1 right
  // -1 below the centre, 0 on it, 1 above.
  int ySide;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SideCase; failures then print the name instead of raw bytes.
void PrintTo(const SideCase& c, std::ostream* os) {
  *os << c.name;
}

class CameraSideTest : public CameraTest, public testing::WithParamInterface<SideCase> {};

TEST_P(CameraSideTest, WorldDirectionsLandOnTheExpectedSideOfTheScreen) {
  const SideCase c = GetParam();
  for (bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    Camera* camera = MakeCamera({}, c.cameraEuler);
    camera->orthographic = orthographic;
    // The offsets are one unit long and at right angles to forward, so the depth stays 10 and the
    // point cannot slip behind the camera.
    const Vector3 ahead = camera->transform().forward() * 10;
    const Vector3 screen = camera->WorldToScreenPoint(ahead + c.offset);
    // The band of a hundredth of a pixel absorbs rounding from the rotations. A real offset lies
    // far outside it: in perspective, one unit at depth 10 moves the point by about 166 pixels.
    auto side = [](float value, float centre) {
      return std::fabs(value - centre) < 1e-2f ? 0 : (value > centre ? 1 : -1);
    };
    EXPECT_EQ(side(screen.x, 540), c.xSide) << "x = " << screen.x;
    EXPECT_EQ(side(screen.y, 960), c.ySide) << "y = " << screen.y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CameraSides, CameraSideTest,
    testing::Values(SideCase{"RightIsRight", {}, {1, 0, 0}, 1, 0},
                    SideCase{"LeftIsLeft", {}, {-1, 0, 0}, -1, 0},
                    SideCase{"UpIsUp", {}, {0, 1, 0}, 0, 1},
                    SideCase{"DownIsDown", {}, {0, -1, 0}, 0, -1},
                    // Turned round to look along -Z, world +X is on the camera's left.
                    SideCase{"TurnedRoundRightIsLeft", {0, 180, 0}, {1, 0, 0}, -1, 0},
                    // Turned to look along +X, world +Z is on its left.
                    SideCase{"TurnedRightForwardIsLeft", {0, 90, 0}, {0, 0, 1}, -1, 0},
                    // Looking straight down with its top towards +Z.
                    SideCase{"LookingDownForwardIsUp", {90, 0, 0}, {0, 0, 1}, 0, 1},
                    SideCase{"LookingDownRightIsRight", {90, 0, 0}, {1, 0, 0}, 1, 0},
                    // Rolled until its right points up: world up shows on the right.
                    SideCase{"RolledUpIsRight", {0, 0, 90}, {0, 1, 0}, 1, 0}),
    [](const testing::TestParamInfo<SideCase>& info) { return std::string(info.param.name); });

TEST_F(CameraTest, DepthIsTheDistanceAlongForwardAndNegativeBehind) {
  Camera* camera = MakeCamera({0, 5, 0}, {0, 90, 0});  // looking along +X
  // Only the part along forward counts: the sideways 3 is ignored, whereas the straight-line
  // distance would be about 12.37.
  EXPECT_NEAR(camera->WorldToScreenPoint({12, 5, 3}).z, 12, 1e-4f);
  EXPECT_NEAR(camera->WorldToScreenPoint({-4, 0, 0}).z, -4, 1e-4f);
}

TEST_F(CameraTest, EdgeOfTheFieldOfViewIsTheEdgeOfTheScreen) {
  for (auto [width, height] : {std::pair{1080, 1920}, std::pair{1920, 1080}, std::pair{600, 600}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    SetScreen(width, height);
    Camera* camera = MakeCamera();
    EXPECT_FLOAT_EQ(camera->aspect(), static_cast<float>(width) / height);
    // Relies on the default field of view being 60 degrees from bottom to top, so half of it is
    // 30. At depth 10 that gives a half height of about 5.77, and on a 1080 by 1920 screen a half
    // width of about 3.25.
    const float halfHeight = std::tan(30 * engine::Mathf::Deg2Rad) * 10;
    const float halfWidth = halfHeight * camera->aspect();
    EXPECT_PRED_FORMAT3(VecNear, camera->WorldToScreenPoint({halfWidth, halfHeight, 10}),
                        (Vector3{float(width), float(height), 10}), 0.05f);
    EXPECT_PRED_FORMAT3(VecNear, camera->WorldToScreenPoint({-halfWidth, -halfHeight, 10}),
                        (Vector3{0, 0, 10}), 0.05f);

    camera->orthographic = true;
    // The size is half the visible height, so y = 4 is the top edge. Depth 50 shows that distance
    // no longer moves the pixel.
    camera->orthographicSize = 4;
    const float orthoHalfWidth = 4 * camera->aspect();
    EXPECT_PRED_FORMAT3(VecNear, camera->WorldToScreenPoint({orthoHalfWidth, 4, 50}),
                        (Vector3{float(width), float(height), 50}), 0.05f);
  }
}

struct PlacementCase {
  const char* name;
  Vector3 position;
  Vector3 euler;
  bool orthographic;
  int width;
  int height;
};
void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

class CameraRoundTripTest : public CameraTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(CameraRoundTripTest, ScreenPointsMapBackToTheWorldPointsAndRaysHitThem) {
  const PlacementCase c = GetParam();
  SetScreen(c.width, c.height);
  Camera* camera = MakeCamera(c.position, c.euler);
  camera->orthographic = c.orthographic;
  camera->orthographicSize = 6;
  const engine::Transform& t = camera->transform();
  // Built from the camera's own axes, so the depths are 5, 20, 2 and 300 for every placement. In
  // the orthographic rows the last point lies well outside the screen, and the mapping must still
  // invert there.
  const Vector3 points[] = {t.position() + t.forward() * 5,
                            t.position() + t.forward() * 20 + t.right() * 3 - t.up() * 2,
                            t.position() + t.forward() * 2 - t.right() * 0.5f + t.up(),
                            t.position() + t.forward() * 300 + t.right() * 40};
  for (const Vector3& world : points) {
    SCOPED_TRACE(testsupport::Precise(world));
    const Vector3 screen = camera->WorldToScreenPoint(world);
    // Stops here on a depth of zero or less, because the tolerances below are multiples of it.
    ASSERT_GT(screen.z, 0);
    // A fixed rounding error in pixels covers more world distance further away in perspective, so
    // the tolerance grows with depth: 0.002 at depth 2, 0.3 at depth 300.
    EXPECT_PRED_FORMAT3(VecNear, camera->ScreenToWorldPoint(screen), world, 1e-3f * screen.z);

    const Ray ray = camera->ScreenPointToRay(screen);
    EXPECT_NEAR(Magnitude(ray.direction), 1, 1e-5f);
    EXPECT_NEAR(Dot(ray.origin - t.position(), t.forward()), camera->nearClipPlane, 1e-4f)
        << "the ray starts on the near plane";
    EXPECT_LT(DistanceToRay(world, ray), 1e-3f * screen.z);
    EXPECT_GT(Dot(world - ray.origin, ray.direction), 0) << "the point is ahead, not behind";
  }
  // The view matrix takes the camera to the origin and its forward to +Z.
  const engine::Matrix4x4 view = camera->worldToCameraMatrix();
  EXPECT_PRED_FORMAT3(VecNear, view.MultiplyPoint3x4(t.position()), Vector3::zero(), 1e-4f);
  EXPECT_PRED_FORMAT3(VecNear, view.MultiplyPoint3x4(t.position() + t.forward() * 5),
                      (Vector3{0, 0, 5}), 1e-4f);
  // Together with the forward check this rules out a mirrored view matrix, which would send right
  // to -X.
  EXPECT_PRED_FORMAT3(VecNear, view.MultiplyPoint3x4(t.position() + t.right()), (Vector3{1, 0, 0}),
                      1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    CameraPlacements, CameraRoundTripTest,
    testing::Values(PlacementCase{"AtOrigin", {}, {}, false, 1080, 1920},
                    PlacementCase{"FollowCamera", {0, 8, -10}, {35, 0, 0}, false, 1080, 1920},
                    PlacementCase{"TurnedAndRolled", {3, -2, 7}, {-20, 135, 15}, false, 1080, 1920},
                    PlacementCase{"Landscape", {0, 8, -10}, {35, -40, 0}, false, 1920, 1080},
                    PlacementCase{"OrthographicTopDown", {0, 30, 0}, {90, 0, 0}, true, 1080, 1920},
                    PlacementCase{"OrthographicTurned", {5, 5, 5}, {30, 45, 10}, true, 1280, 720}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST_F(CameraTest, ScreenCentreRayIsTheCameraForward) {
  Camera* camera = MakeCamera({0, 8, -10}, {35, 20, 0});
  const Ray ray = camera->ScreenPointToRay({540, 960, 0});
  EXPECT_PRED_FORMAT3(VecNear, ray.direction, camera->transform().forward(), 1e-5f);
  // 0.3 is the default near plane distance, where rays begin.
  EXPECT_PRED_FORMAT3(VecNear, ray.origin,
                      camera->transform().position() + camera->transform().forward() * 0.3f, 1e-4f);
}

TEST_F(CameraTest, ScalingTheCameraObjectDoesNotZoom) {
  Camera* camera = MakeCamera();
  const Vector3 before = camera->WorldToScreenPoint({1, 1, 10});
  camera->transform().SetLocalScale({3, 3, 3});
  // If the view matrix took in the scale, (1, 1, 10) would shrink to a third of itself. The
  // perspective pixel would not move, but z would read 3.33, so the comparison needs all three
  // components.
  EXPECT_PRED_FORMAT3(VecNear, camera->WorldToScreenPoint({1, 1, 10}), before, 1e-3f);
  EXPECT_PRED_FORMAT3(VecNear, camera->ScreenToWorldPoint(before), (Vector3{1, 1, 10}), 1e-3f);
}

TEST_F(CameraTest, ProjectionMatrixMapsTheClipPlanesToTheEndsOfDepth) {
  Camera* camera = MakeCamera();
  camera->nearClipPlane = 0.5f;
  camera->farClipPlane = 200;
  for (bool orthographic : {false, true}) {
    camera->orthographic = orthographic;
    const engine::Matrix4x4 projection = camera->projectionMatrix();
    // Points go in with positive z because view space looks along +Z. Both projections must give
    // -1 at the near plane and 1 at the far one, which in perspective takes the divide by w.
    EXPECT_NEAR(projection.MultiplyPoint({0, 0, 0.5f}).z, -1, 1e-4f);
    EXPECT_NEAR(projection.MultiplyPoint({0, 0, 200}).z, 1, 1e-3f);
  }
}

TEST_F(CameraTest, SettingsComeFromData) {
  AddAsset("prefabs/cam.prefab.json", R"({"type": "Prefab", "root": {"name": "cam",
    "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 7.5,
                    "fieldOfView": 45}]}})");
  auto* camera = assets_.Load<Camera>("prefabs/cam.prefab.json");
  ASSERT_NE(camera, nullptr);
  // Instantiating a component copies its object and returns the matching component of the copy, so
  // the settings are read after both loading and copying.
  Camera* copy = world_->Instantiate(*camera);
  EXPECT_TRUE(copy->orthographic);
  EXPECT_EQ(copy->orthographicSize, 7.5f);
  EXPECT_EQ(copy->fieldOfView, 45.0f);
}

}  // namespace
