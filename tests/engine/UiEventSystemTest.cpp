/*
 * Drives the UI event system with scripted pointer input and checks which control, if any, gets
 * the click. The fixture builds an overlay canvas with small buttons and adds a fake input source
 * that holds one pointer event for the next frame, so a test queues an event, steps the world and
 * then reads the list of clicked names. Many rules are tables of cases whose function pointers
 * build or change the scene. Scenes are stepped once before the first tap so that the layout has
 * placed their rectangles. Other tests cover clicks by path, screen points, button colours and the
 * list of raycast targets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "support/EngineFixture.h"

using engine::Button;
using engine::Canvas;
using engine::Color;
using engine::EventSystem;
using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Plays exactly the pointer events asked for on the next frame.
class PointerPlayer : public engine::InputSource {
 public:
  // The flags are down, up and heldAfter: a press reports the down edge and stays held until a
  // later event ends it.
  void Press(Vector2 at) { Queue(at, true, false, true); }
  void Release(Vector2 at) { Queue(at, false, true, false); }
  // Both edges arrive in one frame and nothing is held afterwards, so the event system has to
  // handle the press and the release in the same update.
  void Tap(Vector2 at) { Queue(at, true, true, false); }
  // Up and down again within one frame: still held at its end.
  void ReleaseAndPressAgain(Vector2 at) { Queue(at, true, true, true); }
  // A move carries over held_, so after a press it acts as a drag and otherwise as a hover. Poll
  // updates held_, so a press that is queued but not yet polled is not seen here; it would be
  // replaced.
  void MoveTo(Vector2 at) { next_ = Next{at, false, false, held_}; }

  // Delivers the queued event and clears it, so a down or up edge is reported for one frame. With
  // nothing queued the frame is left as it came.
  void Poll(const engine::World&, engine::InputFrame& frame) override {
    if (!next_) return;
    frame.pointerPosition = next_->at;
    frame.pointerMoved = true;
    frame.pointerDown = next_->down;
    frame.pointerUp = next_->up;
    // Also remembered in held_, so that a following MoveTo reports the same button state.
    frame.pointerHeld = held_ = next_->heldAfter;
    next_.reset();
  }

 private:
  struct Next {
    Vector2 at;
    // down and up are edges within the frame and may both be true; heldAfter is the state at its
    // end and tells a tap from a release followed by a new press.
    bool down, up, heldAfter;
  };
  // There is a single slot: a second call before the next Poll replaces the first event, so step
  // the world after each one.
  void Queue(Vector2 at, bool down, bool up, bool heldAfter) {
    next_ = Next{at, down, up, heldAfter};
  }

  std::optional<Next> next_;
  bool held_ = false;
};

// The default screen is 1080 x 1920; an unscaled overlay canvas puts its centre at the
// screen's centre, so offsets below are pixels from there.
constexpr Vector2 CENTRE{540, 960};
// With the default button size of 200 x 100, a button here covers screen x 240 to 440 and one at
// AT_B 640 to 840, so the two do not touch.
constexpr Vector2 AT_A{-200, 0};
constexpr Vector2 AT_B{200, 0};
constexpr Vector2 EMPTY{0, 600};  // on the canvas, over nothing

// The members are public because the case tables use lambdas without captures, which get the
// fixture as an argument and call its helpers from outside the class.
class UiEventSystemTest : public testsupport::EngineFixture {
 public:
  // The test keeps its own pointer to the player after handing it to the input as a source,
  // because events are queued through that pointer.
  UiEventSystemTest() : pointer_(std::make_shared<PointerPlayer>()) {
    world_->input.AddSource(pointer_);
    ui = MakeCanvas("UI", 0);
  }

  Canvas* MakeCanvas(const std::string& name, int sortingOrder, Transform* parent = nullptr) {
    GameObject* object = world_->CreateGameObject(name, parent);
    auto* canvas = object->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    // A canvas inside another one is not sized to the screen, so it gets the full size by hand.
    // Its centre then falls on the outer canvas's centre and offsets mean the same in both.
    if (parent) object->GetComponent<RectTransform>()->SetSizeDelta({1080, 1920});
    return canvas;
  }
  // Sets the offset and size and leaves anchors and pivot at their defaults. The tests depend on
  // those defaults making the offset count from the parent's centre.
  RectTransform* MakeRect(const std::string& name, Transform& parent, Vector2 offset,
                          Vector2 size) {
    GameObject* object = world_->CreateGameObject(name, &parent);
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetAnchoredPosition(offset);
    rect->SetSizeDelta(size);
    return rect;
  }
  // A button that writes its name into `clicked` when clicked.
  Button* MakeButton(const std::string& name, Transform& parent, Vector2 offset,
                     Vector2 size = {200, 100}) {
    auto* button = MakeRect(name, parent, offset, size)->gameObject().AddComponent<Button>();
    // The name is captured by copy because the listener runs long after this call, when the
    // referenced string may be gone.
    button->clicked.AddListener([this, name] { clicked.push_back(name); });
    return button;
  }
  Image* MakeImage(const std::string& name, Transform& parent, Vector2 offset, Vector2 size) {
    return MakeRect(name, parent, offset, size)->gameObject().AddComponent<Image>();
  }
  // An image as large as the screen on a canvas of its own. It has no control above it, so a press
  // that lands on it clicks nothing.
  Image* MakeFade(int sortingOrder) {
    Canvas* canvas = MakeCanvas("Fade", sortingOrder);
    return MakeImage("Curtain", canvas->transform(), {}, {1080, 1920});
  }

  // One frame each; the layout has run once before, as it has in play.
  void Tap(Vector2 offset) {
    pointer_->Tap(CENTRE + offset);
    Step();
  }
  void Press(Vector2 offset) {
    pointer_->Press(CENTRE + offset);
    Step();
  }
  void Release(Vector2 offset) {
    pointer_->Release(CENTRE + offset);
    Step();
  }
  void MoveTo(Vector2 offset) {
    pointer_->MoveTo(CENTRE + offset);
    Step();
  }

  engine::World& world() { return *world_; }
  // Of brings the system into being when the world has none yet, so a test about its absence has
  // to ask GetSystem instead.
  EventSystem& events() { return EventSystem::Of(*world_); }
  // The name of the control a press here would go to, found without sending input. An empty result
  // means no control, even if an image was hit.
  std::string NameAt(Vector2 offset) {
    engine::UiControl* control = events().ControlAt(CENTRE + offset);
    return control ? control->gameObject().name() : "";
  }

  Canvas* ui = nullptr;
  std::vector<std::string> clicked;
  std::shared_ptr<PointerPlayer> pointer_;
};

// The fixture's canvas alone must not create the system; the button does. GetSystem just looks,
// while events() would create it and spoil the first check.
TEST_F(UiEventSystemTest, TheFirstControlToWakeBringsTheEventSystem) {
  EXPECT_EQ(world_->GetSystem<EventSystem>(), nullptr);
  MakeButton("A", ui->transform(), AT_A);
  EXPECT_NE(world_->GetSystem<EventSystem>(), nullptr);
}

enum class Act { Press, Release, Tap, ReleaseAndPressAgain, Move };
struct PointerStep {
  Act act;
  // An offset from the screen's centre, like the AT_ constants; the test adds CENTRE.
  Vector2 at;
};
struct PointerCase {
  const char* name;
  std::vector<PointerStep> steps;
  // Names in the order of the clicks, empty when the steps must not click anything.
  std::vector<std::string> clicked;
};
// GoogleTest finds PrintTo through argument-dependent lookup, so it must stay in the type's
// namespace. Failures then show the case name instead of raw bytes.
void PrintTo(const PointerCase& c, std::ostream* os) {
  *os << c.name;
}

class UiEventSystemPointerTest : public UiEventSystemTest,
                                 public testing::WithParamInterface<PointerCase> {};

// Replays the steps of a case and compares the whole list at the end, so a surplus click or a
// wrong order fails as well as a lost one.
TEST_P(UiEventSystemPointerTest, DownAndUpOnTheSameControlClickIt) {
  MakeButton("A", ui->transform(), AT_A);
  MakeButton("B", ui->transform(), AT_B);
  Step();
  for (const PointerStep& step : GetParam().steps) {
    const Vector2 at = CENTRE + step.at;
    switch (step.act) {
      case Act::Press:
        pointer_->Press(at);
        break;
      case Act::Release:
        pointer_->Release(at);
        break;
      case Act::Tap:
        pointer_->Tap(at);
        break;
      case Act::ReleaseAndPressAgain:
        pointer_->ReleaseAndPressAgain(at);
        break;
      case Act::Move:
        pointer_->MoveTo(at);
        break;
    }
    // One frame for each step: the player holds a single event, and without this the next step
    // would overwrite it.
    Step();
  }
  EXPECT_EQ(clicked, GetParam().clicked);
}

// The buttons reach 100 to each side and 50 up and down, so offsets of 90 and 40 are still inside
// and 101 is one unit outside. Leaving the button while held does not cancel the press; what
// counts is where the release lands. In the two cases that release and press in one frame, the
// release is matched with the old press first: on A it completes a click and starts a second one,
// while over B it clicks nothing and starts a press on B.
INSTANTIATE_TEST_SUITE_P(
    UiEventSystemPointer, UiEventSystemPointerTest,
    testing::Values(
        PointerCase{"TapInOneFrame", {{Act::Tap, AT_A}}, {"A"}},
        PointerCase{"PressThenRelease", {{Act::Press, AT_A}, {Act::Release, AT_A}}, {"A"}},
        PointerCase{
            "ReleaseElsewhereInside",
            {{Act::Press, AT_A + Vector2{-90, 40}}, {Act::Release, AT_A + Vector2{90, -40}}},
            {"A"}},
        PointerCase{"PressOnOneReleaseOnAnother", {{Act::Press, AT_A}, {Act::Release, AT_B}}, {}},
        PointerCase{"ReleaseOutside", {{Act::Press, AT_A}, {Act::Release, EMPTY}}, {}},
        PointerCase{"ReleaseJustPastTheEdge",
                    {{Act::Press, AT_A}, {Act::Release, AT_A + Vector2{101, 0}}},
                    {}},
        PointerCase{"PressOutsideReleaseOver", {{Act::Press, EMPTY}, {Act::Release, AT_A}}, {}},
        PointerCase{"DragOffAndBack",
                    {{Act::Press, AT_A}, {Act::Move, EMPTY}, {Act::Release, AT_A}},
                    {"A"}},
        PointerCase{"HeldOnly", {{Act::Press, AT_A}, {Act::Move, AT_A}}, {}},
        PointerCase{"ReleaseAndPressAgainInOneFrame",
                    {{Act::Press, AT_A}, {Act::ReleaseAndPressAgain, AT_A}, {Act::Release, AT_A}},
                    {"A", "A"}},
        PointerCase{"PressAgainElsewhereInOneFrame",
                    {{Act::Press, AT_A}, {Act::ReleaseAndPressAgain, AT_B}, {Act::Release, AT_B}},
                    {"B"}}),
    [](const testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.name); });

// A button inside a nested canvas, and the ways it stops being clickable.
struct UnclickableCase {
  const char* name;
  // A plain function pointer, to which a lambda without captures converts, so a case gets what it
  // needs through the arguments.
  void (*setUp)(UiEventSystemTest& test, Button& button);
};
void PrintTo(const UnclickableCase& c, std::ostream* os) {
  *os << c.name;
}

class UiEventSystemUnclickableTest : public UiEventSystemTest,
                                     public testing::WithParamInterface<UnclickableCase> {};

// Tries the pointer and the scripted click on the same button, so that both ways keep to the same
// conditions.
TEST_P(UiEventSystemUnclickableTest, NeitherAPressNorAScriptedClickReachesIt) {
  Canvas* panel = MakeCanvas("Panel", 0, &ui->transform());
  Button* button = MakeButton("A", panel->transform(), AT_A);
  Step();
  // Proves that the button can be clicked before the change; otherwise the checks below could pass
  // because of a badly built scene.
  ASSERT_TRUE(EventSystem::IsClickable(*world_, button->gameObject()));
  GetParam().setUp(*this, *button);
  Step();

  Tap(AT_A);
  EXPECT_THAT(clicked, IsEmpty());
  EXPECT_FALSE(EventSystem::IsClickable(*world_, button->gameObject()));
  // The list is looked at again after this, so a call that returned false but still ran the
  // listener would be caught.
  EXPECT_FALSE(EventSystem::Click(*world_, "UI/Panel/A"));
  EXPECT_THAT(clicked, IsEmpty());
}

// The change is made on the button itself, on the panel around it or on the outermost canvas. The
// last one shows that a nested canvas does not stay clickable when a canvas further up is
// disabled.
INSTANTIATE_TEST_SUITE_P(
    UiEventSystemUnclickable, UiEventSystemUnclickableTest,
    testing::Values(
        UnclickableCase{"NotInteractable",
                        [](UiEventSystemTest&, Button& b) { b.interactable = false; }},
        UnclickableCase{"ButtonDisabled",
                        [](UiEventSystemTest&, Button& b) { b.SetEnabled(false); }},
        UnclickableCase{"Inactive",
                        [](UiEventSystemTest&, Button& b) { b.gameObject().SetActive(false); }},
        UnclickableCase{"PanelInactive",
                        [](UiEventSystemTest&, Button& b) {
                          // The button's parent is the panel, so the button is still active by its
                          // own setting and unreachable through its ancestor.
                          b.transform().parent()->gameObject().SetActive(false);
                        }},
        UnclickableCase{"ItsCanvasDisabled",
                        [](UiEventSystemTest&, Button& b) {
                          // Disables the Canvas component while its object stays active, unlike
                          // the case before.
                          b.transform().parent()->gameObject().GetComponent<Canvas>()->SetEnabled(
                              false);
                        }},
        UnclickableCase{"AnOuterCanvasDisabled",
                        [](UiEventSystemTest& t, Button&) { t.ui->SetEnabled(false); }}),
    [](const testing::TestParamInfo<UnclickableCase>& info) {
      return std::string(info.param.name);
    });

// Inside A the icon covers the middle 40 x 40, the label lies 15 to 45 below the centre and the
// toggle 50 to 90 to the right of it. None of them overlap, so each tap tests one child.
TEST_F(UiEventSystemTest, WhatIsInsideAControlPassesThePressToIt) {
  Button* a = MakeButton("A", ui->transform(), AT_A);
  Image* icon = MakeImage("Icon", a->transform(), {}, {40, 40});
  MakeRect("Label", a->transform(), {0, -30}, {180, 30})
      ->gameObject()
      .AddComponent<engine::TextLabel>();
  auto* toggle = MakeRect("Toggle", a->transform(), {70, 0}, {40, 40})
                     ->gameObject()
                     .AddComponent<engine::Toggle>();
  Step();

  // HitTest returns the raycast target itself, here the icon. ControlAt climbs from there to the
  // nearest control, which is why the next line gives the button.
  EXPECT_EQ(events().HitTest(CENTRE + AT_A), &icon->gameObject());
  EXPECT_EQ(NameAt(AT_A), "A");
  Tap(AT_A);
  Tap(AT_A + Vector2{0, -30});  // the label is no target: the button's own rectangle is
  EXPECT_THAT(clicked, ElementsAre("A", "A"));

  Tap(AT_A + Vector2{70, 0});
  EXPECT_THAT(clicked, ElementsAre("A", "A")) << "the nearest control takes it";
  // The toggle starts switched on, so a single tap that reached it leaves it off.
  EXPECT_FALSE(toggle->isOn());
}

struct BlockCase {
  const char* name;
  int sortingOrder;
  // Applied to the curtain before the first frame, so the layout and the hit test start from the
  // changed state.
  void (*tweak)(Image& curtain);
  // True when the curtain must keep the tap from the button.
  bool blocks;
};
void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << c.name;
}

class UiEventSystemBlockTest : public UiEventSystemTest,
                               public testing::WithParamInterface<BlockCase> {};

// The curtain lies on a second canvas over the same spot as the button, so the canvas order and
// the curtain's own state decide who is hit.
TEST_P(UiEventSystemBlockTest, AnImageOverTheButtonSwallowsThePress) {
  const BlockCase c = GetParam();
  MakeButton("A", ui->transform(), AT_A);
  Image* curtain = MakeFade(c.sortingOrder);
  c.tweak(*curtain);
  Step();
  Tap(AT_A);
  // One comparison serves both outcomes: with blocks true the list must be empty, with blocks
  // false the button must have been clicked.
  EXPECT_EQ(clicked.empty(), c.blocks);
  EXPECT_TRUE(events().IsPointerOverUi()) << "over the curtain or over the button";
}

// The button's canvas has order 0. A curtain at 10 is above it and one at -1 below; at an equal 0
// the canvas created later is on top. The remaining cases keep order 10 and take the curtain out
// of the hit test instead, so the tap falls through.
INSTANTIATE_TEST_SUITE_P(
    UiEventSystemBlock, UiEventSystemBlockTest,
    testing::Values(
        BlockCase{"HigherSortingOrder", 10, [](Image&) {}, true},
        BlockCase{"SameOrderLaterInTheHierarchy", 0, [](Image&) {}, true},
        BlockCase{"LowerSortingOrder", -1, [](Image&) {}, false},
        BlockCase{"NotARaycastTarget", 10, [](Image& i) { i.raycastTarget = false; }, false},
        BlockCase{"ImageDisabled", 10, [](Image& i) { i.SetEnabled(false); }, false},
        BlockCase{"CanvasDisabled", 10,
                  [](Image& i) {
                    // The image's parent is the object of the Fade canvas.
                    i.transform().parent()->gameObject().GetComponent<Canvas>()->SetEnabled(false);
                  },
                  false},
        BlockCase{"Inactive", 10, [](Image& i) { i.gameObject().SetActive(false); }, false}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// Two buttons on the same spot; which one is drawn on top takes the press.
struct TopmostCase {
  const char* name;
  void (*build)(UiEventSystemTest& test);
  const char* winner;
};
void PrintTo(const TopmostCase& c, std::ostream* os) {
  *os << c.name;
}

class UiEventSystemTopmostTest : public UiEventSystemTest,
                                 public testing::WithParamInterface<TopmostCase> {};

// The buttons share the centre of the screen. The winner is checked by a direct query and then by
// a real tap, so the two paths cannot drift apart.
TEST_P(UiEventSystemTopmostTest, TheControlDrawnLastTakesThePress) {
  GetParam().build(*this);
  Step();
  EXPECT_EQ(NameAt({}), GetParam().winner);
  Tap({});
  EXPECT_THAT(clicked, ElementsAre(GetParam().winner));
}

// Sorting order is compared first; for equal orders the hierarchy decides, walked depth first with
// a parent before its children and later siblings on top.
INSTANTIATE_TEST_SUITE_P(
    UiEventSystemTopmost, UiEventSystemTopmostTest,
    testing::Values(TopmostCase{"LaterSibling",
                                [](UiEventSystemTest& t) {
                                  t.MakeButton("A", t.ui->transform(), {});
                                  t.MakeButton("B", t.ui->transform(), {});
                                },
                                "B"},
                    TopmostCase{"SiblingIndexMovedUp",
                                [](UiEventSystemTest& t) {
                                  Button* a = t.MakeButton("A", t.ui->transform(), {});
                                  t.MakeButton("B", t.ui->transform(), {});
                                  // Moves A from index 0 to 1, behind B in the list of siblings
                                  // and so in front of it on the screen.
                                  a->transform().SetSiblingIndex(1);
                                },
                                "A"},
                    TopmostCase{"HigherSortingOrderBeatsHierarchyOrder",
                                [](UiEventSystemTest& t) {
                                  // The Back canvas is created later and would win by hierarchy,
                                  // so this case fails if the order of 5 is ignored.
                                  t.ui->sortingOrder = 5;
                                  t.MakeButton("A", t.ui->transform(), {});
                                  Canvas* back = t.MakeCanvas("Back", 0);
                                  t.MakeButton("B", back->transform(), {});
                                },
                                "A"},
                    TopmostCase{"NestedCanvasSortsByItsOwnOrder",
                                [](UiEventSystemTest& t) {
                                  // B comes later in the hierarchy but is sorted by the outer
                                  // canvas's 0, and A by the nested canvas's 3.
                                  Canvas* raised = t.MakeCanvas("Raised", 3, &t.ui->transform());
                                  t.MakeButton("A", raised->transform(), {});
                                  t.MakeButton("B", t.ui->transform(), {});
                                },
                                "A"},
                    // The hit test remembers what it found above each target for the next
                    // ones: a canvas met below a remembered ancestor still counts.
                    TopmostCase{"NestedCanvasMetAfterItsParentWasSeen",
                                [](UiEventSystemTest& t) {
                                  // The nested canvas stands between two plain buttons, so the
                                  // outer canvas is already known when A is looked at, and A's own
                                  // canvas must still be found.
                                  t.MakeButton("B", t.ui->transform(), {});
                                  Canvas* raised = t.MakeCanvas("Raised", 3, &t.ui->transform());
                                  t.MakeButton("A", raised->transform(), {});
                                  t.MakeButton("C", t.ui->transform(), {});
                                },
                                "A"},
                    TopmostCase{"HiddenNestedCanvasHidesOnlyItsOwn",
                                [](UiEventSystemTest& t) {
                                  // With order 3 this canvas would beat the others if it were
                                  // visible. Its buttons are created around those of Raised, so a
                                  // hidden state remembered for one target must not leak to C, nor
                                  // a visible one to D.
                                  Canvas* hidden = t.MakeCanvas("Hidden", 3, &t.ui->transform());
                                  t.MakeButton("A", t.ui->transform(), {});
                                  t.MakeButton("B", hidden->transform(), {});
                                  Canvas* raised = t.MakeCanvas("Raised", 2, &t.ui->transform());
                                  t.MakeButton("C", raised->transform(), {});
                                  t.MakeButton("D", hidden->transform(), {});
                                  hidden->SetEnabled(false);
                                },
                                "C"},
                    TopmostCase{"LaterSiblingCoversTheEarlierOnesChildren",
                                [](UiEventSystemTest& t) {
                                  // The icon is deeper in the tree than B, but B is a later
                                  // sibling of its parent and is therefore drawn over both.
                                  Button* a = t.MakeButton("A", t.ui->transform(), {});
                                  t.MakeImage("Icon", a->transform(), {}, {50, 50});
                                  t.MakeButton("B", t.ui->transform(), {});
                                },
                                "B"},
                    TopmostCase{
                        "ALaterButtonsChildImage",
                        [](UiEventSystemTest& t) {
                          // B itself is a 10 x 10 square far from the centre. Its icon is moved
                          // back by the same 300 units onto A, so a child is hit outside its
                          // parent's rectangle and the press still goes to the parent.
                          t.MakeButton("A", t.ui->transform(), {}, {400, 400});
                          Button* b = t.MakeButton("B", t.ui->transform(), {300, 300}, {10, 10});
                          t.MakeImage("Icon", b->transform(), {-300, -300}, {50, 50});
                        },
                        "B"}),
    [](const testing::TestParamInfo<TopmostCase>& info) { return std::string(info.param.name); });

// Goes through press, change, frame and release for each entry. The fixture is reused, so each
// round has to remove what it built; clicked is not cleared because it must stay empty throughout.
TEST_F(UiEventSystemTest, ChangesBetweenPressAndReleaseCancelTheClick) {
  struct Change {
    const char* name;
    void (*apply)(UiEventSystemTest& test, Button& button);
  };
  const Change changes[] = {
      {"made not interactable", [](UiEventSystemTest&, Button& b) { b.interactable = false; }},
      {"deactivated", [](UiEventSystemTest&, Button& b) { b.gameObject().SetActive(false); }},
      {"destroyed", [](UiEventSystemTest& t, Button& b) { t.world().Destroy(&b.gameObject()); }},
      {"canvas hidden", [](UiEventSystemTest& t, Button&) { t.ui->SetEnabled(false); }},
      {"covered", [](UiEventSystemTest& t, Button&) { t.MakeFade(1); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Button* a = MakeButton("A", ui->transform(), AT_A);
    // Tells whether the object still exists. The destroyed entry leaves a dangling, so the
    // clean-up must not go through that pointer.
    const engine::Ref<GameObject> object(&a->gameObject());
    Step();
    Press(AT_A);
    // Without a registered press the empty click list below would prove nothing.
    ASSERT_EQ(events().pressedControl(), a);
    change.apply(*this, *a);
    // A frame without a pointer event, in which the press is still held while the change takes
    // hold.
    Step();
    Release(AT_A);
    EXPECT_THAT(clicked, IsEmpty());
    // The press must be forgotten after the release even though no click came of it.
    EXPECT_EQ(events().pressedControl(), nullptr);
    // Clean up for the next change.
    ui->SetEnabled(true);
    if (object) world_->Destroy(object.get());
    if (GameObject* fade = world_->Find("Fade")) world_->Destroy(fade);
    // Lets the removal run through before the next round builds another A on the same spot.
    Step();
  }
}

// Moves the pointer without pressing: the answer follows hovering and depends on raycast targets,
// whether or not they belong to a control.
TEST_F(UiEventSystemTest, IsPointerOverUiFollowsThePointerBetweenPresses) {
  MakeButton("A", ui->transform(), AT_A);
  MakeImage("Banner", ui->transform(), AT_B, {200, 100});
  Step();
  MoveTo(AT_A);
  EXPECT_TRUE(events().IsPointerOverUi());
  MoveTo(EMPTY);
  EXPECT_FALSE(events().IsPointerOverUi()) << "a canvas without an image takes nothing";
  MoveTo(AT_B);
  EXPECT_TRUE(events().IsPointerOverUi());
  // No pointer event follows, so the answer must change because the canvas went away under a
  // resting pointer.
  ui->SetEnabled(false);
  Step();
  EXPECT_FALSE(events().IsPointerOverUi());
  Press(AT_B);
  EXPECT_FALSE(events().IsPointerOverUi());
}

// Clicks controls by their path in the hierarchy and checks that the return value tells whether a
// control took the click.
TEST_F(UiEventSystemTest, ScriptedClickByPath) {
  Transform& finish = MakeRect("Finish Screen", ui->transform(), {}, {1080, 1920})->transform();
  Button* next = MakeButton("Continue Button", finish, AT_A);
  // A bare rectangle without a control, so a click on its path has to climb to the button above
  // it.
  MakeRect("Label", next->transform(), {}, {100, 40});
  MakeImage("Stars", finish, AT_B, {200, 100});
  auto* toggle =
      MakeRect("Sound", finish, {0, -300}, {80, 80})->gameObject().AddComponent<engine::Toggle>();
  MakeFade(10);  // scripted clicks do not go through the hit test
  Step();

  EXPECT_TRUE(EventSystem::Click(*world_, "UI/Finish Screen/Continue Button"));
  EXPECT_TRUE(EventSystem::Click(*world_, "UI/Finish Screen/Continue Button/Label"))
      << "as a press on the label would";
  EXPECT_THAT(clicked, ElementsAre("Continue Button", "Continue Button"));
  EXPECT_TRUE(EventSystem::Click(*world_, "UI/Finish Screen/Sound"));
  EXPECT_FALSE(toggle->isOn());

  // The image has no control on itself or on any object above it, so climbing ends without a
  // click.
  EXPECT_FALSE(EventSystem::Click(*world_, "UI/Finish Screen/Stars")) << "no control";
  EXPECT_FALSE(EventSystem::Click(*world_, "UI/Finish Screen/Missing"));
  EXPECT_FALSE(EventSystem::Click(*world_, ""));
  // The failed calls added nothing to the two clicks counted before.
  EXPECT_EQ(clicked.size(), 2u);
}

// The screen is half of 1080 x 1920 in both directions, so one canvas unit is half a pixel and
// units can be told from pixels.
TEST_F(UiEventSystemTest, ABotAimsWithScreenPointOfOnAScaledCanvas) {
  world_->screen.width = 540;
  world_->screen.height = 960;
  ui->gameObject().AddComponent<engine::CanvasScaler>();  // half the reference resolution
  Button* a = MakeButton("A", ui->transform(), AT_A);
  Step();

  const std::optional<Vector2> point = EventSystem::ScreenPointOf(a->gameObject());
  ASSERT_TRUE(point.has_value());
  // The centre of the screen is at x 270 and A's offset of -200 units is -100 pixels, which gives
  // 170.
  EXPECT_NEAR(point->x, 270 - 100, 1e-3f);
  EXPECT_NEAR(point->y, 480, 1e-3f);
  pointer_->Tap(*point + Vector2{45, 20});  // 200 x 100 canvas units are 100 x 50 pixels
  Step();
  // Half the button is 50 pixels wide, so 45 to the side was inside and 55 is outside. In canvas
  // units both would have been inside.
  pointer_->Tap(*point + Vector2{55, 0});
  Step();
  EXPECT_THAT(clicked, ElementsAre("A"));

  // An object without a rectangle has no point to aim at.
  EXPECT_FALSE(EventSystem::ScreenPointOf(*world_->CreateGameObject("Plain")).has_value());
  Canvas* inScene = MakeCanvas("Sign", 0);
  inScene->renderMode = engine::CanvasRenderMode::WorldSpace;
  Button* sign = MakeButton("Sign Button", inScene->transform(), {});
  EXPECT_FALSE(EventSystem::ScreenPointOf(sign->gameObject()).has_value())
      << "world-space UI would need the camera";
}

TEST_F(UiEventSystemTest, WorldSpaceCanvasesTakeNoPresses) {
  Canvas* sign = MakeCanvas("Sign", 0);
  sign->renderMode = engine::CanvasRenderMode::WorldSpace;
  // Puts the sign where its world coordinates equal the tapped pixel, so treating a world-space
  // canvas like an overlay would produce a click here.
  sign->transform().SetPosition({CENTRE.x, CENTRE.y, 0});
  MakeButton("A", sign->transform(), {});
  Step();
  Tap({});
  EXPECT_THAT(clicked, IsEmpty());
  EXPECT_FALSE(events().IsPointerOverUi());
}

// Follows the tint through normal, pressed and disabled. The graphic is an Image on the button's
// own object.
TEST_F(UiEventSystemTest, TheTargetGraphicShowsTheButtonsState) {
  Button* a = MakeButton("A", ui->transform(), AT_A);
  Image* face = a->gameObject().AddComponent<Image>();
  a->targetGraphic = face;
  a->normalColor = Color::green();
  a->pressedColor = Color::blue();
  a->disabledColor = Color::gray();
  Step();
  EXPECT_EQ(face->color, Color::green());
  Press(AT_A);
  EXPECT_EQ(face->color, Color::blue());
  Release(EMPTY);
  EXPECT_EQ(face->color, Color::green()) << "a release anywhere ends the press";

  face->color = Color::red();  // code may recolour it while the state holds
  // The red survives a frame, so the colour is written when the state changes and not in every
  // update.
  Step();
  EXPECT_EQ(face->color, Color::red());
  a->interactable = false;
  Step();
  EXPECT_EQ(face->color, Color::gray());
  // The press lands on the button, but being disabled takes precedence over being pressed.
  Press(AT_A);
  EXPECT_EQ(face->color, Color::gray()) << "a locked button does not look pressed";
}

// Taps one control of each remaining kind. The button named Under shares its place with the field
// and would show up in clicked if the field let the press through.
TEST_F(UiEventSystemTest, EveryKindOfControlTakesPresses) {
  auto* toggle = MakeRect("Toggle", ui->transform(), AT_A, {100, 100})
                     ->gameObject()
                     .AddComponent<engine::Toggle>();
  auto* dropdown = MakeRect("Dropdown", ui->transform(), AT_B, {100, 100})
                       ->gameObject()
                       .AddComponent<engine::Dropdown>();
  // Two options are needed, since one tap is expected to move the value to index 1.
  dropdown->options = {{"One", {}}, {"Two", {}}};
  MakeButton("Under", ui->transform(), EMPTY);
  auto* field = MakeRect("Field", ui->transform(), EMPTY, {100, 100})
                    ->gameObject()
                    .AddComponent<engine::InputField>();
  Step();
  Tap(AT_A);
  Tap(AT_B);
  Tap(EMPTY);
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_THAT(clicked, IsEmpty()) << "the field over the button takes its press";
  EXPECT_EQ(NameAt(EMPTY), field->gameObject().name());
}

// The hit test looks only at the raycast targets, kept in a list as controls and images are
// enabled and disabled; every change below takes effect at once, within the frame.
struct TargetListCase {
  const char* name;
  void (*change)(engine::World& world, GameObject& group, Button& over);
  // The name expected at AT_A, both right after the change and one frame later; empty when
  // something without a control is on top.
  const char* hit;
  // The length of the target list, compared after the following frame and not right after the
  // change.
  std::size_t targetsNextFrame;
};
void PrintTo(const TargetListCase& c, std::ostream* os) {
  *os << c.name;
}

class UiEventSystemTargetListTest : public UiEventSystemTest,
                                    public testing::WithParamInterface<TargetListCase> {};

// Over covers Under on the same spot, with a group between Over and the canvas so that changes to
// a parent can be tried too.
TEST_P(UiEventSystemTargetListTest, TheHitTestFindsWhatIsThereNow) {
  MakeButton("Under", ui->transform(), AT_A);
  RectTransform* group = MakeRect("Group", ui->transform(), AT_A, {200, 100});
  Button* over = MakeButton("Over", group->transform(), {});
  Step();
  ASSERT_EQ(NameAt(AT_A), "Over");
  // The group is a bare rectangle and does not count, so the two buttons are the whole list.
  ASSERT_EQ(events().raycastTargetCount(), 2u);

  GetParam().change(*world_, group->gameObject(), *over);
  // No frame has run since the change, so a hit test that waited for the next update to refresh
  // its list would fail here.
  EXPECT_EQ(NameAt(AT_A), GetParam().hit);
  Step();
  EXPECT_EQ(NameAt(AT_A), GetParam().hit);
  EXPECT_EQ(events().raycastTargetCount(), GetParam().targetsNextFrame);
}

// A count of 1 means the target left the list. A count of 2 with Under on top means both are still
// listed and just the order or the place changed, as when the group becomes the first sibling. The
// three destroy cases remove the object, its parent and the component alone.
INSTANTIATE_TEST_SUITE_P(
    UiEventSystemTargetList, UiEventSystemTargetListTest,
    testing::Values(
        TargetListCase{"ControlDisabled",
                       [](engine::World&, GameObject&, Button& b) { b.SetEnabled(false); }, "Under",
                       1},
        TargetListCase{"ControlDisabledAndEnabledAgain",
                       [](engine::World&, GameObject&, Button& b) {
                         // Off and on within a frame must leave one entry: a lost one would
                         // uncover Under, a doubled one would make the count 3.
                         b.SetEnabled(false);
                         b.SetEnabled(true);
                       },
                       "Over", 2},
        TargetListCase{"DeactivatedByItsParent",
                       [](engine::World&, GameObject& g, Button&) { g.SetActive(false); }, "Under",
                       1},
        TargetListCase{"ParentSwitchedOffAndOnAgain",
                       [](engine::World&, GameObject& g, Button&) {
                         // The same through the parent, where the button's own enabled flag does
                         // not change.
                         g.SetActive(false);
                         g.SetActive(true);
                       },
                       "Over", 2},
        TargetListCase{"DestroyedMidFrame",
                       [](engine::World& w, GameObject&, Button& b) { w.Destroy(&b.gameObject()); },
                       "Under", 1},
        TargetListCase{"ParentDestroyedMidFrame",
                       [](engine::World& w, GameObject& g, Button&) { w.Destroy(&g); }, "Under", 1},
        TargetListCase{"ControlDestroyedMidFrame",
                       [](engine::World& w, GameObject&, Button& b) { w.Destroy(&b); }, "Under", 1},
        TargetListCase{
            "MovedBehind",
            [](engine::World&, GameObject& g, Button&) { g.transform().SetSiblingIndex(0); },
            "Under", 2},
        // Each target keeps the inverse of its last placement: a move must not hit where it was.
        TargetListCase{"MovedAway",
                       [](engine::World&, GameObject& g, Button&) {
                         // Over is 100 high and moves up by 400, well clear of the tested point.
                         g.transform().SetLocalPosition(g.transform().localPosition() +
                                                        engine::Vector3{0, 400, 0});
                       },
                       "Under", 2},
        TargetListCase{"AnImageAddedOverIt",
                       [](engine::World& w, GameObject& g, Button&) {
                         // The cover is a later sibling of Over and takes the hit. Neither it nor
                         // the objects above it have a control, hence the empty name and a third
                         // target.
                         GameObject* cover = w.CreateGameObject("Cover", &g.transform());
                         cover->AddComponent<RectTransform>()->SetSizeDelta({200, 100});
                         cover->AddComponent<Image>();
                       },
                       "", 3}),
    [](const testing::TestParamInfo<TargetListCase>& info) {
      return std::string(info.param.name);
    });

// Images do not create the event system, so one that arrives later has to pick up the images
// already enabled and leave out the disabled one.
TEST_F(UiEventSystemTest, ImagesEnabledBeforeTheEventSystemAreTargets) {
  Image* banner = MakeImage("Banner", ui->transform(), AT_B, {200, 100});
  Image* hidden = MakeImage("Hidden", ui->transform(), AT_A, {200, 100});
  hidden->SetEnabled(false);
  Step();
  // Makes sure that the events() call below is what creates the system.
  ASSERT_EQ(world_->GetSystem<EventSystem>(), nullptr);
  EXPECT_EQ(events().HitTest(CENTRE + AT_B), &banner->gameObject());
  EXPECT_EQ(events().HitTest(CENTRE + AT_A), nullptr);
  EXPECT_EQ(events().raycastTargetCount(), 1u);
  // From here on the system must notice the change itself; there is no frame before the check.
  hidden->SetEnabled(true);
  EXPECT_EQ(events().HitTest(CENTRE + AT_A), &hidden->gameObject());
}

}  // namespace
