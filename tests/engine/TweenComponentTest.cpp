/*
 * Tests the component that animates one property of an object: when it starts, what value it
 * starts from, and what pausing, restarting, recreating, disabling or destroying does to the tween
 * behind it. AddTween sets a component up while its object is asleep, Seconds moves the world on
 * in exact steps, and the checks compare the property with a value worked out from linear easing.
 * A table then runs one test over the tweenable properties, and the last tests cover missing
 * parts, lost targets, and loading from prefab data. Tweens::ActiveCount is used throughout to
 * show whether a tween is still held in the world.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/platform/Log.h"
#include "engine/tween/TweenComponent.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/TextLabel.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::Color;
using engine::Ease;
using engine::GameObject;
using engine::Image;
using engine::LogCapture;
using engine::LogLevel;
using engine::RectTransform;
using engine::Shadow;
using engine::TextLabel;
using engine::TweenComponent;
using engine::TweenProperty;
using engine::Tweens;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using testsupport::VecNear;

namespace {

// Steps are powers of two so that elapsed times land exactly on the values checked.
constexpr float STEP = 0.125f;

class TweenComponentTest : public testsupport::EngineFixture {
 protected:
  // Configured while its object is inactive, so that waking sees the settings under test, the
  // way a template's copy arrives.
  TweenComponent* AddTween(GameObject& object,
                           const std::function<void(TweenComponent&)>& configure) {
    // The state is put back as it was, not forced on, so an object that was inactive stays asleep
    // after this call.
    const bool wasActive = object.activeSelf();
    object.SetActive(false);
    auto* tween = object.AddComponent<TweenComponent>();
    // Linear easing makes half the time half the way, which the expected values rely on. It is set
    // before configure runs, so a test can still choose another ease.
    tween->ease = Ease::Linear;
    configure(*tween);
    object.SetActive(wasActive);
    return tween;
  }

  // Turns a time into whole frames, such as 0.25 into two frames of 0.125. A time that is no
  // multiple of STEP is rounded to the nearest frame count, so tests should pass multiples.
  void Seconds(float seconds) { Step(static_cast<int>(std::lround(seconds / STEP)), STEP); }

  static Vector3 Scale(const GameObject& object) { return object.transform().localScale(); }
};

// The "show" animation of a popup: a scale from nothing to full size after a short wait.
TEST_F(TweenComponentTest, ShowScaleRestartsFromZeroWaitsItsDelayThenGrows) {
  GameObject* popup = world_->CreateGameObject("popup");
  TweenComponent* show = AddTween(*popup, [](TweenComponent& t) {
    t.id = "show scale";
    t.from = {0, 0, 0, 0};
    t.useFrom = true;
    t.to = {1, 1, 1, 0};
    t.duration = 0.5f;
    t.delay = 0.25f;
  });
  EXPECT_EQ(show->Id(), "show scale");
  Seconds(1);
  EXPECT_EQ(Scale(*popup), Vector3::one()) << "without autoPlay nothing moves until asked";
  EXPECT_FALSE(show->IsPlaying());

  // The second round starts from a completed tween, the first from one that never played; both
  // must look the same. After the delay of 0.25, another 0.25 is half of the 0.5 duration, and the
  // last 0.25 completes it.
  for (int play = 0; play < 2; ++play) {
    show->Restart();
    EXPECT_EQ(Scale(*popup), Vector3::zero()) << "play " << play << ": hidden at once";
    EXPECT_TRUE(show->IsPlaying()) << "waiting out the delay counts as playing";
    Seconds(0.25f);
    EXPECT_EQ(Scale(*popup), Vector3::zero()) << "play " << play << ": still in the delay";
    Seconds(0.25f);
    EXPECT_PRED_FORMAT3(VecNear, Scale(*popup), (Vector3{0.5f, 0.5f, 0.5f}), 1e-5f);
    Seconds(0.25f);
    EXPECT_EQ(Scale(*popup), Vector3::one());
    EXPECT_TRUE(show->IsComplete());
    EXPECT_FALSE(show->IsPlaying());
    // A count of 1 after both rounds shows that completing does not drop the tween and that
    // replaying does not add a second one.
    EXPECT_EQ(Tweens::ActiveCount(*world_), 1) << "kept for the next replay, in the same slot";
  }
}

TEST_F(TweenComponentTest, RestartWithoutFromReplaysFromTheValueAtWaking) {
  GameObject* object = world_->CreateGameObject("mover");
  object->transform().SetLocalPosition({2, 0, 0});
  TweenComponent* move = AddTween(*object, [](TweenComponent& t) {
    t.property = TweenProperty::LocalPosition;
    t.to = {6, 0, 0, 0};
  });
  object->transform().SetLocalPosition({100, 0, 0});  // moved after waking: not the start
  move->Restart();
  EXPECT_EQ(object->transform().localPosition(), (Vector3{2, 0, 0}));
  // No duration was set, and half a second is half of the default: 2 + (6 - 2) / 2 = 4.
  Seconds(0.5f);
  EXPECT_PRED_FORMAT3(VecNear, object->transform().localPosition(), (Vector3{4, 0, 0}), 1e-5f);
}

TEST_F(TweenComponentTest, PauseStopsMidwayAndPlayGoesOnFromThere) {
  GameObject* object = world_->CreateGameObject("mover");
  TweenComponent* move = AddTween(*object, [](TweenComponent& t) {
    t.property = TweenProperty::LocalPosition;
    t.to = {4, 0, 0, 0};
  });
  move->Restart();
  Seconds(0.5f);
  move->Pause();
  EXPECT_FALSE(move->IsPlaying());
  // Time passes while paused. If it were counted, the position would have gone on from 2 to the
  // end at 4.
  Seconds(1);
  EXPECT_PRED_FORMAT3(VecNear, object->transform().localPosition(), (Vector3{2, 0, 0}), 1e-5f);
  EXPECT_FALSE(move->IsComplete());

  move->Play();
  // A quarter of the way adds 1 to the 2 where it was paused, so the tween went on and did not
  // start over.
  Seconds(0.25f);
  EXPECT_PRED_FORMAT3(VecNear, object->transform().localPosition(), (Vector3{3, 0, 0}), 1e-5f);
  Seconds(0.25f);
  EXPECT_TRUE(move->IsComplete());

  // Put at a place that is neither start nor end, so that a single write by the completed tween
  // would show.
  object->transform().SetLocalPosition({9, 0, 0});
  move->Play();
  Seconds(0.5f);
  EXPECT_FALSE(move->IsPlaying()) << "a completed tween stays complete";
  EXPECT_EQ(object->transform().localPosition(), (Vector3{9, 0, 0}));
}

// The currency label's "update" animation: a new end each time, from wherever it is.
TEST_F(TweenComponentTest, RecreateStartsFromTheCurrentValueAndWaitsForPlay) {
  GameObject* label = world_->CreateGameObject("label");
  auto* rect = label->AddComponent<RectTransform>();
  rect->SetAnchoredPosition({10, 0});
  TweenComponent* update = AddTween(*label, [](TweenComponent& t) {
    t.property = TweenProperty::AnchoredPosition;
    t.to = {110, 0, 0, 0};
  });
  update->Restart();
  Seconds(1);
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{110, 0}));

  update->to = {210, 0, 0, 0};
  // Recreate takes the present 110 as the new start and the changed end of 210, but does not move
  // anything. Changing the end alone is not enough here; Recreate is what builds the tween anew
  // from the settings.
  update->Recreate();
  EXPECT_FALSE(update->IsPlaying());
  EXPECT_FALSE(update->IsComplete());
  Seconds(0.5f);
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{110, 0})) << "paused until Play";
  update->Play();
  Seconds(0.5f);
  // Halfway from 110 to 210. Had the start still been the first 10, this would read 110.
  EXPECT_NEAR(rect->anchoredPosition().x, 160, 1e-3f);
  Seconds(0.5f);
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{210, 0}));
  EXPECT_EQ(Tweens::ActiveCount(*world_), 1) << "the old tween went";

  // Restart goes back to the start that Recreate took, 110, and not to the 10 seen at waking.
  update->Restart();
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{110, 0})) << "the start moved with Recreate";
}

TEST_F(TweenComponentTest, RecreateWithFromAndAutoPlayPlaysAtOnce) {
  GameObject* object = world_->CreateGameObject("pulse");
  // The end is left at its default of one, so halfway from 2 is 1.5. Starting from the scale of 5
  // set below would give 3.
  TweenComponent* pulse = AddTween(*object, [](TweenComponent& t) {
    t.from = {2, 2, 2, 0};
    t.useFrom = true;
  });
  object->transform().SetLocalScale({5, 5, 5});
  // Set after waking, so it is Recreate that acts on it here and not the wake-up.
  pulse->autoPlay = true;
  pulse->Recreate();
  EXPECT_TRUE(pulse->IsPlaying());
  Seconds(0.5f);
  EXPECT_PRED_FORMAT3(VecNear, Scale(*object), (Vector3{1.5f, 1.5f, 1.5f}), 1e-5f)
      << "from `from`, not from the scale at the time";
}

TEST_F(TweenComponentTest, AutoPlayPlaysWhenTheObjectBecomesActive) {
  GameObject* object = world_->CreateGameObject("fade");
  // Put to sleep before the tween is added; AddTween then leaves it asleep, and the wake-up comes
  // at a moment the test chooses.
  object->SetActive(false);
  auto* image = object->AddComponent<Image>();
  image->color = {0.2f, 0.4f, 0.6f, 1};
  TweenComponent* fade = AddTween(*object, [](TweenComponent& t) {
    t.property = TweenProperty::ImageAlpha;
    t.from = {0, 0, 0, 0};
    t.useFrom = true;
    t.to = {1, 0, 0, 0};
    t.autoPlay = true;
  });
  Seconds(1);
  EXPECT_EQ(Tweens::ActiveCount(*world_), 0) << "an inactive object has not woken";

  object->SetActive(true);
  // The alpha was 1 and is 0 before any frame has run: waking itself applies the start value, so
  // the full image is not shown for a frame.
  EXPECT_EQ(image->color.a, 0);
  EXPECT_TRUE(fade->IsPlaying());
  Seconds(0.5f);
  EXPECT_NEAR(image->color.a, 0.5f, 1e-5f);

  object->SetActive(false);
  EXPECT_EQ(Tweens::ActiveCount(*world_), 0) << "deactivating kills the tween";
  // With the tween gone the alpha stays where it was stopped, neither reset nor finished.
  Seconds(0.5f);
  EXPECT_NEAR(image->color.a, 0.5f, 1e-5f);

  object->SetActive(true);
  EXPECT_EQ(image->color.a, 0) << "plays from the start again";
  Seconds(1);
  EXPECT_EQ(image->color.a, 1);
  EXPECT_TRUE(fade->IsComplete());
}

TEST_F(TweenComponentTest, DisablingOrDestroyingTheComponentKillsItsTween) {
  GameObject* object = world_->CreateGameObject("mover");
  TweenComponent* move = AddTween(*object, [](TweenComponent& t) {
    t.property = TweenProperty::LocalPosition;
    t.to = {4, 0, 0, 0};
  });
  move->Restart();
  // A quarter of the way to 4 is 1, and there the position must stay while the component is
  // disabled.
  Seconds(0.25f);
  move->SetEnabled(false);
  EXPECT_EQ(Tweens::ActiveCount(*world_), 0);
  move->Restart();
  Seconds(1);
  EXPECT_PRED_FORMAT3(VecNear, object->transform().localPosition(), (Vector3{1, 0, 0}), 1e-5f)
      << "a disabled component does not play";

  move->SetEnabled(true);
  move->Restart();
  // The start is the zero seen at waking, not the 1 where the killed tween had stopped.
  EXPECT_EQ(object->transform().localPosition(), Vector3::zero()) << "rebuilt from its start";
  EXPECT_EQ(Tweens::ActiveCount(*world_), 1);
  world_->Destroy(move);
  // Destruction is given a frame to take effect before the count is read.
  Step();
  EXPECT_EQ(Tweens::ActiveCount(*world_), 0);
}

TEST_F(TweenComponentTest, RestartAfterAnOutsideKillBuildsTheTweenAgain) {
  GameObject* object = world_->CreateGameObject("popup");
  TweenComponent* show = AddTween(*object, [](TweenComponent& t) {
    t.useFrom = true;
    t.from = {0, 0, 0, 0};
  });
  // This kill goes to the world's tweens by object, past the component, so Restart cannot count on
  // a tween it made earlier and has to build one from the settings.
  Tweens::Kill(*object);
  EXPECT_EQ(Tweens::ActiveCount(*world_), 0);
  show->Restart();
  EXPECT_EQ(Scale(*object), Vector3::zero());
  Seconds(1);
  EXPECT_EQ(Scale(*object), Vector3::one());
}

// --- every property ---

// The object every property case animates: a UI element with all the tweenable parts.
struct Element {
  // Plain pointers into the world, which owns the object and its components; they are good for as
  // long as the object lives.
  GameObject* object;
  RectTransform* rect;
  Image* image;
  TextLabel* label;
  Shadow* shadow;
};

// One row of the property table. The field to is written the way the component takes it, while
// start and end are laid out the way read returns them, and the two can differ: for an alpha the
// goal is in the first number of to, but in the last number of end.
struct PropertyCase {
  const char* name;
  TweenProperty property;
  // Numbers the property does not use are ignored. The ImageAlpha row fills them with 9 so that a
  // leak into the colour would be noticed.
  Vector4 to;
  // The whole state the property belongs to, so that a neighbouring value that must not change
  // (the red, green and blue of an alpha tween) is checked too.
  std::function<Vector4(const Element&)> read;
  // Has to agree with the values MakeElement sets, since the tween starts from those.
  Vector4 start;
  Vector4 end;
};
// GoogleTest finds this function by the argument's type and prints the row's name in a failure
// message; without it the struct would be shown as raw bytes.
void PrintTo(const PropertyCase& c, std::ostream* os) {
  *os << c.name;
}

// The Of overloads bring each kind of value to four numbers, so that one loop can compare them.
// Unused places are zero on both sides and so always match.
Vector4 Of(Vector3 v) {
  return {v.x, v.y, v.z, 0};
}
Vector4 Of(Vector2 v) {
  return {v.x, v.y, 0, 0};
}
Vector4 Of(Color c) {
  return {c.r, c.g, c.b, c.a};
}

class TweenComponentPropertyTest : public TweenComponentTest,
                                   public testing::WithParamInterface<PropertyCase> {
 protected:
  // Gives each tweened value a start that differs from its goal, so that a tween that does nothing
  // fails. A number changed here must be changed in the start column of the table too, and in end
  // where a row expects it to stay.
  Element MakeElement() {
    GameObject* object = world_->CreateGameObject("element");
    object->transform().SetLocalPosition({1, 2, 3});
    object->transform().SetLocalScale({2, 2, 2});
    // The parts are added from left to right, as a braced list guarantees, so the RectTransform is
    // there before the graphics.
    Element e{object, object->AddComponent<RectTransform>(), object->AddComponent<Image>(),
              object->AddComponent<TextLabel>(), object->AddComponent<Shadow>()};
    e.rect->SetAnchoredPosition({10, 20});
    e.rect->SetSizeDelta({100, 40});
    e.image->color = {0.2f, 0.4f, 0.6f, 0.8f};
    e.image->fillAmount = 1;
    e.label->color = {0.1f, 0.3f, 0.5f, 0.7f};
    e.shadow->effectDistance = {1, -1};
    return e;
  }
};

TEST_P(TweenComponentPropertyTest, MovesItsComponentHalfwayThenAllTheWay) {
  const PropertyCase& c = GetParam();
  Element e = MakeElement();
  TweenComponent* tween = AddTween(*e.object, [&](TweenComponent& t) {
    t.property = c.property;
    t.to = c.to;
  });
  tween->Restart();
  // No from is used, so right after Restart the element should still show the values MakeElement
  // gave it.
  const Vector4 start = c.read(e);
  Seconds(0.5f);
  const Vector4 middle = c.read(e);
  Seconds(0.5f);
  const Vector4 end = c.read(e);
  // The four numbers are checked at each of the three moments, including those that must hold
  // still. For AnchoredPosition y goes from 20 to -20, so halfway it is 0; for an alpha tween the
  // red stays the same in start, middle and end.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(start[i], c.start[i], 1e-4f) << "start, component " << i;
    EXPECT_NEAR(middle[i], (c.start[i] + c.end[i]) / 2, 1e-4f) << "halfway, component " << i;
    EXPECT_NEAR(end[i], c.end[i], 1e-4f) << "end, component " << i;
  }
}

// To cover another property, add a row here and, if it lives on a new component, a part in Element
// with its start value in MakeElement.
INSTANTIATE_TEST_SUITE_P(
    Properties, TweenComponentPropertyTest,
    testing::Values(
        PropertyCase{"LocalScale",
                     TweenProperty::LocalScale,
                     {4, 6, 8, 0},
                     [](const Element& e) { return Of(e.object->transform().localScale()); },
                     {2, 2, 2, 0},
                     {4, 6, 8, 0}},
        PropertyCase{"LocalPosition",
                     TweenProperty::LocalPosition,
                     {3, 4, 5, 0},
                     [](const Element& e) { return Of(e.object->transform().localPosition()); },
                     {1, 2, 3, 0},
                     {3, 4, 5, 0}},
        PropertyCase{"LocalEulerAngles",
                     TweenProperty::LocalEulerAngles,
                     {0, 0, 60, 0},
                     [](const Element& e) { return Of(e.object->transform().localEulerAngles()); },
                     {0, 0, 0, 0},
                     {0, 0, 60, 0}},
        PropertyCase{"AnchoredPosition",
                     TweenProperty::AnchoredPosition,
                     {30, -20, 0, 0},
                     [](const Element& e) { return Of(e.rect->anchoredPosition()); },
                     {10, 20, 0, 0},
                     {30, -20, 0, 0}},
        PropertyCase{"SizeDelta",
                     TweenProperty::SizeDelta,
                     {200, 60, 0, 0},
                     [](const Element& e) { return Of(e.rect->sizeDelta()); },
                     {100, 40, 0, 0},
                     {200, 60, 0, 0}},
        PropertyCase{"ImageColor",
                     TweenProperty::ImageColor,
                     {1, 0, 0, 0.4f},
                     [](const Element& e) { return Of(e.image->color); },
                     {0.2f, 0.4f, 0.6f, 0.8f},
                     {1, 0, 0, 0.4f}},
        PropertyCase{"ImageAlpha keeps the colour",
                     TweenProperty::ImageAlpha,
                     {0.2f, 9, 9, 9},
                     [](const Element& e) { return Of(e.image->color); },
                     {0.2f, 0.4f, 0.6f, 0.8f},
                     {0.2f, 0.4f, 0.6f, 0.2f}},
        PropertyCase{"ImageFillAmount",
                     TweenProperty::ImageFillAmount,
                     {0.5f, 0, 0, 0},
                     [](const Element& e) {
                       // The alpha rides along in the second place and must stay at 0.8 while the
                       // fill goes from 1 to 0.5.
                       return Vector4{e.image->fillAmount, e.image->color.a, 0, 0};
                     },
                     {1, 0.8f, 0, 0},
                     {0.5f, 0.8f, 0, 0}},
        PropertyCase{"LabelColor",
                     TweenProperty::LabelColor,
                     {0.5f, 0.5f, 0.5f, 1},
                     [](const Element& e) { return Of(e.label->color); },
                     {0.1f, 0.3f, 0.5f, 0.7f},
                     {0.5f, 0.5f, 0.5f, 1}},
        PropertyCase{"LabelAlpha keeps the colour",
                     TweenProperty::LabelAlpha,
                     {0.1f, 0, 0, 0},
                     [](const Element& e) { return Of(e.label->color); },
                     {0.1f, 0.3f, 0.5f, 0.7f},
                     {0.1f, 0.3f, 0.5f, 0.1f}},
        PropertyCase{"ShadowDistance",
                     TweenProperty::ShadowDistance,
                     {5, -7, 0, 0},
                     [](const Element& e) { return Of(e.shadow->effectDistance); },
                     {1, -1, 0, 0},
                     {5, -7, 0, 0}}),
    [](const testing::TestParamInfo<PropertyCase>& info) {
      std::string name = info.param.name;
      // Test names may hold only letters, digits and underscores, so the spaces go: "LabelAlpha
      // keeps the colour" becomes "LabelAlphakeepsthecolour". Row names must therefore still
      // differ once stripped. The cast is needed because isalnum is undefined for negative char
      // values.
      std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
      return name;
    });

// --- missing parts ---

TEST_F(TweenComponentTest, AMissingComponentIsReportedOnceAndTheTweenDoesNothing) {
  // The capture has to begin before the component is added: with autoPlay the missing Image comes
  // up as soon as the object wakes.
  LogCapture log;
  GameObject* object = world_->CreateGameObject("plain");
  TweenComponent* fade = AddTween(*object, [](TweenComponent& t) {
    t.id = "hide alpha";
    t.property = TweenProperty::ImageAlpha;
    t.to = {0, 0, 0, 0};
    t.autoPlay = true;
  });
  // Each of these calls would need the Image again, and so does waking a second time below. The
  // count of 1 shows that the component does not repeat its report.
  fade->Restart();
  fade->Pause();
  fade->Play();
  fade->Recreate();
  Seconds(1);
  object->SetActive(false);
  object->SetActive(true);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("hide alpha")) << "the message names the tween";
  EXPECT_TRUE(log.Contains("Image"));
  EXPECT_FALSE(fade->IsPlaying());
  EXPECT_FALSE(fade->IsComplete());
  EXPECT_EQ(Tweens::ActiveCount(*world_), 0);
}

TEST_F(TweenComponentTest, ATargetDestroyedMidwayStopsTheTweenQuietly) {
  LogCapture log;
  GameObject* panel = world_->CreateGameObject("panel");
  GameObject* icon = world_->CreateGameObject("icon", &panel->transform());
  auto* image = icon->AddComponent<Image>();
  // The component sits on the panel but names the icon as its target, so the two can be destroyed
  // separately.
  TweenComponent* fade = AddTween(*panel, [&](TweenComponent& t) {
    t.property = TweenProperty::ImageAlpha;
    t.to = {0, 0, 0, 0};
    t.target = icon;
  });
  fade->Restart();
  Seconds(0.5f);
  EXPECT_NEAR(image->color.a, 0.5f, 1e-5f) << "the target's image moves";
  EXPECT_EQ(panel->GetComponent<Image>(), nullptr);

  world_->Destroy(icon);
  // The component outlives its target here. It has to notice that by itself, and the later Restart
  // and Recreate must do nothing instead of reaching for the destroyed image.
  Seconds(0.25f);
  EXPECT_FALSE(fade->IsPlaying());
  fade->Restart();
  fade->Recreate();
  Seconds(0.5f);
  EXPECT_FALSE(fade->IsPlaying());
  // One report of the lost target is accepted but not required; a report for each call or frame
  // would fail.
  EXPECT_LE(log.CountLevel(LogLevel::Error), 1);
}

// --- from data ---

TEST_F(TweenComponentTest, TweensComeFromATemplateAndSurviveCopying) {
  // The cast is not checked at run time and relies on the "type" written in the data. A failed
  // load gives null, which the assertion below catches before the pointer is used.
  auto* prefab = static_cast<engine::Prefab*>(AddAsset("prefabs/currency.prefab.json", R"({
    "type": "Prefab",
    "root": {"name": "Currency", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, -40]},
      {"type": "TweenComponent", "id": "show scale", "property": "LocalScale",
       "from": [0, 0, 0], "useFrom": true, "to": [1, 1, 1], "duration": 0.5, "ease": "OutBack",
       "delay": 0.25, "loops": 1, "loopType": "Restart", "autoPlay": false, "target": null},
      {"type": "TweenComponent", "id": "show move", "property": "AnchoredPosition",
       "to": [0, 60], "duration": 1, "ease": "Linear", "unscaled": true},
      {"type": "TweenComponent", "id": "update tint", "property": "ImageColor",
       "to": [1, 0.5, 0], "duration": 1, "ease": "Linear", "loops": -1, "loopType": "Yoyo",
       "target": {"ref": "Icon"}},
      {"type": "TweenComponent", "id": "update fade", "property": "LabelAlpha",
       "to": [0.25], "duration": 1, "ease": "Linear", "autoPlay": true, "target": {"ref": "Icon"}}
    ], "children": [
      {"name": "Icon", "components": [
        {"type": "Image", "color": [0, 0, 1, 1]},
        {"type": "TextLabel", "text": "250", "color": [1, 1, 1, 1]}
      ]}
    ]}
  })"));
  ASSERT_NE(prefab, nullptr);
  std::vector<TweenComponent*> loaded;
  // Components come back in the order of the file, so the indices below stand for: 0 the scale, 1
  // the move, 2 the tint, 3 the fade.
  prefab->root()->GetComponents(loaded);
  ASSERT_EQ(loaded.size(), 4u);
  EXPECT_EQ(loaded[0]->Id(), "show scale");
  EXPECT_EQ(loaded[0]->ease, Ease::OutBack);
  // The data gives three numbers; for a scale the missing fourth is filled with 0, whereas the
  // colour below gets an alpha of 1.
  EXPECT_EQ(loaded[0]->to, (Vector4{1, 1, 1, 0}));
  EXPECT_EQ(loaded[2]->to, (Vector4{1, 0.5f, 0, 1})) << "three numbers make an opaque colour";
  EXPECT_EQ(loaded[2]->loops, -1);
  EXPECT_EQ(loaded[2]->loopType, engine::LoopType::Yoyo);
  EXPECT_EQ(loaded[3]->to.x, 0.25f);

  GameObject* copy = world_->Instantiate(*prefab->root());
  std::vector<TweenComponent*> tweens;
  copy->GetComponents(tweens);
  ASSERT_EQ(tweens.size(), 4u);
  // Looked up under the copy and not under the template, so the target check below can tell the
  // two icons apart.
  GameObject& icon = copy->transform().Find("Icon")->gameObject();
  auto* rect = copy->GetComponent<RectTransform>();
  auto* image = icon.GetComponent<Image>();
  auto* label = icon.GetComponent<TextLabel>();
  EXPECT_EQ(tweens[2]->target.get(), &icon) << "the reference points into the copy";
  EXPECT_TRUE(tweens[3]->IsPlaying()) << "autoPlay";
  EXPECT_FALSE(tweens[0]->IsPlaying());

  // Starts the three tweens without autoPlay. The fade has been playing since the copy was made,
  // but no frame has run in between, so the four share the same starting moment.
  for (TweenComponent* tween : tweens) {
    if (tween->Id().find("show") != std::string::npos || tween->Id() == "update tint") {
      tween->Restart();
    }
  }
  EXPECT_EQ(copy->transform().localScale(), Vector3::zero());
  world_->time.timeScale = 0.5f;  // the unscaled move keeps its pace
  // Half a second at half speed is 0.25 for the scaled tweens and the full 0.5 for the unscaled
  // move.
  Seconds(0.5f);
  EXPECT_NEAR(rect->anchoredPosition().y, 10, 1e-3f) << "halfway from -40 to 60";
  // The icon starts at (0, 0, 1) and goes to (1, 0.5, 0); a quarter of that is 0.25 red, 0.125
  // green and 0.75 blue.
  EXPECT_PRED_FORMAT3(VecNear, (Vector3{image->color.r, image->color.g, image->color.b}),
                      (Vector3{0.25f, 0.125f, 0.75f}), 1e-4f)
      << "a quarter of the way to the tint, at half speed";
  // From 1 towards 0.25, a quarter of the way: 1 - 0.75 / 4 = 0.8125.
  EXPECT_NEAR(label->color.a, 0.8125f, 1e-4f);
  EXPECT_EQ(label->color.r, 1);
  world_->time.timeScale = 1;
  // With the first 0.25 this makes 2.25 scaled seconds, past the 0.75 that the scale needs with
  // its delay and past the 1 of the fade. The tint has loops set to -1 and goes on.
  Seconds(2);
  EXPECT_NEAR(copy->transform().localScale().x, 1, 1e-5f);
  EXPECT_TRUE(tweens[0]->IsComplete());
  EXPECT_NEAR(label->color.a, 0.25f, 1e-5f);
  EXPECT_TRUE(tweens[2]->IsPlaying()) << "loops for ever";

  // A copy of the copy, after its "update" got a new end in code.
  tweens[1]->to = {0, 90, 0, 0};
  tweens[1]->Recreate();
  // Copied from the live object, not from the template, so the end changed in code has to come
  // along with the settings that were loaded.
  GameObject* second = world_->Instantiate(*copy);
  std::vector<TweenComponent*> copied;
  second->GetComponents(copied);
  ASSERT_EQ(copied.size(), 4u);
  EXPECT_EQ(copied[1]->to, (Vector4{0, 90, 0, 0}));
  EXPECT_EQ(copied[0]->from, Vector4{});
  EXPECT_TRUE(copied[0]->useFrom);
  EXPECT_TRUE(copied[1]->unscaled);
}

TEST_F(TweenComponentTest, BadTweenDataIsReportedWithItsPath) {
  LogCapture log;
  // Two fields are wrong on purpose, an unknown property name and a string where numbers are
  // expected, next to a correct duration.
  auto* prefab = static_cast<engine::Prefab*>(AddAsset("prefabs/bad.prefab.json", R"({
    "type": "Prefab",
    "root": {"name": "Bad", "components": [
      {"type": "TweenComponent", "property": "Wobble", "to": "#FF0000FF", "duration": 2}
    ]}
  })"));
  // Errors in single fields do not make the prefab fail to load.
  ASSERT_NE(prefab, nullptr);
  std::vector<std::string> paths;
  // The paths are taken in the order of reporting, which the comparison below depends on.
  for (const engine::AssetError& error : assets_.errors()) paths.push_back(error.jsonPath);
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/root/components/0/property", "/root/components/0/to"}));
  auto* tween = prefab->root()->GetComponent<TweenComponent>();
  ASSERT_NE(tween, nullptr);
  // A rejected field keeps the component's default, and the good duration after it is still read.
  EXPECT_EQ(tween->property, TweenProperty::LocalScale) << "the bad values are left out";
  EXPECT_EQ(tween->to, (Vector4{1, 1, 1, 1}));
  EXPECT_EQ(tween->duration, 2.0f);
}

}  // namespace
