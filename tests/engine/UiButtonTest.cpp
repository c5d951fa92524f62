/*
 * Tests what happens on a button click, from the parts up to the whole: listener lists alone, then
 * methods called by their registered name, then buttons in instantiated prefabs. A click first
 * runs the persistent calls from the prefab's JSON, which find their method by name on a target
 * object, and then the listeners added in code. The receivers note each call in a journal shared
 * by all of them, so the tests can check order across objects. Types and methods have to be
 * registered before a menu is loaded, which the fixture's constructor sees to.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/JsonWriting.h"
#include "engine/assets/Prefab.h"
#include "engine/core/MethodRegistry.h"
#include "engine/platform/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiEvent.h"
#include "support/EngineFixture.h"

using engine::Button;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::MethodRegistry;
using engine::Prefab;
using engine::UiEvent;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// --- listener lists ---

TEST(UiButtonEventTest, ListenersRunInOrderUntilRemoved) {
  // AddListener returns an id, which is the only way to remove that listener later. Ids that are
  // no longer in the list, and 0, are ignored.
  UiEvent<int> event;
  std::vector<std::string> heard;
  event.AddListener([&](int v) { heard.push_back("a" + std::to_string(v)); });
  const int b = event.AddListener([&](int v) { heard.push_back("b" + std::to_string(v)); });
  event.AddListener([&](int v) { heard.push_back("c" + std::to_string(v)); });
  event.Invoke(1);
  event.RemoveListener(b);
  event.RemoveListener(b);  // twice is harmless
  event.RemoveListener(0);
  event.Invoke(2);
  EXPECT_THAT(heard, ElementsAre("a1", "b1", "c1", "a2", "c2"));
  EXPECT_EQ(event.listenerCount(), 2u);
  // Three calls from the first Invoke and two from the second make five entries, so an unchanged
  // size shows that the last Invoke reached nobody.
  event.RemoveAllListeners();
  event.Invoke(3);
  EXPECT_EQ(heard.size(), 5u);
}

TEST(UiButtonEventTest, AListenerRemovingItselfRunsOnceAndTheOthersStillRun) {
  UiEvent<> event;
  std::vector<std::string> heard;
  int once = 0;
  // The capture makes the std::function own heap state: destroying it mid-call would show.
  const std::string name = std::string(64, 'x');
  // The id is captured by reference because it is known only after AddListener returns. The name
  // is captured by value, so it lives inside the listener that is being removed.
  once = event.AddListener([&, name] {
    heard.push_back("once " + std::to_string(name.size()));
    event.RemoveListener(once);
  });
  event.AddListener([&] { heard.push_back("always"); });
  event.Invoke();
  event.Invoke();
  EXPECT_THAT(heard, ElementsAre("once 64", "always", "always"));
}

// Removal and addition during a run act at different times: a removed listener is skipped at once,
// an added one waits for the next Invoke.
TEST(UiButtonEventTest, ChangesDuringInvokeApplyFromTheNextListenerOrInvoke) {
  UiEvent<> event;
  std::vector<std::string> heard;
  int later = 0;
  event.AddListener([&] {
    heard.push_back("first");
    event.RemoveListener(later);  // not yet run: skipped from now on
    event.AddListener([&] { heard.push_back("added"); });
  });
  later = event.AddListener([&] { heard.push_back("later"); });
  event.Invoke();
  EXPECT_THAT(heard, ElementsAre("first")) << "an added listener waits for the next Invoke";
  heard.clear();
  // The first listener runs again here and adds another copy of "added". That one waits too, so
  // the entry appears once in this run and not twice.
  event.Invoke();
  EXPECT_THAT(heard, ElementsAre("first", "added"));
}

// Invoke(0) notes "outer 0" and starts Invoke(1), which notes "outer 1" and "clear 1" and then
// empties the list. That stops the nested run before "last 1" and also the outer run, so neither
// "clear 0" nor "last 0" appears.
TEST(UiButtonEventTest, RemovingAllDuringInvokeStopsTheRestAndNestedInvokesAreSafe) {
  UiEvent<int> event;
  std::vector<std::string> heard;
  event.AddListener([&](int depth) {
    heard.push_back("outer " + std::to_string(depth));
    if (depth == 0) event.Invoke(1);  // re-entered: the nested run sees the same listeners
  });
  event.AddListener([&](int depth) {
    heard.push_back("clear " + std::to_string(depth));
    if (depth == 1) event.RemoveAllListeners();
  });
  event.AddListener([&](int depth) { heard.push_back("last " + std::to_string(depth)); });
  event.Invoke(0);
  EXPECT_THAT(heard, ElementsAre("outer 0", "outer 1", "clear 1"));
  EXPECT_EQ(event.listenerCount(), 0u);
  // The event must accept and run listeners again after being emptied in the middle of a nested
  // run.
  event.AddListener([&](int) { heard.push_back("fresh"); });
  event.Invoke(0);
  EXPECT_EQ(heard.back(), "fresh");
}

// On the first run the listener adds another and throws, which leaves calls at 1. The exception
// passes through Invoke to the caller. On the second run the first listener raises calls to 2 and
// the added one to 3.
TEST(UiButtonEventTest, AThrowingListenerLeavesTheListUsable) {
  UiEvent<> event;
  int calls = 0;
  event.AddListener([&] {
    ++calls;
    if (calls > 1) return;
    event.AddListener([&] { ++calls; });
    throw std::runtime_error("boom");
  });
  EXPECT_THROW(event.Invoke(), std::runtime_error);
  EXPECT_EQ(event.listenerCount(), 2u) << "the listener added before the throw is kept";
  event.Invoke();
  EXPECT_EQ(calls, 3) << "the next Invoke runs both";
}

// --- bound methods ---

// Writes what it is called with into the probe journal as "label:call".
class UiTestReceiver : public engine::Behaviour {
 public:
  // Goes in front of each journal entry, so that entries from several receivers can be told apart.
  std::string label = "receiver";
  // The object that DestroyDoomed removes. A test sets it on the instantiated copy before the
  // click.
  engine::Ref<GameObject> doomed;
  // Counted per instance. Copies of a prefab share the same label, so the journal can't tell which
  // of them was called, but this can.
  int pressed = 0;

  // Exposes the fields by name, which is how the "label" entries in the menu's JSON reach the
  // component.
  void VisitFields(engine::FieldVisitor& v) override {
    v.Field("label", label);
    v.Field("doomed", doomed);
  }

  void Pressed() {
    ++pressed;
    Note("Pressed");
  }
  // This method and the next three take one argument of a different kind each, so every argument
  // kind is tried once.
  void SetFlag(bool on) { Note(std::string("SetFlag ") + (on ? "true" : "false")); }
  void SetIndex(int index) { Note("SetIndex " + std::to_string(index)); }
  // std::to_string prints a float with six decimals, so 0.5 appears as "0.500000" in the journal.
  void SetVolume(float volume) { Note("SetVolume " + std::to_string(volume)); }
  void SetName(const std::string& name) { Note("SetName " + name); }
  // Destroys the object during the call rather than at the end of the frame, so the click that led
  // here goes on without it.
  void DestroyDoomed() { world().DestroyImmediate(doomed.get()); }

 protected:
  void Note(const std::string& what) {
    testsupport::Probe::Journal().push_back(label + ":" + what);
  }
};

// Found through its base's registrations.
class UiTestReceiverKin : public UiTestReceiver {};

// Registers a Pressed of its own, which hides the base's.
class UiTestHidingReceiver : public UiTestReceiver {
 public:
  // Pressed is not virtual, so which one runs depends on the registration that is found. This one
  // does not raise the pressed counter.
  void Pressed() { Note("own Pressed"); }
};

class UiButtonTest : public testsupport::EngineFixture {
 protected:
  // The registries are global but this constructor runs for each test, so the same names are
  // registered over and over and Register has to accept that. UiTestReceiverKin gets no methods
  // here on purpose, since a test needs a type that has only its base's.
  UiButtonTest() {
    engine::TypeRegistry& types = engine::TypeRegistry::Global();
    types.Register<UiTestReceiver>("UiTestReceiver");
    types.Register<UiTestReceiverKin>("UiTestReceiverKin");
    types.Register<UiTestHidingReceiver>("UiTestHidingReceiver");
    MethodRegistry& methods = MethodRegistry::Global();
    methods.Register<UiTestReceiver>("Pressed", &UiTestReceiver::Pressed);
    methods.Register<UiTestReceiver>("SetFlag", &UiTestReceiver::SetFlag);
    methods.Register<UiTestReceiver>("SetIndex", &UiTestReceiver::SetIndex);
    methods.Register<UiTestReceiver>("SetVolume", &UiTestReceiver::SetVolume);
    methods.Register<UiTestReceiver>("SetName", &UiTestReceiver::SetName);
    methods.Register<UiTestReceiver>("DestroyDoomed", &UiTestReceiver::DestroyDoomed);
    methods.Register<UiTestHidingReceiver>("Pressed", &UiTestHidingReceiver::Pressed);
  }

  // Uses one label for both the object's name and the component's journal prefix.
  template <class T>
  T* Make(const std::string& label) {
    auto* made = world_->CreateGameObject(label)->AddComponent<T>();
    made->label = label;
    return made;
  }

  // Builds a menu with two receivers and a button. The calls text is pasted in as the value of
  // "onClick", so it has to be a complete JSON array with its brackets. Targets are named by their
  // path below the root, such as "UI". Sound has a TextLabel ahead of its receiver, so that a
  // search through its components has one to pass over.
  Prefab* LoadMenu(const std::string& calls) {
    const std::string json = R"({"type": "Prefab", "root": {"name": "Menu", "children": [
      {"name": "UI", "components": [{"type": "UiTestReceiver", "label": "ui"}]},
      {"name": "Sound", "components": [{"type": "TextLabel"},
                                       {"type": "UiTestReceiver", "label": "sound"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Start Button", "components": [{"type": "RectTransform"},
          {"type": "Button", "onClick": )" +
                             calls + R"(}]}]}]}})";
    auto* prefab = static_cast<Prefab*>(AddAsset("prefabs/menu.prefab.json", json));
    EXPECT_NE(prefab, nullptr);
    // The streamed text is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(assets_.errors().empty()) << assets_.errors().front().ToString();
    return prefab;
  }

  // Follows the path without checking for null, so the button must still exist. Tests that destroy
  // it call Find themselves.
  static Button* StartButtonOf(GameObject* menu) {
    return menu->transform().Find("Canvas/Start Button")->gameObject().GetComponent<Button>();
  }
  static UiTestReceiver* ReceiverOf(GameObject* menu, const char* path) {
    return menu->transform().Find(path)->gameObject().GetComponent<UiTestReceiver>();
  }

  MethodRegistry& methods() { return MethodRegistry::Global(); }
};

// One successful call for each signature. In C++ a string literal converts to bool more readily
// than to std::string, so passing "Ann" would choose the wrong kind if Invoke did not treat
// literals separately.
TEST_F(UiButtonTest, EachSignatureGetsItsArgument) {
  UiTestReceiver* receiver = Make<UiTestReceiver>("r");
  EXPECT_TRUE(methods().Invoke(*receiver, "Pressed"));
  EXPECT_TRUE(methods().Invoke(*receiver, "SetFlag", true));
  EXPECT_TRUE(methods().Invoke(*receiver, "SetIndex", 3));
  EXPECT_TRUE(methods().Invoke(*receiver, "SetVolume", 0.5f));
  EXPECT_TRUE(methods().Invoke(*receiver, "SetName", "Ann")) << "a literal is a string, not a bool";
  EXPECT_THAT(journal(), ElementsAre("r:Pressed", "r:SetFlag true", "r:SetIndex 3",
                                     "r:SetVolume 0.500000", "r:SetName Ann"));
}

// A method without parameters can be called with a value, which is dropped. The other way round
// there is nothing to pass, and a value of another kind is not converted. Failed calls return
// false and leave the journal alone, so it holds one entry.
TEST_F(UiButtonTest, AnArgumentMayBeDroppedButNeverMadeUpOrConverted) {
  UiTestReceiver* receiver = Make<UiTestReceiver>("r");
  EXPECT_TRUE(methods().Invoke(*receiver, "Pressed", true)) << "a plain method takes any event";
  EXPECT_FALSE(methods().Invoke(*receiver, "SetFlag")) << "no value to give";
  EXPECT_FALSE(methods().Invoke(*receiver, "SetFlag", 1)) << "an int is not a bool";
  EXPECT_FALSE(methods().Invoke(*receiver, "Launch"));
  EXPECT_TRUE(methods().Has(*receiver, "SetIndex", engine::MethodArgumentKind::Int));
  // Without an argument kind, Has asks about a call that brings no value, and SetIndex can't be
  // called that way.
  EXPECT_FALSE(methods().Has(*receiver, "SetIndex"));
  EXPECT_THAT(journal(), ElementsAre("r:Pressed"));
}

TEST_F(UiButtonTest, MethodsAreFoundThroughBaseTypesAndTheExactTypeWins) {
  UiTestReceiverKin* kin = Make<UiTestReceiverKin>("kin");
  UiTestHidingReceiver* hiding = Make<UiTestHidingReceiver>("hiding");
  auto* unrelated = world_->CreateGameObject("probe")->AddComponent<testsupport::Probe>();
  // Drops whatever creating the objects has noted, so that only the calls below are compared.
  journal().clear();
  // The kin type has no registrations of its own, so this is found at its base. The hiding type
  // has its own Pressed, which comes before the base's, yet still reaches SetIndex through the
  // base. The probe is unrelated to both and finds nothing.
  EXPECT_TRUE(methods().Invoke(*kin, "Pressed"));
  EXPECT_TRUE(methods().Invoke(*hiding, "Pressed"));
  EXPECT_TRUE(methods().Invoke(*hiding, "SetIndex", 2)) << "the base's other methods still apply";
  EXPECT_FALSE(methods().Invoke(*unrelated, "Pressed"));
  EXPECT_THAT(journal(), ElementsAre("kin:Pressed", "hiding:own Pressed", "hiding:SetIndex 2"));
}

// References inside a prefab must point into the same copy after instantiation. Two copies and the
// template are compared by their counters, because all three would write the same labels.
TEST_F(UiButtonTest, ClickRunsTheCopysPersistentCallsInOrderThenCodeListeners) {
  Prefab* menu = LoadMenu(R"([
    {"target": {"ref": "UI"}, "component": "UiTestReceiver", "method": "Pressed"},
    {"target": {"ref": "Sound"}, "method": "Pressed"}])");
  GameObject* first = world_->Instantiate(*menu->root());
  GameObject* second = world_->Instantiate(*menu->root());
  Button* button = StartButtonOf(second);
  // Added before the click, yet it runs last: persistent calls come before listeners from code.
  button->clicked.AddListener([] { testsupport::Probe::Journal().push_back("code"); });

  button->Click();
  EXPECT_THAT(journal(), ElementsAre("ui:Pressed", "sound:Pressed", "code"))
      << "without a component the first one with the method answers (not the TextLabel)";
  EXPECT_EQ(ReceiverOf(second, "UI")->pressed, 1);
  EXPECT_EQ(ReceiverOf(first, "UI")->pressed, 0) << "another copy's button is not this one";
  EXPECT_EQ(ReceiverOf(menu->root(), "UI")->pressed, 0) << "the template is not called";
}

// A call's target is held as a reference to an object, so writing has to turn it back into the
// path form that loading understands.
TEST_F(UiButtonTest, CallsSurviveAWriteAndReadOfTheTemplate) {
  Prefab* menu = LoadMenu(
      R"([{"target": {"ref": "UI"}, "component": "UiTestReceiver", "method": "Pressed"}])");
  const engine::Json written = engine::WritePrefab(*menu->root(), assets_);
  // The indices follow LoadMenu's layout: child 2 is Canvas, its child 0 the button, component 1
  // the Button after the RectTransform.
  const engine::Json& call =
      written["root"]["children"][2]["children"][0]["components"][1]["onClick"][0];
  EXPECT_EQ(call["target"], (engine::Json{{"ref", "UI"}})) << written.dump(2);
  EXPECT_EQ(call["component"], "UiTestReceiver");
  EXPECT_EQ(call["method"], "Pressed");

  // Loaded under a second path so that it is an asset of its own next to the first menu.
  auto* reread = static_cast<Prefab*>(AddAsset("prefabs/menu-again.prefab.json", written.dump()));
  ASSERT_NE(reread, nullptr);
  GameObject* copy = world_->Instantiate(*reread->root());
  StartButtonOf(copy)->Click();
  EXPECT_EQ(ReceiverOf(copy, "UI")->pressed, 1);
}

struct BadCall {
  const char* name;
  // One JSON object, which the test places ahead of a good call in the array.
  const char* call;
  const char* problem;  // what the error says after "...Start Button: Button.onClick[0]: "
};
// GoogleTest finds this by its name and argument types and uses it to print the parameter in place
// of the struct's raw bytes.
void PrintTo(const BadCall& c, std::ostream* os) {
  *os << c.name;
}

class UiButtonBadCallTest : public UiButtonTest, public testing::WithParamInterface<BadCall> {};

// The bad call comes first, so the good one after it shows that an error doesn't end the list. Two
// clicks give two errors, which means the report is repeated for each click, and the good call
// runs both times.
TEST_P(UiButtonBadCallTest, LogsOneErrorPerClickAndTheOtherCallsStillRun) {
  const BadCall c = GetParam();
  Prefab* menu =
      LoadMenu(std::string("[") + c.call + R"(, {"target": {"ref": "UI"}, "method": "Pressed"}])");
  GameObject* copy = world_->Instantiate(*menu->root());
  // Opened after loading and instantiating, so that it captures what the clicks log.
  LogCapture log;
  StartButtonOf(copy)->Click();
  StartButtonOf(copy)->Click();
  // Has to stop the test on failure, since the next check reads entry 0 and there might be none.
  ASSERT_EQ(log.CountLevel(LogLevel::Error), 2)
      << (log.Entries().empty() ? "" : log.Entries()[0].message);
  EXPECT_EQ(log.Entries()[0].message,
            std::string("Menu(Clone)/Canvas/Start Button: Button.onClick[0]: ") + c.problem);
  EXPECT_EQ(ReceiverOf(copy, "UI")->pressed, 2);
}

// A click brings no value, so a method that needs one is reported like one that doesn't exist. The
// two component cases differ: "UiManagr" is no registered type, while Button is a known type that
// the UI object doesn't have.
constexpr BadCall BAD_CALLS[] = {
    {"UnknownMethod", R"({"target": {"ref": "UI"}, "method": "Launch"})",
     "no component of Menu(Clone)/UI has a registered method \"Launch\""},
    {"UnknownMethodOfTheNamedComponent",
     R"({"target": {"ref": "UI"}, "component": "UiTestReceiver", "method": "Launch"})",
     "no method \"Launch\" is registered for UiTestReceiver"},
    {"MethodThatNeedsAValue", R"({"target": {"ref": "UI"}, "method": "SetName"})",
     "no component of Menu(Clone)/UI has a registered method \"SetName\""},
    {"UnknownComponentType",
     R"({"target": {"ref": "UI"}, "component": "UiManagr", "method": "Pressed"})",
     "unknown component type \"UiManagr\""},
    {"ComponentNotOnTheTarget",
     R"({"target": {"ref": "UI"}, "component": "Button", "method": "Pressed"})",
     "Menu(Clone)/UI has no Button component"},
    {"NoTarget", R"({"method": "Pressed"})", "it has no target object"},
    {"NoMethod", R"({"target": {"ref": "UI"}})", "it names no method"},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(UiButtonBadCalls, UiButtonBadCallTest, testing::ValuesIn(BAD_CALLS),
                         [](const testing::TestParamInfo<BadCall>& info) {
                           return std::string(info.param.name);
                         });

// A target that was set and has since gone gets its own message, distinct from "it has no target
// object" for a call that never had one.
TEST_F(UiButtonTest, ATargetDestroyedSinceIsReported) {
  Prefab* menu = LoadMenu(R"([{"target": {"ref": "UI"}, "method": "Pressed"}])");
  GameObject* copy = world_->Instantiate(*menu->root());
  world_->DestroyImmediate(&copy->transform().Find("UI")->gameObject());
  LogCapture log;
  StartButtonOf(copy)->Click();
  EXPECT_TRUE(log.Contains("Button.onClick[0]: its target object has been destroyed"));
}

// The first call destroys the button that is in the middle of its click. Neither the second call
// nor the code listener may run after that.
TEST_F(UiButtonTest, AButtonDestroyedByItsOwnCallStopsThere) {
  Prefab* menu = LoadMenu(R"([
    {"target": {"ref": "UI"}, "method": "DestroyDoomed"},
    {"target": {"ref": "UI"}, "method": "Pressed"}])");
  GameObject* copy = world_->Instantiate(*menu->root());
  Button* button = StartButtonOf(copy);
  // Set on the copy's receiver after instantiation, because the button to destroy exists only
  // then.
  ReceiverOf(copy, "UI")->doomed = &button->gameObject();
  bool heard = false;
  button->clicked.AddListener([&] { heard = true; });
  button->Click();
  // The button pointer is no longer valid here, so the checks go through the menu and the
  // receiver, which are still alive.
  EXPECT_EQ(copy->transform().Find("Canvas/Start Button"), nullptr);
  EXPECT_EQ(ReceiverOf(copy, "UI")->pressed, 0) << "its remaining calls went with it";
  EXPECT_FALSE(heard);
}

struct Unclickable {
  const char* name;
  // A plain function pointer, which the lambdas in the table convert to because they capture
  // nothing.
  void (*setUp)(Button& button);
};
void PrintTo(const Unclickable& c, std::ostream* os) {
  *os << c.name;
}

class UiButtonUnclickableTest : public UiButtonTest,
                                public testing::WithParamInterface<Unclickable> {};

// The setup runs after the listener is added and just before the click, so the only thing in the
// way is the state it sets. Both kinds of listener must stay silent, the persistent call and the
// one from code.
TEST_P(UiButtonUnclickableTest, ClickDoesNothing) {
  Prefab* menu = LoadMenu(R"([{"target": {"ref": "UI"}, "method": "Pressed"}])");
  GameObject* copy = world_->Instantiate(*menu->root());
  Button* button = StartButtonOf(copy);
  int heard = 0;
  button->clicked.AddListener([&] { ++heard; });
  GetParam().setUp(*button);
  EXPECT_FALSE(button->IsInteractable());
  button->Click();
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(ReceiverOf(copy, "UI")->pressed, 0);
}

// Four separate ways to block a click. In the last one the button's own object stays switched on
// and only its parent Canvas is off. The receiver sits outside Canvas, so it stays active and its
// silence comes from the button.
INSTANTIATE_TEST_SUITE_P(
    UiButtonUnclickable, UiButtonUnclickableTest,
    testing::Values(Unclickable{"NotInteractable", [](Button& b) { b.interactable = false; }},
                    Unclickable{"Disabled", [](Button& b) { b.SetEnabled(false); }},
                    Unclickable{"Inactive", [](Button& b) { b.gameObject().SetActive(false); }},
                    Unclickable{
                        "ParentInactive",
                        [](Button& b) { b.transform().parent()->gameObject().SetActive(false); }}),
    [](const testing::TestParamInfo<Unclickable>& info) { return std::string(info.param.name); });

}  // namespace
