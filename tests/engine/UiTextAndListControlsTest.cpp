/*
 * Plays scripted taps, keys and typed text against text fields and a dropdown built from prefab
 * JSON. Each fixture instantiates its form, adds a scripted input source and runs a frame so that
 * the controls have places on the screen; the tests then queue events stamped with the current
 * time and step to have them played. Listeners write what the controls report into a shared
 * journal, which the tests compare entry by entry, so the order and number of notifications are
 * checked along with the state. One test reads input scripts from JSON and needs no world.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLabel.h"
#include "support/EngineFixture.h"

using engine::InputContentType;
using engine::InputField;
using engine::KeyCode;
using engine::ScriptedInput;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Two fields and a button on an unscaled overlay canvas (1080 x 1920, centre at 540, 960).
constexpr const char* FORM = R"({"type": "Prefab", "root": {"name": "Form", "components": [
    {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"}, {"type": "RectTransform"}],
  "children": [
  {"name": "Name", "components": [
     {"type": "RectTransform", "anchoredPosition": [0, 300], "sizeDelta": [400, 80]},
     {"type": "Image"},
     {"type": "InputField", "textComponent": {"ref": "Name/Text"},
      "placeholder": {"ref": "Name/Hint"}, "caret": {"ref": "Name/Caret"}}],
   "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "TextLabel"}]},
                {"name": "Hint", "components": [{"type": "RectTransform"},
                                                {"type": "TextLabel", "text": "your name"}]},
                {"name": "Caret", "active": false, "components": [{"type": "RectTransform"}]}]},
  {"name": "Amount", "components": [
     {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [400, 80]},
     {"type": "Image"},
     {"type": "InputField", "contentType": "DecimalNumber", "characterLimit": 6}]},
  {"name": "Ok", "components": [
     {"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [200, 80]},
     {"type": "Image"}, {"type": "Button"}]}
]}})";

// Fixture for the form above. It keeps a share of the script, so tests can go on adding events
// after the input system has taken it as a source.
class UiTextEntryTest : public testsupport::EngineFixture {
 protected:
  // The order matters: the form is laid out before any tap, because a tap needs to know where its
  // target is, and the listeners come last, so nothing reported during start-up can reach the
  // journal.
  UiTextEntryTest() {
    auto* prefab = static_cast<engine::Prefab*>(AddAsset("prefabs/form.prefab.json", FORM));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(assets_.errors().empty()) << assets_.errors().front().ToString();
    form_ = world_->Instantiate(*prefab->root());
    script_ = std::make_shared<ScriptedInput>();
    world_->input.AddSource(script_);
    Step();  // the first layout
    name().endEdit.AddListener([](const std::string& text) { Note("end " + text); });
    name().valueChanged.AddListener([](const std::string& text) { Note("changed " + text); });
  }

  // Static, so that the listeners can call it from lambdas that capture nothing. The journal is
  // shared, which is why tests clear it between their phases.
  static void Note(std::string what) { testsupport::Probe::Journal().push_back(std::move(what)); }
  // The path is relative to the form's root, as in "Name/Text", and must exist, since the result
  // of Find is dereferenced unchecked. Tap paths start at the root instead and include the copy's
  // name, "Form(Clone)".
  engine::GameObject& At(const char* path) { return form_->transform().Find(path)->gameObject(); }
  InputField& name() { return *At("Name").GetComponent<InputField>(); }
  InputField& amount() { return *At("Amount").GetComponent<InputField>(); }
  // Stamping an event with the current time makes it due on the next frame.
  float Now() const { return world_->time.unscaledTime; }
  // Plays one event on the next frame.
  void Tap(const std::string& path) {
    script_->Tap(Now(), path);
    Step(2);  // down, then up
  }
  // The whole string is one event played in one frame, so a call that changes the text gives one
  // "changed" entry, however many characters it has.
  void Type(const std::string& text) {
    script_->Type(Now(), text);
    Step();
  }
  void Key(KeyCode key) {
    script_->Key(Now(), key);
    Step();
  }

  // Owned by the world; this is only a handle to it.
  engine::GameObject* form_ = nullptr;
  std::shared_ptr<ScriptedInput> script_;
};

// The text goes from "Ana" to "MAna", then Right and Delete remove the n to give "MAa", Backspace
// at the end leaves "MA" and the last typing makes it "MAé".
TEST_F(UiTextEntryTest, ATapFocusesTheFieldAndTypingEditsAtTheCaret) {
  EXPECT_FALSE(name().isFocused());
  EXPECT_TRUE(At("Name/Hint").activeSelf()) << "empty and unfocused: the placeholder shows";
  Type("ignored");
  EXPECT_EQ(name().text(), "") << "no focus, no typing";

  Tap("Form(Clone)/Name");
  ASSERT_TRUE(name().isFocused());
  EXPECT_TRUE(At("Name/Caret").activeSelf());
  EXPECT_FALSE(At("Name/Hint").activeSelf());
  EXPECT_EQ(engine::EventSystem::Of(*world_).selected(), &name());

  Type("Ana");
  Key(KeyCode::Home);
  Type("M");
  Key(KeyCode::RightArrow);
  Key(KeyCode::Delete);  // the n
  Key(KeyCode::End);
  Key(KeyCode::Backspace);
  Type("é");
  EXPECT_EQ(name().text(), "MAé");
  EXPECT_EQ(At("Name/Text").GetComponent<engine::TextLabel>()->text, "MAé");
  // The caret counts bytes of UTF-8. "MAé" is 1 + 1 + 2 = 4 bytes long, so the caret is at 4 here,
  // and one step left takes it to 2, never into the middle of é.
  EXPECT_EQ(name().caretPosition(), name().text().size());
  Key(KeyCode::LeftArrow);
  EXPECT_EQ(name().caretPosition(), 2u) << "one character back, over both bytes of é";
  // Five edits, five entries. Home, End and the arrows move the caret without changing the text
  // and so report nothing.
  EXPECT_THAT(journal(), ElementsAre("changed Ana", "changed MAna", "changed MAa", "changed MA",
                                     "changed MAé"));

  journal().clear();
  // Return ends the edit: the focus goes, the caret is hidden, and the final text is reported
  // once.
  Key(KeyCode::Return);
  EXPECT_FALSE(name().isFocused());
  EXPECT_FALSE(At("Name/Caret").activeSelf());
  EXPECT_THAT(journal(), ElementsAre("end MAé"));
}

TEST_F(UiTextEntryTest, FocusMovesAwayOnAPressElsewhereAndTheEditEnds) {
  Tap("Form(Clone)/Name");
  Type("Bo");
  Tap("Form(Clone)/Amount");
  EXPECT_FALSE(name().isFocused());
  EXPECT_TRUE(amount().isFocused());
  EXPECT_THAT(journal(), ElementsAre("changed Bo", "end Bo"));

  journal().clear();
  // Nothing is typed this time, so the journal gets the end of the edit but no "changed" entry.
  Tap("Form(Clone)/Name");
  Tap("Form(Clone)/Ok");  // a button takes the press: the field loses the focus
  EXPECT_FALSE(name().isFocused());
  EXPECT_THAT(journal(), ElementsAre("end Bo"));

  journal().clear();
  Tap("Form(Clone)/Name");
  // No step follows before the checks: switching the object off must end the edit within the call
  // itself.
  At("Name").SetActive(false);
  EXPECT_FALSE(name().isFocused());
  EXPECT_THAT(journal(), ElementsAre("end Bo")) << "switched off: focus lost, edit ended";
  At("Name").SetActive(true);
  EXPECT_FALSE(At("Name/Caret").activeSelf()) << "back unfocused";
}

TEST_F(UiTextEntryTest, TypingKeepsWhatTheContentTypeAccepts) {
  Tap("Form(Clone)/Amount");
  // Taken character by character: the a, the second point and the x are refused, which leaves
  // "-12.50". That is six characters, so the limit stops the two nines.
  Type("-1a2.5.0x99");
  EXPECT_EQ(amount().text(), "-12.50") << "one point, digits only, six characters at most";
  Key(KeyCode::Home);
  Type("-");
  EXPECT_EQ(amount().text(), "-12.50") << "a second minus is refused";
  // With the caret at the start this removes the minus and leaves "12.50", five characters, so
  // there is room for one more digit.
  Key(KeyCode::Delete);
  Type("7");
  EXPECT_EQ(amount().text(), "712.50") << "the minus removed, a digit takes its place";
  amount().SetText("3");
  EXPECT_LE(amount().caretPosition(), amount().text().size()) << "a shorter text pulls the caret in";
}

// Reading a script gives the events in the order they are written, or a null result together with
// a message in error.
TEST(ScriptedInputText, TapAndTextEventsReadFromJsonAndBadOnesAreNamed) {
  std::string error;
  auto script = ScriptedInput::FromJson(
      R"({"events": [{"time": 1, "tap": "UI/Debug Button"}, {"frame": 5, "text": "25"},
                     {"time": 2, "key": "BackQuote"}, {"time": 2, "key": "Backspace"}]})",
      error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->events().size(), 4u);
  EXPECT_EQ(script->events()[0].action, ScriptedInput::Action::Tap);
  EXPECT_EQ(script->events()[0].text, "UI/Debug Button");
  EXPECT_EQ(script->events()[1].action, ScriptedInput::Action::Text);
  EXPECT_EQ(script->events()[1].text, "25");
  EXPECT_EQ(script->events()[2].key, KeyCode::BackQuote);

  // A broken script and a part of the message it must give.
  struct Bad {
    const char* json;
    const char* says;
  };
  // In turn: an empty target path, a number where typed text is expected, two actions in a single
  // event, and a pointer coordinate on a tap.
  for (const Bad& bad : {
           Bad{R"({"events": [{"time": 1, "tap": ""}]})", "must be the path of a UI object"},
           Bad{R"({"events": [{"time": 1, "text": 5}]})", "must be a string of typed characters"},
           Bad{R"({"events": [{"time": 1, "text": "a", "key": "C"}]})", "more than one of"},
           Bad{R"({"events": [{"time": 1, "tap": "A", "x": 3}]})", "belongs to pointer events"},
       }) {
    EXPECT_FALSE(ScriptedInput::FromJson(bad.json, error)) << bad.json;
    EXPECT_THAT(error, HasSubstr(bad.says)) << bad.json;
  }
}

TEST_F(UiTextEntryTest, ATapOnAnObjectThatIsNotShownIsSkippedWithAWarning) {
  At("Ok").SetActive(false);
  // Has to exist before the step, since the warnings are logged while the events are being played.
  engine::LogCapture log;
  script_->Tap(Now(), "Form(Clone)/Ok");
  script_->Tap(Now(), "Form(Clone)/Nothing");
  Step(2);
  EXPECT_FALSE(world_->input.GetMouseButtonDown());
  EXPECT_TRUE(log.Contains("tap on \"Form(Clone)/Ok\" skipped"));
  EXPECT_TRUE(log.Contains("tap on \"Form(Clone)/Nothing\" skipped"));
  // Skipped events count as played, so a script with a bad target still runs to its end instead of
  // waiting for the target to appear.
  EXPECT_TRUE(script_->Finished());
}

// A dropdown with a pop-up list over a button, on an unscaled overlay canvas.
constexpr const char* CHOOSER = R"({"type": "Prefab", "root": {"name": "Chooser", "components": [
    {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"}, {"type": "RectTransform"}],
  "children": [
  {"name": "Quality", "components": [
     {"type": "RectTransform", "anchoredPosition": [0, 300], "sizeDelta": [400, 80]},
     {"type": "Image"},
     {"type": "Dropdown", "captionText": {"ref": "Quality/Label"},
      "template": {"ref": "Quality/Template"}, "itemTemplate": {"ref": "Quality/Template/Item"},
      "itemText": {"ref": "Quality/Template/Item/Text"},
      "itemImage": {"ref": "Quality/Template/Item/Icon"},
      "options": [{"text": "Low"}, {"text": "Medium"}, {"text": "High"}]}],
   "children": [
     {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "TextLabel"}]},
     {"name": "Template", "active": false, "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 1],
         "sizeDelta": [0, 100]},
        {"type": "Image"}],
      "children": [{"name": "Item", "active": false, "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
         "anchoredPosition": [0, -10], "sizeDelta": [0, 80]}],
        "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "TextLabel"}]},
                     {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]},
  {"name": "Below", "components": [
     {"type": "RectTransform", "anchoredPosition": [0, 140], "sizeDelta": [400, 80]},
     {"type": "Image"}, {"type": "Button"}]}
]}})";

// Fixture for the dropdown form, set up in the same order as the text one. Both the dropdown and
// the button below it write to the journal, so a press that falls through the open list would show
// there.
class UiDropdownListTest : public testsupport::EngineFixture {
 protected:
  UiDropdownListTest() {
    auto* prefab = static_cast<engine::Prefab*>(AddAsset("prefabs/chooser.prefab.json", CHOOSER));
    EXPECT_TRUE(assets_.errors().empty()) << assets_.errors().front().ToString();
    root_ = world_->Instantiate(*prefab->root());
    script_ = std::make_shared<ScriptedInput>();
    world_->input.AddSource(script_);
    Step();
    dropdown().valueChanged.AddListener([](int value) { Note("value " + std::to_string(value)); });
    At("Below").GetComponent<engine::Button>()->clicked.AddListener([] { Note("below clicked"); });
  }
  static void Note(std::string what) { testsupport::Probe::Journal().push_back(std::move(what)); }
  engine::GameObject& At(const char* path) { return root_->transform().Find(path)->gameObject(); }
  engine::Dropdown& dropdown() { return *At("Quality").GetComponent<engine::Dropdown>(); }
  void Tap(const std::string& path) {
    script_->Tap(world_->time.unscaledTime, path);
    Step(2);
  }
  // Presses and releases at a point in screen pixels, for places that have no object to name. Both
  // events carry the same time, so a single frame plays them.
  void TapAt(engine::Vector2 at) {
    script_->Down(world_->time.unscaledTime, at.x, at.y).Up(world_->time.unscaledTime);
    Step(1);
  }

  engine::GameObject* root_ = nullptr;
  std::shared_ptr<ScriptedInput> script_;
};

TEST_F(UiDropdownListTest, AClickOpensTheListAndChoosingAnItemClosesIt) {
  EXPECT_EQ(At("Quality/Label").GetComponent<engine::TextLabel>()->text, "Low");
  Tap("Chooser(Clone)/Quality");
  ASSERT_TRUE(dropdown().IsExpanded());
  ASSERT_EQ(dropdown().items().size(), 3u);
  // The list and its items are copies. The template must stay inactive, ready for the next
  // opening.
  EXPECT_FALSE(At("Quality/Template").activeSelf()) << "the template stays as it was";
  std::vector<std::string> texts;
  std::vector<float> heights;
  for (const auto& item : dropdown().items()) {
    texts.push_back(item->transform().Find("Text")->gameObject().GetComponent<engine::TextLabel>()->text);
    // The dropdown's centre is at y = 1260 and its lower edge at 1220. The first item starts 10
    // below that and its centre is half its height further down, at 1170; the next two follow 80
    // apart, at 1090 and 1010.
    heights.push_back(engine::EventSystem::ScreenPointOf(*item)->y);
  }
  EXPECT_THAT(texts, ElementsAre("Low", "Medium", "High"));
  // Under the dropdown (centre 960 + 300, 80 high), 10 down and an item height apart.
  EXPECT_THAT(heights, ElementsAre(1220 - 10 - 40, 1220 - 90 - 40, 1220 - 170 - 40));
  // The template's frame is 100 high with room for one item of 80, so three items need 100 + 2 *
  // 80 = 260.
  EXPECT_FLOAT_EQ(dropdown().list()->GetComponent<engine::RectTransform>()->size().y, 260)
      << "the frame grew by two items";

  // The third item lies over the button below: the list takes the press.
  Tap("Chooser(Clone)/Quality/Dropdown List/Item 2: High");
  // Item objects are named after their index and text. The index starts at 0, so "Item 2: High" is
  // the third option and the value becomes 2.
  EXPECT_FALSE(dropdown().IsExpanded());
  EXPECT_EQ(dropdown().value(), 2);
  EXPECT_EQ(At("Quality/Label").GetComponent<engine::TextLabel>()->text, "High");
  EXPECT_THAT(journal(), ElementsAre("value 2"));
  // The list counts as closed at once, but its object is gone from the tree only after another
  // frame.
  Step();
  EXPECT_EQ(root_->transform().Find("Quality/Dropdown List"), nullptr) << "the list is gone";
}

TEST_F(UiDropdownListTest, AClickOutsideClosesTheListAndReachesNothingElse) {
  Tap("Chooser(Clone)/Quality");
  ASSERT_TRUE(dropdown().IsExpanded());
  TapAt({540, 400});  // far from the list, over nothing
  EXPECT_FALSE(dropdown().IsExpanded());
  Tap("Chooser(Clone)/Quality");
  ASSERT_TRUE(dropdown().IsExpanded());
  // The button spans x from 340 to 740 and y from 1060 to 1140, so this point is level with it but
  // 160 pixels to its right.
  TapAt({900, 1100});  // beside the list, over the button's row but not on it
  EXPECT_FALSE(dropdown().IsExpanded());
  EXPECT_THAT(journal(), testing::IsEmpty()) << "nothing chosen, the button untouched";
  // Lets the closed list disappear before the next tap, which has to reach the button.
  Step();
  Tap("Chooser(Clone)/Below");
  EXPECT_THAT(journal(), ElementsAre("below clicked")) << "the blocker went with the list";
}

TEST_F(UiDropdownListTest, OptionsAreClearedAndAddedAndAListClosesWhenItsDropdownGoes) {
  // The false keeps the change quiet. The journal at the end of the test holds no "value" entry,
  // neither for this nor for clearing the options.
  dropdown().SetValue(2, false);
  dropdown().ClearOptions();
  EXPECT_EQ(dropdown().value(), 0);
  EXPECT_EQ(At("Quality/Label").GetComponent<engine::TextLabel>()->text, "");
  engine::Texture swatch;
  // The spelled-out vector type selects the overload that takes plain texts. The call after it
  // adds one option with an empty text and a picture, which makes three in all.
  dropdown().AddOptions(std::vector<std::string>{"", "A"});
  dropdown().AddOptions({{"", engine::Ref<engine::Texture>(&swatch)}});
  ASSERT_EQ(dropdown().options.size(), 3u);
  Tap("Chooser(Clone)/Quality");
  ASSERT_EQ(dropdown().items().size(), 3u);
  // The option's picture must arrive on the Icon object of the third item, the one that itemImage
  // points to in the template.
  EXPECT_EQ(dropdown().items()[2]->transform().Find("Icon")->gameObject().GetComponent<engine::Image>()->sprite.get(),
            &swatch);
  // Switching the dropdown off closes its list immediately, without a choice being made.
  At("Quality").SetActive(false);
  EXPECT_FALSE(dropdown().IsExpanded());
  Step();
  At("Quality").SetActive(true);
  // After the dropdown is back the button must take clicks again, so whatever covered the screen
  // while the list was open has to be gone too.
  Tap("Chooser(Clone)/Below");
  EXPECT_THAT(journal(), ElementsAre("below clicked"));
}

}  // namespace
