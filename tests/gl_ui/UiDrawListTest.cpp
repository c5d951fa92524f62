#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/gl/ui/UiDrawList.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/TextLabel.h"
#include "support/EngineFixture.h"
#include "text/TextFixture.h"

namespace {

using engine::Canvas;
using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Vector2;
using engine::gl::UiBatch;
using engine::gl::UiDrawList;
using engine::gl::UiImageInfo;
using engine::gl::UiVertex;

class FakeImages : public engine::gl::UiImageSource {
 public:
  UiImageInfo Info(const engine::Texture& texture) override {
    return {texture.width, texture.height, shapes};
  }
  bool shapes = false;
};

struct Box {
  float x0, y0, x1, y1;
};

// The corners of quad `index`, as drawn.
Box QuadBox(const UiDrawList& list, std::size_t index) {
  const UiVertex* v = &list.vertices()[index * 4];
  Box b{v[0].x, v[0].y, v[0].x, v[0].y};
  for (int i = 1; i < 4; ++i) {
    b.x0 = std::min(b.x0, v[i].x);
    b.y0 = std::min(b.y0, v[i].y);
    b.x1 = std::max(b.x1, v[i].x);
    b.y1 = std::max(b.y1, v[i].y);
  }
  return b;
}

// Canvases on a 1080 x 1920 screen (the reference size: one canvas unit per pixel unless a
// test changes the screen), built in code.
class UiDrawListTest : public testsupport::EngineFixture {
 protected:
  UiDrawListTest() {
    panel_.width = 128;
    panel_.height = 64;
    font_ = testsupport::TestFont();
    if (font_) atlas_ = std::make_unique<engine::GlyphAtlas>(*font_);
    list_ = std::make_unique<UiDrawList>(atlas_.get(), images_);
  }

  Canvas* MakeCanvas(const std::string& name, int sortingOrder) {
    GameObject* object = world_->CreateGameObject(name);
    auto* canvas = object->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    object->AddComponent<engine::CanvasScaler>();
    return canvas;
  }

  // A rectangle of `size` centred at `at` from the canvas's centre.
  GameObject* MakeRect(const std::string& name, Canvas& parent, Vector2 at, Vector2 size) {
    GameObject* object = world_->CreateGameObject(name, &parent.transform());
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetAnchoredPosition(at);
    rect->SetSizeDelta(size);
    return object;
  }

  Image* MakeImage(const std::string& name, Canvas& parent, Vector2 at, Vector2 size,
                   engine::Color color = engine::Color::white()) {
    auto* image = MakeRect(name, parent, at, size)->AddComponent<Image>();
    image->color = color;
    return image;
  }

  void Build(int width = 1080, int height = 1920) {
    Step();
    list_->Build(*world_, width, height);
  }

  std::uint32_t ColorOf(std::size_t quad) const { return list_->vertices()[quad * 4].color; }

  engine::Texture panel_;
  FakeImages images_;
  std::unique_ptr<engine::Font> font_;
  std::unique_ptr<engine::GlyphAtlas> atlas_;
  std::unique_ptr<UiDrawList> list_;
};

TEST_F(UiDrawListTest, EnabledCanvasesDrawInSortingOrder) {
  Canvas* top = MakeCanvas("Top", 20);
  Canvas* bottom = MakeCanvas("Bottom", 5);
  Canvas* hidden = MakeCanvas("Hidden", 10);
  MakeImage("Red", *top, {}, {100, 100}, {1, 0, 0, 1});
  MakeImage("Green", *bottom, {}, {100, 100}, {0, 1, 0, 1});
  MakeImage("Blue", *hidden, {}, {100, 100}, {0, 0, 1, 1});
  hidden->SetEnabled(false);
  Build();
  ASSERT_EQ(list_->quadCount(), 2u);
  EXPECT_EQ(ColorOf(0), 0xFF00FF00u) << "the lower sorting order first";
  EXPECT_EQ(ColorOf(1), 0xFF0000FFu);

  hidden->SetEnabled(true);
  Build();
  ASSERT_EQ(list_->quadCount(), 3u);
  EXPECT_EQ(ColorOf(1), 0xFFFF0000u) << "back between the two";
}

// Destroyed canvases and labels leave the lists the draw list reads (the sanitizer build
// would see a stale one).
TEST_F(UiDrawListTest, DestroyedCanvasesAndLabelsAreGone) {
  GameObject* cameraObject = world_->CreateGameObject("Camera");
  cameraObject->tag = "MainCamera";
  cameraObject->AddComponent<engine::Camera>();
  Canvas* canvas = MakeCanvas("Canvas", 0);
  MakeImage("Panel", *canvas, {}, {100, 100});
  GameObject* label = world_->CreateGameObject("Label");
  label->transform().SetPosition({0, 0, 5});
  label->AddComponent<engine::TextLabel>()->text = "x2";
  Build();
  EXPECT_GE(list_->quadCount(), 1u);
  world_->Destroy(&canvas->gameObject());
  world_->Destroy(label);
  Build();
  EXPECT_EQ(list_->quadCount(), 0u);
  EXPECT_TRUE(world_->Active<Canvas>().members().empty());
  EXPECT_TRUE(world_->Active<engine::TextLabel>().members().empty());
}

// Images in layers, plain colour and glyphs share one draw; an image with a texture of its own
// breaks the run.
TEST_F(UiDrawListTest, SharedTexturesMakeOneBatch) {
  if (!atlas_) GTEST_SKIP() << "no test font";
  struct Layered : engine::gl::UiImageSource {
    UiImageInfo Info(const engine::Texture& texture) override {
      return {texture.width, texture.height, false, texture.width <= 256 ? 3 : -1, 0.5f, 0.25f};
    }
  } layered;
  list_ = std::make_unique<UiDrawList>(atlas_.get(), layered);
  engine::Texture big;
  big.width = 1024;
  big.height = 1024;
  Canvas* canvas = MakeCanvas("Canvas", 0);
  MakeImage("Panel", *canvas, {0, 0}, {100, 100})->sprite = &panel_;
  MakeImage("Plain", *canvas, {0, 0}, {100, 100});
  auto* text = MakeRect("Text", *canvas, {}, {400, 100})->AddComponent<engine::TextLabel>();
  text->text = "A";
  text->color = {0, 0, 0, 1};
  MakeImage("Big", *canvas, {0, 0}, {100, 100})->sprite = &big;
  MakeImage("Plain again", *canvas, {0, 0}, {100, 100});
  Build();
  ASSERT_EQ(list_->batches().size(), 3u);
  EXPECT_EQ(list_->batches()[0].texture, nullptr);
  EXPECT_EQ(list_->batches()[0].quadCount, 3u) << "panel, plain, glyph";
  EXPECT_EQ(list_->batches()[1].texture, &big);
  const UiVertex* v = list_->vertices().data();
  EXPECT_EQ(v[0].source, 3) << "the panel's layer";
  EXPECT_FLOAT_EQ(v[2].u, 0.5f) << "its corner of the layer";
  EXPECT_FLOAT_EQ(v[2].v, 0.25f);
  EXPECT_EQ(v[4].source, engine::gl::UI_SOURCE_WHITE);
  EXPECT_EQ(v[8].source, engine::gl::UI_SOURCE_GLYPHS);
  EXPECT_EQ(v[12].source, engine::gl::UI_SOURCE_OWN_TEXTURE);
}

TEST_F(UiDrawListTest, InactiveObjectsDisabledImagesAndClearColoursDrawNothing) {
  Canvas* canvas = MakeCanvas("Canvas", 0);
  MakeImage("Off", *canvas, {}, {10, 10})->gameObject().SetActive(false);
  MakeImage("Disabled", *canvas, {}, {10, 10})->SetEnabled(false);
  MakeImage("Clear", *canvas, {}, {10, 10}, {1, 1, 1, 0});
  GameObject* parent = MakeRect("Parent", *canvas, {}, {10, 10});
  world_->CreateGameObject("Child", &parent->transform())->AddComponent<RectTransform>();
  parent->transform().children()[0]->gameObject().AddComponent<Image>();
  parent->SetActive(false);
  Build();
  EXPECT_EQ(list_->quadCount(), 0u);
}

TEST_F(UiDrawListTest, CanvasUnitsScaleToTheDrawable) {
  Canvas* canvas = MakeCanvas("Canvas", 0);
  MakeImage("Square", *canvas, {100, 0}, {200, 200});
  // A 540 x 960 screen is half the reference: half the size, about the screen's centre.
  world_->screen = {540, 960};
  Build(540, 960);
  Box b = QuadBox(*list_, 0);
  EXPECT_NEAR(b.x0, 270 + 0, 0.01f);
  EXPECT_NEAR(b.x1, 270 + 100, 0.01f);
  EXPECT_NEAR(b.y1 - b.y0, 100, 0.01f);
  // A drawable twice the screen (a high-density display) doubles it again.
  list_->Build(*world_, 1080, 1920);
  b = QuadBox(*list_, 0);
  EXPECT_NEAR(b.x0, 540, 0.01f);
  EXPECT_NEAR(b.x1 - b.x0, 200, 0.01f);
}

TEST_F(UiDrawListTest, FillAmountIsClampedAndCutsTheImage) {
  Canvas* canvas = MakeCanvas("Canvas", 0);
  Image* bar = MakeImage("Bar", *canvas, {0, 0}, {400, 40});
  bar->type = engine::ImageType::Filled;
  struct Case {
    float amount;
    int origin;
    float left, right;  // of the drawn quad, from the screen's centre 540
  } cases[] = {
      {0.25f, 0, -200, -100}, {1.7f, 0, -200, 200}, {-0.3f, 0, 0, 0},
      {0.25f, 1, 100, 200},   {0.5f, 0, -200, 0},
  };
  for (const Case& c : cases) {
    bar->fillAmount = c.amount;
    bar->fillOrigin = c.origin;
    Build();
    if (c.amount <= 0) {
      EXPECT_EQ(list_->quadCount(), 0u) << c.amount;
      continue;
    }
    ASSERT_EQ(list_->quadCount(), 1u) << c.amount;
    const Box b = QuadBox(*list_, 0);
    EXPECT_NEAR(b.x0 - 540, c.left, 0.01f) << c.amount << " from " << c.origin;
    EXPECT_NEAR(b.x1 - 540, c.right, 0.01f) << c.amount << " from " << c.origin;
    const UiVertex& last = list_->vertices()[2];
    EXPECT_NEAR(last.u, c.origin == 0 ? std::min(c.amount, 1.0f) : 1.0f, 1e-5f)
        << "the texture is cut, not squeezed";
  }
}

TEST_F(UiDrawListTest, RadialFillCoversItsShareOfTheArea) {
  Canvas* canvas = MakeCanvas("Canvas", 0);
  Image* dial = MakeImage("Dial", *canvas, {}, {200, 200});
  dial->type = engine::ImageType::Filled;
  dial->fillMethod = engine::ImageFillMethod::Radial360;
  for (float amount : {0.1f, 0.3f, 0.5f, 0.8f}) {
    dial->fillAmount = amount;
    Build();
    // Each quad is a triangle of the fan (its last corner the centre again).
    double area = 0;
    for (std::size_t q = 0; q < list_->quadCount(); ++q) {
      const UiVertex* v = &list_->vertices()[q * 4];
      area += 0.5 * std::abs((v[1].x - v[0].x) * (v[2].y - v[0].y) -
                             (v[2].x - v[0].x) * (v[1].y - v[0].y));
    }
    // A share of the square by angle is not a share of its area, except at the eighths.
    ASSERT_LT(list_->quadCount(), 8u);
    if (amount == 0.5f) {
      EXPECT_NEAR(area, 0.5 * 200 * 200, 1) << amount;
    }
    EXPECT_GT(area, 200.0 * 200 * amount * 0.6) << amount;
    EXPECT_LT(area, 200.0 * 200 * std::min(1.0, amount * 1.4)) << amount;
  }
}

TEST_F(UiDrawListTest, ShadowDrawsATintedOffsetCopyFirst) {
  Canvas* canvas = MakeCanvas("Canvas", 0);
  Image* hand = MakeImage("Hand", *canvas, {}, {100, 100}, {1, 1, 1, 0.5f});
  hand->sprite = &panel_;
  auto* shadow = hand->gameObject().AddComponent<engine::Shadow>();
  shadow->effectColor = {0, 0, 0, 0.4f};
  shadow->effectDistance = {16, -16};
  world_->screen = {540, 960};
  Build(540, 960);
  ASSERT_EQ(list_->quadCount(), 2u);
  const Box s = QuadBox(*list_, 0);
  const Box h = QuadBox(*list_, 1);
  EXPECT_NEAR(s.x0 - h.x0, 8, 0.01f) << "effect distance in canvas units, scaled";
  EXPECT_NEAR(s.y0 - h.y0, -8, 0.01f);
  EXPECT_EQ(ColorOf(0), 0x33000000u) << "the shadow's colour, its alpha times the image's";
  ASSERT_EQ(list_->batches().size(), 1u) << "the same sprite: one batch";
  EXPECT_EQ(list_->batches()[0].texture, &panel_) << "not layered: its own texture";
}

TEST_F(UiDrawListTest, ShapesStretchKeepingTheirCorners) {
  images_.shapes = true;
  Canvas* canvas = MakeCanvas("Canvas", 0);
  Image* bar = MakeImage("Bar", *canvas, {}, {600, 40});
  bar->sprite = &panel_;
  Build();
  // The rim's corners meet in the middle of the short side: two rows of three.
  ASSERT_EQ(list_->quadCount(), 6u);
  // The corner: the panel's 32 texel border at the bar's scale (40 / 64), square on screen.
  const Box corner = QuadBox(*list_, 0);
  EXPECT_NEAR(corner.x1 - corner.x0, 20, 0.01f);
  EXPECT_NEAR(corner.y1 - corner.y0, 20, 0.01f);
  EXPECT_NEAR(list_->vertices()[2].u, 0.25f, 1e-5f);
}

TEST_F(UiDrawListTest, TextsComeWithASoftShadowWhenLight) {
  if (!atlas_) GTEST_SKIP() << "no test font";
  Canvas* canvas = MakeCanvas("Canvas", 0);
  auto* light = MakeRect("Light", *canvas, {0, 200}, {400, 100})->AddComponent<engine::TextLabel>();
  light->text = "AB";
  auto* dark = MakeRect("Dark", *canvas, {0, -200}, {400, 100})->AddComponent<engine::TextLabel>();
  dark->text = "AB";
  dark->color = {0.1f, 0.1f, 0.2f, 1};
  Build();
  EXPECT_EQ(list_->textCount(), 2u);
  // Light: two shadow glyphs, soft, below; then the two glyphs. Dark: only its glyphs.
  ASSERT_EQ(list_->quadCount(), 6u);
  EXPECT_GT(list_->vertices()[0].softness, 0);
  EXPECT_EQ(list_->vertices()[2 * 4].softness, 0);
  EXPECT_LT(QuadBox(*list_, 0).y0, QuadBox(*list_, 2).y0);
  ASSERT_EQ(list_->batches().size(), 1u) << "one draw";
  EXPECT_EQ(list_->vertices()[0].source, engine::gl::UI_SOURCE_GLYPHS);
}

TEST_F(UiDrawListTest, WorldLabelsShowAtTheirProjectionSizedWithDistance) {
  if (!atlas_) GTEST_SKIP() << "no test font";
  GameObject* cameraObject = world_->CreateGameObject("Camera");
  cameraObject->tag = "MainCamera";
  cameraObject->AddComponent<engine::Camera>();
  auto label = [&](const std::string& name, engine::Vector3 at) {
    GameObject* object = world_->CreateGameObject(name);
    object->transform().SetPosition(at);
    auto* text = object->AddComponent<engine::TextLabel>();
    text->text = "x2";
    text->fontSize = 72;
    return text;
  };
  label("Near", {0, 0, 5});
  label("Far", {0, 0, 10});
  label("Behind", {0, 0, -5});
  Build();
  ASSERT_EQ(list_->textCount(), 2u);
  ASSERT_EQ(list_->quadCount(), 4u) << "two glyphs each, no shadow";
  // Far first; twice as far, half as tall; both centred on the screen's middle.
  // (The step from one glyph to the next follows the size; margins cancel out.)
  const float far = QuadBox(*list_, 1).x0 - QuadBox(*list_, 0).x0;
  const float near = QuadBox(*list_, 3).x0 - QuadBox(*list_, 2).x0;
  EXPECT_NEAR(near / far, 2, 0.1f);
  const Box both{QuadBox(*list_, 2).x0, 0, QuadBox(*list_, 3).x1, 0};
  EXPECT_NEAR((both.x0 + both.x1) / 2, 540, 12);
  // Their depths as the camera's projection gives them, the nearer one nearer, for the scene
  // in front of them to hide them; all in the first batch, drawn before any canvas.
  const float farDepth = list_->vertices()[0].depth;
  const float nearDepth = list_->vertices()[2 * 4].depth;
  EXPECT_GT(nearDepth, -1);
  EXPECT_LT(nearDepth, farDepth);
  EXPECT_LT(farDepth, 1);
  EXPECT_EQ(list_->worldBatchCount(), 1u);
}

TEST_F(UiDrawListTest, WorldLabelsGoUnderTheCanvases) {
  if (!atlas_) GTEST_SKIP() << "no test font";
  GameObject* cameraObject = world_->CreateGameObject("Camera");
  cameraObject->tag = "MainCamera";
  cameraObject->AddComponent<engine::Camera>();
  Canvas* canvas = MakeCanvas("Canvas", 0);
  MakeImage("Panel", *canvas, {}, {100, 100});
  GameObject* object = world_->CreateGameObject("Label");
  object->transform().SetPosition({0, 0, 5});
  object->AddComponent<engine::TextLabel>()->text = "x2";
  Build();
  ASSERT_EQ(list_->batches().size(), 2u);
  EXPECT_EQ(list_->worldBatchCount(), 1u);
  EXPECT_EQ(list_->vertices()[list_->batches()[0].firstQuad * 4].source,
            engine::gl::UI_SOURCE_GLYPHS)
      << "the label first";
  EXPECT_EQ(list_->batches()[1].quadCount, 1u) << "then the panel over it";
  EXPECT_EQ(list_->batches()[1].firstQuad, 0u) << "whose quad was made first";
}

TEST_F(UiDrawListTest, WorldLabelsLieOnTheirOwnPlane) {
  if (!atlas_) GTEST_SKIP() << "no test font";
  // A camera above and behind, looking down at 45 degrees; one label standing, one lying flat
  // (turned 90 degrees about X, as on the bonus keys), both the same distance away.
  GameObject* cameraObject = world_->CreateGameObject("Camera");
  cameraObject->tag = "MainCamera";
  cameraObject->AddComponent<engine::Camera>();
  cameraObject->transform().SetPosition({0, 5, -5});
  cameraObject->transform().SetRotation(engine::Quaternion::Euler({45, 0, 0}));
  auto label = [&](engine::Vector3 euler) {
    GameObject* object = world_->CreateGameObject("Label");
    object->transform().SetRotation(engine::Quaternion::Euler(euler));
    auto* text = object->AddComponent<engine::TextLabel>();
    text->text = "H";
    text->fontSize = 100;
    return object;
  };
  GameObject* standing = label({45, 0, 0});  // square to the camera's view
  GameObject* lying = label({90, 0, 0});
  lying->SetActive(false);
  Build();
  ASSERT_EQ(list_->quadCount(), 1u);
  const Box upright = QuadBox(*list_, 0);
  standing->SetActive(false);
  lying->SetActive(true);
  Build();
  ASSERT_EQ(list_->quadCount(), 1u);
  const Box flat = QuadBox(*list_, 0);
  // As wide, but foreshortened to about cos 45 of its height, and still readable upright
  // (its top, farther away, higher on the screen).
  EXPECT_NEAR(flat.x1 - flat.x0, upright.x1 - upright.x0, 0.1f * (upright.x1 - upright.x0));
  const float ratio = (flat.y1 - flat.y0) / (upright.y1 - upright.y0);
  EXPECT_GT(ratio, 0.55f);
  EXPECT_LT(ratio, 0.85f);
  const UiVertex* v = &list_->vertices()[0];
  EXPECT_GT(v[1].y, v[0].y) << "the glyph's top corner above its bottom one";
}

}  // namespace
