/*
 * Checks where the layout puts UI rectangles and when it does so. Tests build a tree of
 * rectangles, often under a canvas with a scaler, step the world so that the layout runs, and
 * compare positions and sizes with values worked out by hand. An overlay root is centred on the
 * screen and scaled, so world positions below it are screen pixels. Other tests change the screen,
 * the hierarchy or a transform after things have settled and check what is laid out again and what
 * is left alone. The last ones load UI components from prefab data and check copies and defaults.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>

#include "engine/assets/Prefab.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiLayoutSystem.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::Canvas;
using engine::CanvasScaler;
using engine::GameObject;
using engine::Quaternion;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;
using testsupport::VecNear;

namespace {

class UiLayoutTest : public testsupport::EngineFixture {
 protected:
  // A null parent puts the rectangle at the top of the hierarchy without a canvas, where its
  // sizeDelta is its size. The layout has not run when this returns, so step the world before
  // reading positions.
  RectTransform* MakeRect(const std::string& name, RectTransform* parent, Vector2 anchorMin,
                          Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
                          Vector2 sizeDelta) {
    GameObject* object = world_->CreateGameObject(name, parent ? &parent->transform() : nullptr);
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
    rect->SetPivot(pivot);
    rect->SetAnchoredPosition(anchoredPosition);
    rect->SetSizeDelta(sizeDelta);
    return rect;
  }
  // With both anchors on one point, sizeDelta is the size itself, and the middle pivot puts the
  // rectangle's centre on its parent's centre.
  RectTransform* MakeCentred(const std::string& name, RectTransform* parent, Vector2 size) {
    return MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, size);
  }

  // match weighs the scaler between the screen's width (0) and height (1). The scaler's default
  // reference of 1080 x 1920 equals the default screen, so the scale factor is 1 until a test
  // changes one of them.
  Canvas* MakeCanvas(float match = 0.5f) {
    GameObject* object = world_->CreateGameObject("Canvas");
    object->AddComponent<CanvasScaler>()->matchWidthOrHeight = match;
    return object->AddComponent<Canvas>();
  }

  // Existing rectangles do not move until the layout runs, so tests step the world after this.
  void SetScreen(int width, int height) {
    world_->screen.width = width;
    world_->screen.height = height;
  }

  // Local positions run from the parent's pivot to the rectangle's own pivot; World gives screen
  // pixels when the root is an overlay canvas.
  static Vector3 Local(const RectTransform* rect) { return rect->transform().localPosition(); }
  static Vector3 World(const RectTransform* rect) { return rect->transform().position(); }
};

struct AnchorCase {
  const char* name;
  // Moves the origin of the parent's frame, so the same anchors give other local positions.
  Vector2 parentPivot;
  Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Vector2 expectedPosition;  // local, in the parent's frame
  Vector2 expectedSize;
};
void PrintTo(const AnchorCase& c, std::ostream* os) {
  *os << c.name;
}

class UiAnchorTest : public UiLayoutTest, public testing::WithParamInterface<AnchorCase> {};

// Places one child in a 1000 x 800 panel and checks its position, its size and its rectangle,
// which is measured from its own pivot.
TEST_P(UiAnchorTest, ChildIsPlacedInsideItsParentsRect) {
  const AnchorCase c = GetParam();
  RectTransform* parent = MakeRect("panel", nullptr, {}, {}, c.parentPivot, {}, {1000, 800});
  RectTransform* child =
      MakeRect("child", parent, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta);
  // The depth is written straight to the transform, so the layout has to replace x and y and leave
  // z at 3.
  child->transform().SetLocalPosition({0, 0, 3});
  child->SetDirty();
  Step();
  EXPECT_PRED_FORMAT3(VecNear, Local(child), ToVector3(c.expectedPosition, 3), 1e-3f)
      << "depth is the object's own";
  EXPECT_EQ(child->size(), c.expectedSize);
  // The lower left corner as seen from the pivot: a 100 wide rectangle with its pivot at 0.5
  // starts at -50, one with its pivot at 0 starts at 0.
  const engine::Rect r = child->rect();
  EXPECT_FLOAT_EQ(r.x, -c.pivot.x * c.expectedSize.x);
  EXPECT_FLOAT_EQ(r.y, -c.pivot.y * c.expectedSize.y);
}

// The size is the part of the parent between the anchors plus sizeDelta. The position is the point
// between the anchors chosen by the child's pivot, plus anchoredPosition, counted from the
// parent's pivot. BottomLeft gives -500 + 10 = -490 and -400 + 20 = -380. StretchWithMargins gives
// 1000 - 20 = 980 and 800 - 40 = 760. HalfWidthColumn has the parent's pivot in the top right
// corner, so its lower left corner is at -1000, -800 and half the width is 500.
INSTANTIATE_TEST_SUITE_P(UiAnchors, UiAnchorTest,
                         testing::Values(AnchorCase{"Centre",
                                                    {0.5f, 0.5f},
                                                    {0.5f, 0.5f},
                                                    {0.5f, 0.5f},
                                                    {0.5f, 0.5f},
                                                    {30, -40},
                                                    {100, 50},
                                                    {30, -40},
                                                    {100, 50}},
                                         AnchorCase{"BottomLeft",
                                                    {0.5f, 0.5f},
                                                    {0, 0},
                                                    {0, 0},
                                                    {0, 0},
                                                    {10, 20},
                                                    {100, 50},
                                                    {-490, -380},
                                                    {100, 50}},
                                         AnchorCase{"TopRightInset",
                                                    {0.5f, 0.5f},
                                                    {1, 1},
                                                    {1, 1},
                                                    {1, 1},
                                                    {-10, -10},
                                                    {100, 50},
                                                    {490, 390},
                                                    {100, 50}},
                                         AnchorCase{"TopLeftCentredPivot",
                                                    {0.5f, 0.5f},
                                                    {0, 1},
                                                    {0, 1},
                                                    {0.5f, 0.5f},
                                                    {60, -30},
                                                    {120, 60},
                                                    {-440, 370},
                                                    {120, 60}},
                                         AnchorCase{"StretchWithMargins",
                                                    {0.5f, 0.5f},
                                                    {0, 0},
                                                    {1, 1},
                                                    {0.5f, 0.5f},
                                                    {0, 0},
                                                    {-20, -40},
                                                    {0, 0},
                                                    {980, 760}},
                                         AnchorCase{"StretchFromTheCorner",
                                                    {0.5f, 0.5f},
                                                    {0, 0},
                                                    {1, 1},
                                                    {0, 0},
                                                    {10, 20},
                                                    {-20, -40},
                                                    {-490, -380},
                                                    {980, 760}},
                                         AnchorCase{"TopStrip",
                                                    {0.5f, 0.5f},
                                                    {0, 1},
                                                    {1, 1},
                                                    {0.5f, 1},
                                                    {0, 0},
                                                    {0, 100},
                                                    {0, 400},
                                                    {1000, 100}},
                                         AnchorCase{"ParentPivotAtItsCorner",
                                                    {0, 0},
                                                    {0.5f, 0.5f},
                                                    {0.5f, 0.5f},
                                                    {0.5f, 0.5f},
                                                    {0, 0},
                                                    {10, 10},
                                                    {500, 400},
                                                    {10, 10}},
                                         AnchorCase{"HalfWidthColumn",
                                                    {1, 1},
                                                    {0, 0},
                                                    {0.5f, 1},
                                                    {0, 0},
                                                    {0, 0},
                                                    {0, 0},
                                                    {-1000, -800},
                                                    {500, 800}}),
                         [](const testing::TestParamInfo<AnchorCase>& info) {
                           return std::string(info.param.name);
                         });

// Changes the panel after a first layout and checks that the change reaches the child and the
// grandchild, neither of which was touched itself.
TEST_F(UiLayoutTest, ChildrenFollowWhenTheParentsRectChanges) {
  RectTransform* panel = MakeCentred("panel", nullptr, {400, 200});
  // Stretched over the panel with 20 units less in each direction, so its size is 380 x 180 at
  // first.
  RectTransform* fill = MakeRect("fill", panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-20, -20});
  RectTransform* corner = MakeRect("corner", fill, {1, 1}, {1, 1}, {1, 1}, {}, {10, 10});
  Step();
  // The top right corner of the fill, measured from its middle: half of 380 and half of 180.
  EXPECT_PRED_FORMAT3(VecNear, Local(corner), (Vector3{190, 90, 0}), 1e-3f);

  // The fill becomes 580 x 380, which puts its corner at 290, 190.
  panel->SetSizeDelta({600, 400});
  Step();
  EXPECT_EQ(fill->size(), (Vector2{580, 380}));
  EXPECT_PRED_FORMAT3(VecNear, Local(corner), (Vector3{290, 190, 0}), 1e-3f)
      << "a grandchild follows a stretched child";

  panel->SetPivot({0, 0});  // the panel's rect moves under its children
  Step();
  // The fill is still in the middle of the 600 x 400 panel, but that middle is now measured from
  // the panel's lower left corner.
  EXPECT_PRED_FORMAT3(VecNear, Local(fill), (Vector3{300, 200, 0}), 1e-3f);
}

struct ScreenCase {
  const char* name;
  int width, height;
  float match;
  // The expected number of screen pixels for one canvas unit.
  float factor;
};
void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.name;
}

class UiCanvasScreenTest : public UiLayoutTest, public testing::WithParamInterface<ScreenCase> {};

// The canvas must stand at the centre of the screen, be scaled by the factor and have a size that
// fills the screen once scaled. A badge in the top right corner shows that children end up on the
// right pixels.
TEST_P(UiCanvasScreenTest, OverlayRootFollowsTheScreenAndTheScaler) {
  const ScreenCase c = GetParam();
  SetScreen(c.width, c.height);
  Canvas* canvas = MakeCanvas(c.match);
  auto* root = canvas->GetComponent<RectTransform>();
  ASSERT_NE(root, nullptr) << "a canvas brings its own rectangle";
  // Anchors and pivot all sit in the top right corner, so the badge's position is its own top
  // right corner, 20 units in from the edges.
  RectTransform* badge = MakeRect("badge", root, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 100});
  Step();

  EXPECT_NEAR(canvas->GetComponent<CanvasScaler>()->scaleFactor(world_->screen), c.factor, 1e-4f);
  EXPECT_PRED_FORMAT3(VecNear, canvas->transform().position(),
                      (Vector3{c.width / 2.0f, c.height / 2.0f, 0}), 1e-3f);
  EXPECT_NEAR(canvas->transform().localScale().x, c.factor, 1e-4f);
  // The size is in canvas units: a 2160 wide screen at factor 2 is 1080 units wide.
  EXPECT_NEAR(root->size().x, c.width / c.factor, 1e-2f);
  EXPECT_NEAR(root->size().y, c.height / c.factor, 1e-2f);
  // Positions are screen pixels: 20 canvas units in from the top-right corner.
  EXPECT_PRED_FORMAT3(VecNear, World(badge),
                      (Vector3{c.width - 20 * c.factor, c.height - 20 * c.factor, 0}), 1e-2f);

  engine::Vector3 corners[4];
  // The corners run clockwise from the lower left one: lower left, top left, top right, lower
  // right. The far edges are 20 + 100 = 120 units from the screen's edge, which is 240 pixels at
  // factor 2.
  badge->GetWorldCorners(corners);
  EXPECT_PRED_FORMAT3(VecNear, corners[0],
                      (Vector3{c.width - 120 * c.factor, c.height - 120 * c.factor, 0}), 1e-2f);
  EXPECT_PRED_FORMAT3(VecNear, corners[1],
                      (Vector3{c.width - 120 * c.factor, c.height - 20 * c.factor, 0}), 1e-2f);
  // The pivot is in the top right corner, so this corner and the badge's position are the same
  // point.
  EXPECT_PRED_FORMAT3(VecNear, corners[2], World(badge), 1e-2f);
  EXPECT_PRED_FORMAT3(VecNear, corners[3],
                      (Vector3{c.width - 20 * c.factor, c.height - 120 * c.factor, 0}), 1e-2f);
}

// At a match of 0.5 the factor is the square root of the product of the two ratios. For the square
// screen that is the root of 1 x 0.5625, which is 0.75 and not the plain average of 0.78. For the
// tablet it is the root of 1.4222 x 1.0667, about 1.2317.
INSTANTIATE_TEST_SUITE_P(
    UiScreens, UiCanvasScreenTest,
    testing::Values(ScreenCase{"Reference", 1080, 1920, 0.5f, 1},
                    ScreenCase{"TwiceAsLarge", 2160, 3840, 0.5f, 2},
                    // Square: the width says 1, the height 0.5625; halfway in log terms.
                    ScreenCase{"SquareBlended", 1080, 1080, 0.5f, 0.75f},
                    ScreenCase{"SquareByWidth", 1080, 1080, 0, 1},
                    ScreenCase{"SquareByHeight", 1080, 1080, 1, 0.5625f},
                    ScreenCase{"Tablet", 1536, 2048, 0.5f, 1.23168f}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// The bar spans the bottom edge with its pivot in the middle of that edge, so its x shows where
// the middle of the screen is.
TEST_F(UiLayoutTest, OverlayRootFollowsAScreenChangeAtRunTime) {
  Canvas* canvas = MakeCanvas();
  auto* root = canvas->GetComponent<RectTransform>();
  RectTransform* bar = MakeRect("bar", root, {0, 0}, {1, 0}, {0.5f, 0}, {}, {0, 80});
  Step();
  EXPECT_PRED_FORMAT3(VecNear, World(bar), (Vector3{540, 0, 0}), 1e-3f);
  SetScreen(2160, 3840);
  Step();
  EXPECT_PRED_FORMAT3(VecNear, World(bar), (Vector3{1080, 0, 0}), 1e-3f);
  // The screen doubled and so did the scale factor, which leaves the width in canvas units as it
  // was.
  EXPECT_NEAR(bar->size().x, 1080, 1e-2f);
}

// The layout keeps what it last found right about a root canvas; a change made after a frame
// in which nothing had to move is still undone (the placement) or followed (the scaler).
struct RootChangeCase {
  const char* name;
  void (*change)(Canvas& canvas);
  // The scale factor expected afterwards: 1 where the canvas was merely displaced, another value
  // where the scaler was changed.
  float factor;
};
void PrintTo(const RootChangeCase& c, std::ostream* os) {
  *os << c.name;
}

class UiRootChangeTest : public UiLayoutTest, public testing::WithParamInterface<RootChangeCase> {};

// The screen stays the same here, so the layout has to notice the change on the canvas or on its
// scaler.
TEST_P(UiRootChangeTest, ARootCanvasChangedAfterSettlingIsPlacedAgain) {
  Canvas* canvas = MakeCanvas();
  auto* root = canvas->GetComponent<RectTransform>();
  Step();
  Step();  // a frame with nothing to place
  GetParam().change(*canvas);
  Step();
  const float factor = GetParam().factor;
  EXPECT_PRED_FORMAT3(VecNear, canvas->transform().position(), (Vector3{540, 960, 0}), 1e-3f);
  // Compared exactly: the rotation has to be set back to identity, not brought close to it.
  EXPECT_TRUE(engine::ExactlyEqual(canvas->transform().rotation(), Quaternion::identity()));
  // The factor goes on all three axes, depth included.
  EXPECT_EQ(canvas->transform().localScale(), (Vector3{factor, factor, factor}));
  EXPECT_NEAR(root->size().x, 1080 / factor, 1e-2f);
}

// The first three cases disturb the transform, which must be put back. The other two change the
// scaler, and the canvas must follow: halving the reference turns 1080 / 540 into a factor of 2.
INSTANTIATE_TEST_SUITE_P(
    UiRootChanges, UiRootChangeTest,
    testing::Values(
        RootChangeCase{"Moved", [](Canvas& c) { c.transform().SetPosition({10, 20, 30}); }, 1},
        RootChangeCase{"Turned",
                       [](Canvas& c) { c.transform().SetRotation(Quaternion::Euler(0, 0, 30)); },
                       1},
        RootChangeCase{"Scaled", [](Canvas& c) { c.transform().SetLocalScale({2, 2, 2}); }, 1},
        RootChangeCase{"ReferenceHalved",
                       [](Canvas& c) {
                         c.GetComponent<CanvasScaler>()->referenceResolution = {540, 960};
                       },
                       2},
        RootChangeCase{"MatchedToTheWidth",
                       [](Canvas& c) {
                         auto* scaler = c.GetComponent<CanvasScaler>();
                         // The width asks for 1080 / 540 = 2 and the height for 1920 / 1920 = 1,
                         // so a result of 2 also proves that the new match of 0 was read.
                         scaler->referenceResolution = {540, 1920};
                         scaler->matchWidthOrHeight = 0;
                       },
                       2}),
    [](const testing::TestParamInfo<RootChangeCase>& info) {
      return std::string(info.param.name);
    });

// A world-space canvas belongs to the scene: neither the screen nor the scaler may change its
// position or size.
TEST_F(UiLayoutTest, WorldSpaceCanvasIsLeftWhereItStands) {
  Canvas* canvas = MakeCanvas();
  // Switched before the first frame, so the canvas has not been placed as an overlay beforehand.
  canvas->renderMode = engine::CanvasRenderMode::WorldSpace;
  canvas->transform().SetPosition({1, 2, 3});
  canvas->GetComponent<RectTransform>()->SetSizeDelta({4, 2});
  Step();
  EXPECT_PRED_FORMAT3(VecNear, canvas->transform().position(), (Vector3{1, 2, 3}), 1e-5f);
  EXPECT_EQ(canvas->GetComponent<RectTransform>()->size(), (Vector2{4, 2}));
}

// Setting a transform directly takes the object away from the layout, and setting a layout
// property gives it back. The test follows one note through both.
TEST_F(UiLayoutTest, DirectlyMovedObjectIsNotOverwritten) {
  Canvas* canvas = MakeCanvas();
  auto* root = canvas->GetComponent<RectTransform>();
  RectTransform* note = MakeCentred("note", root, {50, 50});
  Step();
  ASSERT_PRED_FORMAT3(VecNear, World(note), (Vector3{540, 960, 0}), 1e-3f);

  note->transform().SetPosition({100, 200, 0});  // flying across the screen
  // Several frames, so that a layout which corrected the note later than the next frame would be
  // noticed too.
  Step(3);
  EXPECT_PRED_FORMAT3(VecNear, World(note), (Vector3{100, 200, 0}), 1e-3f);

  // The canvas stands at 540, 960 with scale 1, so the local position is -440, -760. On the
  // doubled screen it stays that, while the note's world position moves with the canvas.
  const Vector3 placed = Local(note);
  SetScreen(2160, 3840);  // the canvas lays its children out again
  Step();
  EXPECT_PRED_FORMAT3(VecNear, Local(note), placed, 1e-3f)
      << "it moves with the canvas, but the layout does not put it back";

  note->SetAnchoredPosition({10, 0});  // handed back to the layout
  Step();
  // The canvas is now centred at 1080, 1920 with factor 2, so the offset of 10 units is 20 pixels.
  EXPECT_PRED_FORMAT3(VecNear, World(note), (Vector3{1080 + 20, 1920, 0}), 1e-3f);
}

// The canvas is laid out first. Otherwise it would move to the centre of the screen in the same
// pass and carry the note away from the place it was given.
TEST_F(UiLayoutTest, ObjectMovedOnItsFirstFrameKeepsItsPlace) {
  Canvas* canvas = MakeCanvas();
  auto* root = canvas->GetComponent<RectTransform>();
  Step();
  // Spawned and placed within one frame, before any layout ran for it.
  RectTransform* note = MakeCentred("note", root, {50, 50});
  // The layout has no earlier placement of its own to compare with here, and it still has to
  // recognise this as a move.
  note->transform().SetPosition({300, 400, 0});
  Step();
  EXPECT_PRED_FORMAT3(VecNear, World(note), (Vector3{300, 400, 0}), 1e-3f);
}

// A screen's label pops in with a scale tween in the frame it is first shown: scaling or
// turning it is no move, and the layout still places it by its anchors.
TEST_F(UiLayoutTest, ObjectScaledOrTurnedOnItsFirstFrameIsStillPlacedByItsAnchors) {
  Canvas* canvas = MakeCanvas();
  auto* root = canvas->GetComponent<RectTransform>();
  Step();
  // Anchored to the top right corner and the badge to the top left one, both with a middle pivot,
  // so scaling or turning them does not shift the position.
  RectTransform* coins = MakeRect("coins", root, {1, 1}, {1, 1}, {0.5f, 0.5f}, {-170, -96}, {320, 96});
  RectTransform* badge = MakeRect("badge", root, {0, 1}, {0, 1}, {0.5f, 0.5f}, {100, -100}, {64, 64});
  coins->transform().SetLocalScale({0.2f, 0.2f, 0.2f});
  badge->transform().SetLocalRotation(Quaternion::Euler(0, 0, 30));
  Step();
  EXPECT_PRED_FORMAT3(VecNear, World(coins), (Vector3{1080 - 170, 1920 - 96, 0}), 1e-3f);
  EXPECT_PRED_FORMAT3(VecNear, World(badge), (Vector3{100, 1920 - 100, 0}), 1e-3f);
  // A second layout shows that the tween did not take the two objects out of the layout for good.
  // The offsets of 170 and 96 units become 340 and 192 pixels at factor 2.
  SetScreen(2160, 3840);
  Step();
  EXPECT_PRED_FORMAT3(VecNear, World(coins), (Vector3{2160 - 340, 3840 - 192, 0}), 1e-3f)
      << "still the layout's to place";
}

// Compares the two ways of making a copy: a position passed to Instantiate counts as a deliberate
// placement, while a copy made without one is laid out.
TEST_F(UiLayoutTest, CopyMadeAtAPositionStaysThereOthersFollowTheirAnchors) {
  // The root's own position of 7, 7 differs from the anchored place of 30, 40, so the test can
  // tell which of the two a copy used.
  auto* prefab = static_cast<engine::Prefab*>(AddAsset("prefabs/note.prefab.json", R"({
    "type": "Prefab",
    "root": {"name": "note", "position": [7, 7, 0], "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [30, 40], "sizeDelta": [64, 64]}
    ]}
  })"));
  ASSERT_NE(prefab, nullptr);
  Canvas* canvas = MakeCanvas();
  auto* root = canvas->GetComponent<RectTransform>();
  Step();

  // The position is given in world space, which under this canvas means screen pixels.
  GameObject* spawned = world_->Instantiate(*prefab->root(), Vector3{300, 500, 0},
                                            engine::Quaternion::identity(), &root->transform());
  GameObject* anchored = world_->Instantiate(*prefab->root(), &root->transform());
  Step();
  EXPECT_PRED_FORMAT3(VecNear, spawned->transform().position(), (Vector3{300, 500, 0}), 1e-3f)
      << "a note spawned where a key was hit";
  // The canvas's lower left corner is the screen's origin and the factor is 1, so the anchored
  // offset is the pixel position.
  EXPECT_PRED_FORMAT3(VecNear, anchored->transform().position(), (Vector3{30, 40, 0}), 1e-3f);
}

// Reads the position without a step in between, so the forced call has to lay out the ancestors
// before the label itself.
TEST_F(UiLayoutTest, ForceLayoutPlacesAtOnce) {
  Canvas* canvas = MakeCanvas();
  auto* root = canvas->GetComponent<RectTransform>();
  RectTransform* panel = MakeCentred("panel", root, {200, 200});
  RectTransform* label = MakeRect("label", panel, {0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10});
  // Nothing has been laid out yet: the canvas root and the panel are pending too.
  label->ForceLayout();
  // The panel is 200 wide and centred, so its lower left corner is at 540 - 100 = 440 and the
  // label starts 5 further in, at 445. The same sum gives 865 for y.
  EXPECT_PRED_FORMAT3(VecNear, World(label), (Vector3{540 - 100 + 5, 960 - 100 + 5, 0}), 1e-3f);

  // Would normally take the label out of the layout, as in DirectlyMovedObjectIsNotOverwritten;
  // the forced call overrides that.
  label->transform().SetPosition({0, 0, 0});
  label->ForceLayout();
  EXPECT_PRED_FORMAT3(VecNear, World(label), (Vector3{445, 865, 0}), 1e-3f)
      << "forcing takes the object back from whoever moved it";
}

// Removes a rectangle together with its child and then makes the canvas lay out its children
// again.
TEST_F(UiLayoutTest, DestroyedRectanglesLeaveTheLayout) {
  Canvas* canvas = MakeCanvas();
  auto* root = canvas->GetComponent<RectTransform>();
  RectTransform* panel = MakeCentred("panel", root, {200, 200});
  MakeCentred("child", panel, {10, 10});
  Step();
  world_->Destroy(&panel->gameObject());
  Step();
  // A changed screen makes the root place its children anew, so the walk would reach the removed
  // panel if the root still knew it.
  SetScreen(2000, 2000);
  Step();  // would touch freed rectangles if they were still registered
  EXPECT_NEAR(root->size().x,
              2000 / canvas->GetComponent<CanvasScaler>()->scaleFactor(world_->screen), 1e-2f);
}

// An overlay canvas inside another is laid out by it, not sized to the screen. Whether it is
// inside one is remembered between frames, so each way of changing that must be seen.
struct NestingCase {
  const char* name;
  // Changes the hierarchy around `inner` (whose parent is `holder`, a plain object at first);
  // true when `inner` is nested afterwards.
  bool (*change)(engine::World& world, GameObject& holder, Canvas& inner);
};
void PrintTo(const NestingCase& c, std::ostream* os) {
  *os << c.name;
}

class UiCanvasNestingTest : public UiLayoutTest, public testing::WithParamInterface<NestingCase> {};

// Uses the size as the sign: a root canvas has its sizeDelta overwritten with the screen's size,
// while a nested one keeps what it was given.
TEST_P(UiCanvasNestingTest, OnlyARootCanvasIsSizedToTheScreen) {
  GameObject* holder = world_->CreateGameObject("holder");
  holder->AddComponent<RectTransform>();
  // Where a root canvas stands, so that becoming one moves nothing.
  holder->transform().SetPosition({540, 960, 0});
  // The parent is an ordinary rectangle and no canvas, so having a parent does not by itself make
  // the inner canvas nested.
  GameObject* innerObject = world_->CreateGameObject("inner", &holder->transform());
  auto* inner = innerObject->AddComponent<Canvas>();
  auto* rect = inner->GetComponent<RectTransform>();
  rect->SetSizeDelta({100, 100});
  Step();
  // Settles the remembered state as root before the change, so the test checks that it is updated
  // and not that it is found for the first time.
  ASSERT_EQ(rect->sizeDelta(), (Vector2{1080, 1920})) << "a root at first";

  // The case reports whether inner ends up nested, and that picks the expected size below.
  const bool nested = GetParam().change(*world_, *holder, *inner);
  Step();
  // Set again because the inner canvas was sized to the screen while it was a root. A root must
  // overwrite this in the next frames, a nested canvas must keep it.
  rect->SetSizeDelta({100, 100});
  Step(2);
  EXPECT_EQ(rect->sizeDelta(), (nested ? Vector2{100, 100} : Vector2{1080, 1920}));
}

// Nesting can change without inner being touched: its parent may gain or lose a Canvas, or an
// ancestor may move under one. Two cases turn a nested canvas back into a root.
INSTANTIATE_TEST_SUITE_P(
    UiCanvasNesting, UiCanvasNestingTest,
    testing::Values(NestingCase{"HolderBecomesACanvas",
                                [](engine::World&, GameObject& holder, Canvas&) {
                                  holder.AddComponent<Canvas>();
                                  return true;
                                }},
                    NestingCase{"MovedUnderACanvas",
                                [](engine::World& world, GameObject&, Canvas& inner) {
                                  GameObject* outer = world.CreateGameObject("outer");
                                  outer->AddComponent<Canvas>();
                                  // Inner itself changes its parent here; in the next case the
                                  // holder moves and inner keeps its parent.
                                  inner.transform().SetParent(&outer->transform(), false);
                                  return true;
                                }},
                    NestingCase{"HolderMovedUnderACanvas",
                                [](engine::World& world, GameObject& holder, Canvas&) {
                                  GameObject* outer = world.CreateGameObject("outer");
                                  outer->AddComponent<Canvas>();
                                  holder.transform().SetParent(&outer->transform(), false);
                                  return true;
                                }},
                    NestingCase{"HolderCanvasComesAndGoes",
                                [](engine::World& world, GameObject& holder, Canvas&) {
                                  auto* canvas = holder.AddComponent<Canvas>();
                                  // A frame with the canvas in place lets the layout see inner as
                                  // nested, so that the removal is a real change back.
                                  world.Step(1.0f / 60);
                                  // Destroys the component alone; the holder and inner stay where
                                  // they are in the hierarchy.
                                  world.Destroy(canvas);
                                  return false;
                                }},
                    NestingCase{"MovedOutOfItsCanvas",
                                [](engine::World& world, GameObject& holder, Canvas& inner) {
                                  holder.AddComponent<Canvas>();
                                  world.Step(1.0f / 60);
                                  // Inner becomes a top-level object, while the canvas it leaves
                                  // lives on in the holder.
                                  inner.transform().SetParent(nullptr, false);
                                  return false;
                                }}),
    [](const testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

// The pass visits what changed, not every rectangle; one changed and destroyed in the same
// frame is dropped from the queue.
TEST_F(UiLayoutTest, OnlyChangedRectanglesAreQueued) {
  Canvas* canvas = MakeCanvas();
  auto* root = canvas->GetComponent<RectTransform>();
  RectTransform* panel = MakeCentred("panel", root, {200, 200});
  RectTransform* moved = MakeCentred("moved", panel, {10, 10});
  RectTransform* doomed = MakeCentred("doomed", panel, {10, 10});
  MakeCentred("still", panel, {10, 10});
  // The running layout system of this world, asked for its queue length between frames.
  auto& layout = engine::UiLayoutSystem::Of(*world_);
  Step();
  EXPECT_EQ(layout.queuedCount(), 0u);

  // Two changes to the same rectangle, which may put it in the queue once.
  moved->SetAnchoredPosition({30, 0});
  moved->SetSizeDelta({20, 20});
  doomed->SetSizeDelta({40, 40});
  // The panel, the root and the rectangle named still are not queued: changing a child does not
  // bring in its parent or its siblings.
  EXPECT_EQ(layout.queuedCount(), 2u) << "each changed rectangle once";
  // Destroyed while it waits in the queue, so the next pass has to leave it out and still handle
  // the other entry.
  world_->Destroy(&doomed->gameObject());
  Step();
  EXPECT_EQ(layout.queuedCount(), 0u);
  // Both changes were applied in the one pass: with a middle pivot the new size does not shift the
  // position, so the offset of 30 is what shows.
  EXPECT_PRED_FORMAT3(VecNear, Local(moved), (Vector3{30, 0, 0}), 1e-4f);
}

struct FillCase {
  float set;
  float shown;
};
// The cases have no names, so the input value identifies one in a failure.
void PrintTo(const FillCase& c, std::ostream* os) {
  *os << c.set;
}

// Needs no world: the image is created on its own, and the shown amount depends on its field
// alone.
class UiImageFillTest : public testing::TestWithParam<FillCase> {};

// Reads the field again after asking for the shown amount, which proves that the limit is applied
// on reading and does not alter the stored value.
TEST_P(UiImageFillTest, ShownFillAmountIsClampedButTheValueIsKept) {
  engine::Image image;
  image.fillAmount = GetParam().set;
  EXPECT_EQ(image.shownFillAmount(), GetParam().shown);
  EXPECT_EQ(image.fillAmount, GetParam().set);
}

// One value below the range, one above it, both ends and one in between. The results are the
// limits or the input itself, so they can be compared exactly.
INSTANTIATE_TEST_SUITE_P(UiFillAmounts, UiImageFillTest,
                         testing::Values(FillCase{-0.5f, 0}, FillCase{0, 0}, FillCase{0.3f, 0.3f},
                                         FillCase{1, 1}, FillCase{1.7f, 1}));

// Loads a HUD from JSON, copies it into the world and checks that the fields arrive, then copies a
// live object with a value that was set in code.
TEST_F(UiLayoutTest, UiComponentsComeFromDataAndSurviveCopying) {
  // The values differ from the defaults wherever a field is checked, apart from a few such as
  // Timer's horizontal pivot, so a field that was not read shows up.
  auto* hud = static_cast<engine::Prefab*>(AddAsset("prefabs/hud2.prefab.json", R"({
    "type": "Prefab",
    "root": {"name": "HUD", "components": [
      {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 5},
      {"type": "CanvasScaler", "referenceResolution": [720, 1280], "matchWidthOrHeight": 1},
      {"type": "RectTransform"}
    ], "children": [
      {"name": "Timer", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
         "pivot": [0.5, 1], "anchoredPosition": [0, -40], "sizeDelta": [200, 200]},
        {"type": "Image", "color": "#FF800080", "imageType": "Filled",
         "fillMethod": "Radial360", "fillOrigin": 2, "fillAmount": 0.25, "preserveAspect": true,
         "raycastTarget": false},
        {"type": "Shadow", "effectColor": [0, 0, 0, 0.8], "effectDistance": [2, -3]}
      ]},
      {"name": "Multiplier", "components": [
        {"type": "RectTransform"},
        {"type": "TextLabel", "text": "x5", "fontSize": 48, "color": [1, 1, 0],
         "alignment": "Right", "richText": false}
      ]}
    ]}
  })"));
  ASSERT_NE(hud, nullptr);
  // The checks run on a copy and not on the prefab, so loading and copying are both covered.
  GameObject* copy = world_->Instantiate(*hud->root());
  Step();

  auto* canvas = copy->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->sortingOrder, 5);
  EXPECT_EQ(copy->GetComponent<CanvasScaler>()->referenceResolution, (Vector2{720, 1280}));
  EXPECT_EQ(copy->GetComponent<CanvasScaler>()->matchWidthOrHeight, 1.0f);

  GameObject& timer = copy->transform().Find("Timer")->gameObject();
  auto* timerRect = timer.GetComponent<RectTransform>();
  EXPECT_EQ(timerRect->pivot(), (Vector2{0.5f, 1}));
  EXPECT_EQ(timerRect->sizeDelta(), (Vector2{200, 200}));
  // 1920 / 1280 = 1.5 pixels per unit, 40 units down from the top centre.
  EXPECT_PRED_FORMAT3(VecNear, timer.transform().position(), (Vector3{540, 1920 - 60, 0}), 1e-2f);

  auto* image = timer.GetComponent<engine::Image>();
  ASSERT_NE(image, nullptr);
  // The hex digits are red, green, blue and alpha in pairs; 80 is 128 of 255, so green and alpha
  // are about one half.
  EXPECT_EQ(image->color, (engine::Color{1, 128 / 255.0f, 0, 128 / 255.0f}));
  EXPECT_EQ(image->type, engine::ImageType::Filled);
  EXPECT_EQ(image->fillMethod, engine::ImageFillMethod::Radial360);
  EXPECT_EQ(image->fillOrigin, 2);
  EXPECT_EQ(image->fillAmount, 0.25f);
  EXPECT_TRUE(image->preserveAspect);
  EXPECT_FALSE(image->raycastTarget);
  auto* shadow = timer.GetComponent<engine::Shadow>();
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->effectDistance, (Vector2{2, -3}));
  EXPECT_EQ(shadow->effectColor.a, 0.8f);

  auto* label =
      copy->transform().Find("Multiplier")->gameObject().GetComponent<engine::TextLabel>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "x5");
  EXPECT_EQ(label->fontSize, 48);
  EXPECT_EQ(label->alignment, engine::TextAlignment::Right);
  EXPECT_FALSE(label->richText);
  // The data gives three numbers, and the missing alpha is filled in as 1.
  EXPECT_EQ(label->color, (engine::Color{1, 1, 0, 1}));

  // A sprite set in code survives copying of the live object.
  engine::Texture ring;
  // The texture lives on the stack of this test, so it has to outlive the comparisons below.
  ring.width = 64;
  image->sprite = &ring;
  // Copies the object from the running world, with its changed sprite, and not the one from the
  // prefab.
  GameObject* second = world_->Instantiate(timer);
  // Compared by address: the copy refers to the same texture and does not get one of its own.
  EXPECT_EQ(second->GetComponent<engine::Image>()->sprite.get(), &ring);
  EXPECT_EQ(second->GetComponent<engine::Image>()->fillAmount, 0.25f);
  EXPECT_EQ(second->GetComponent<RectTransform>()->anchoredPosition(), (Vector2{0, -40}));
}

// Prefab data may leave fields out, so these values decide how such objects look; changing one
// here means changing existing content.
TEST_F(UiLayoutTest, DefaultsAreTheUsualOnes) {
  GameObject* object = world_->CreateGameObject("o");
  auto* rect = object->AddComponent<RectTransform>();
  // The middle pivot is also what rectangles built without an explicit pivot rely on when they are
  // placed by their centre.
  EXPECT_EQ(rect->pivot(), (Vector2{0.5f, 0.5f}));
  auto* scaler = object->AddComponent<CanvasScaler>();
  EXPECT_EQ(scaler->referenceResolution, (Vector2{1080, 1920}));
  EXPECT_EQ(scaler->matchWidthOrHeight, 0.5f);
  auto* image = object->AddComponent<engine::Image>();
  EXPECT_EQ(image->color, engine::Color::white());
  EXPECT_TRUE(image->raycastTarget);
  auto* label = object->AddComponent<engine::TextLabel>();
  EXPECT_EQ(label->fontSize, 36);
  EXPECT_TRUE(label->richText);
  auto* shadow = object->AddComponent<engine::Shadow>();
  EXPECT_EQ(shadow->effectDistance, (Vector2{1, -1}));
  // There is no canvas in this test, so the RectTransform is enough to create the layout system.
  EXPECT_NE(world_->GetSystem<engine::UiLayoutSystem>(), nullptr)
      << "the first rectangle to wake brings the layout";
}

}  // namespace
