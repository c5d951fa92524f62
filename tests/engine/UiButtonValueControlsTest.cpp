/*
 * Checks that a toggle, a dropdown and an input field read from JSON keep their value, what they
 * show and the calls they send in step. The fixture registers a sink type and its methods, then
 * reads the panel prefab, then instantiates it. Tests fetch controls by path, change them by click
 * or from code, and compare the value, the caption or graphic, and a journal. Methods bound in the
 * data and listeners added in code write into that one journal, so its order is the order of
 * calls. A parameterised suite at the end runs the text filter without a control.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/core/MethodRegistry.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "support/EngineFixture.h"

using engine::Dropdown;
using engine::GameObject;
using engine::InputContentType;
using engine::InputField;
using engine::Prefab;
using engine::TextLabel;
using engine::Toggle;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Writes the values its bound methods get into the probe journal.
class UiTestValueSink : public engine::Behaviour {
 public:
  void SetOn(bool on) { Note(std::string("on ") + (on ? "true" : "false")); }
  void SetChoice(int index) { Note("choice " + std::to_string(index)); }
  void SetWord(const std::string& word) { Note("word " + word); }
  void Ping() { Note("ping"); }

 private:
  static void Note(std::string what) { testsupport::Probe::Journal().push_back(std::move(what)); }
};

// Controls from data, each calling the sink; the hierarchy is read and instantiated like a
// scene's.
constexpr const char* PANEL = R"({"type": "Prefab", "root": {"name": "Panel", "children": [
  {"name": "Settings", "components": [{"type": "UiTestValueSink"}]},
  {"name": "Sound", "components": [{"type": "Toggle", "isOn": false,
     "graphic": {"ref": "Sound/Check"},
     "onValueChanged": [{"target": {"ref": "Settings"}, "method": "SetOn"},
                        {"target": {"ref": "Settings"}, "method": "Ping"}]}],
   "children": [{"name": "Check"}]},
  {"name": "Quality", "components": [{"type": "Dropdown", "value": 7,
     "captionText": {"ref": "Quality/Label"}, "captionImage": {"ref": "Quality/Icon"},
     "options": [{"text": "Low"}, {"text": "Medium"}, {"text": "High"}],
     "onValueChanged": [{"target": {"ref": "Settings"}, "method": "SetChoice"}]}],
   "children": [{"name": "Label", "components": [{"type": "TextLabel"}]},
                {"name": "Icon", "components": [{"type": "Image"}]}]},
  {"name": "Age", "components": [{"type": "InputField", "text": "4x2y7", "characterLimit": 2,
     "contentType": "IntegerNumber", "textComponent": {"ref": "Age/Text"},
     "onValueChanged": [{"target": {"ref": "Settings"}, "method": "SetWord"}],
     "onEndEdit": [{"target": {"ref": "Settings"}, "method": "Ping"}]}],
   "children": [{"name": "Text", "components": [{"type": "TextLabel"}]}]}
]}})";

class UiButtonValueControlsTest : public testsupport::EngineFixture {
 protected:
  // The type and its methods are registered before the prefab is added, because the JSON refers to
  // them by exactly these strings. A method renamed here has to be renamed in PANEL too.
  UiButtonValueControlsTest() {
    engine::TypeRegistry::Global().Register<UiTestValueSink>("UiTestValueSink");
    auto& methods = engine::MethodRegistry::Global();
    methods.Register<UiTestValueSink>("SetOn", &UiTestValueSink::SetOn);
    methods.Register<UiTestValueSink>("SetChoice", &UiTestValueSink::SetChoice);
    methods.Register<UiTestValueSink>("SetWord", &UiTestValueSink::SetWord);
    methods.Register<UiTestValueSink>("Ping", &UiTestValueSink::Ping);
    auto* prefab = static_cast<Prefab*>(AddAsset("prefabs/panel.prefab.json", PANEL));
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list. This is an EXPECT because a fatal assertion cannot be used in a constructor.
    EXPECT_TRUE(assets_.errors().empty()) << assets_.errors().front().ToString();
    panel_ = world_->Instantiate(*prefab->root());
  }

  // Paths start below the panel's root, as in "Sound/Check". The result of Find is dereferenced at
  // once, so the path must exist in PANEL.
  GameObject& At(const char* path) const { return panel_->transform().Find(path)->gameObject(); }
  template <class T>
  T* Get(const char* path) const {
    return At(path).GetComponent<T>();
  }
  // Code listeners write into the journal too, after a marker.
  template <class T, class Event>
  void Listen(Event& event, const char* marker) {
    // The marker is captured as a pointer, not as a copy of its text, so it has to outlive the
    // listener; the callers pass string literals.
    event.AddListener([marker](T value) {
      std::string text = marker;
      // T may be a reference such as const std::string&, so it is decayed before the comparison.
      // Each instantiation compiles just one branch, which is why the string conversion below need
      // not be valid for bool or int.
      if constexpr (std::is_same_v<std::decay_t<T>, bool>) {
        text += value ? " true" : " false";
      } else if constexpr (std::is_same_v<std::decay_t<T>, int>) {
        text += " " + std::to_string(value);
      } else {
        text += " " + std::string(value);
      }
      testsupport::Probe::Journal().push_back(text);
    });
  }

  GameObject* panel_ = nullptr;
};

TEST_F(UiButtonValueControlsTest, ToggleFlipsOnClickAndShowsItsGraphicWhileOn) {
  Toggle* toggle = Get<Toggle>("Sound");
  GameObject& check = At("Sound/Check");
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check.activeSelf()) << "the data's value shows from the start";
  Listen<bool>(toggle->valueChanged, "listener");

  // The journal has not been cleared since the panel was built, so the exact list expected after
  // this click also shows that applying isOn from the data called nothing.
  toggle->Click();
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(check.activeSelf());
  EXPECT_THAT(journal(), ElementsAre("on true", "ping", "listener true"))
      << "persistent calls in order (a plain method too), then code";

  journal().clear();
  toggle->SetIsOn(true);
  EXPECT_THAT(journal(), IsEmpty()) << "no change, no news";
  // The second argument switches notification off: the value and the graphic change, but neither
  // the bound methods nor the listener run.
  toggle->SetIsOn(false, false);
  EXPECT_FALSE(check.activeSelf());
  EXPECT_THAT(journal(), IsEmpty()) << "a quiet change still shows";

  // The lock applies to Click alone. SetIsOn ignores it, which lets code change a control the
  // player cannot.
  toggle->interactable = false;
  toggle->Click();
  EXPECT_FALSE(toggle->isOn());
  toggle->SetIsOn(true);
  EXPECT_TRUE(toggle->isOn()) << "code may still set a locked toggle";
}

TEST_F(UiButtonValueControlsTest, DropdownClampsItsValueAndClicksCycleThroughTheOptions) {
  Dropdown* dropdown = Get<Dropdown>("Quality");
  TextLabel* caption = Get<TextLabel>("Quality/Label");
  // With three options the valid indices are 0 to 2, so 7 becomes 2. The journal checked further
  // down holds no entry for this correction.
  EXPECT_EQ(dropdown->value(), 2) << "7 from the data is past the last option";
  EXPECT_EQ(caption->text, "High");
  Listen<int>(dropdown->valueChanged, "listener");

  dropdown->Click();
  EXPECT_EQ(dropdown->value(), 0) << "from the last back to the first";
  EXPECT_EQ(caption->text, "Low");
  dropdown->Click();
  EXPECT_EQ(caption->text, "Medium");
  EXPECT_THAT(journal(), ElementsAre("choice 0", "listener 0", "choice 1", "listener 1"));

  journal().clear();
  // The value is 1 here. -5 clamps to 0, which is a change and is reported; -1 gives 0 again and
  // is silent; 99 clamps to 2 but is set without notification. One pair of entries remains.
  dropdown->SetValue(-5);
  dropdown->SetValue(-1);  // clamps to 0 again: no change
  dropdown->SetValue(99, false);
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(caption->text, "High");
  EXPECT_THAT(journal(), ElementsAre("choice 0", "listener 0"));
}

TEST_F(UiButtonValueControlsTest, DropdownFollowsOptionsChangedInCode) {
  Dropdown* dropdown = Get<Dropdown>("Quality");
  auto* icon = Get<engine::Image>("Quality/Icon");
  // The options and the icon refer to this local texture, so they may use it only inside this
  // test. Clearing the options below empties both.
  engine::Texture star;
  dropdown->options = {{"Only", engine::Ref<engine::Texture>(&star)}};
  // The value was 2, which one option no longer allows. After the refresh it is 0, and the caption
  // and the image come from that option.
  dropdown->RefreshShownValue();
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(Get<TextLabel>("Quality/Label")->text, "Only");
  EXPECT_EQ(icon->sprite.get(), &star);

  // Whether the refresh reported the move from 2 to 0 is left unchecked; clearing the journal
  // limits the next check to the click.
  journal().clear();
  dropdown->Click();
  EXPECT_THAT(journal(), IsEmpty()) << "one option: a click lands where it was";
  // With no options the value stays at 0 rather than turning negative, the caption and the sprite
  // are emptied, and a click has nothing to move to.
  dropdown->options.clear();
  dropdown->RefreshShownValue();
  dropdown->Click();
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(Get<TextLabel>("Quality/Label")->text, "");
  EXPECT_FALSE(icon->sprite);
}

TEST_F(UiButtonValueControlsTest, InputFieldFiltersDataAndCodeAndMirrorsItsText) {
  InputField* field = Get<InputField>("Age");
  TextLabel* shown = Get<TextLabel>("Age/Text");
  // Filtering comes before the limit: "4x2y7" loses its letters and becomes "427", and the limit
  // of 2 then cuts it to "42".
  EXPECT_EQ(field->text(), "42") << "data obeys the content type and the limit";
  EXPECT_EQ(shown->text, "42");
  Listen<const std::string&>(field->valueChanged, "listener");

  field->SetText("-7 years");
  EXPECT_EQ(field->text(), "-7");
  EXPECT_EQ(shown->text, "-7");
  // Dropping the point gives "-75", and the limit of 2, which counts the minus, leaves "-7".
  field->SetText("-7.5");  // filters to "-7" again: no change
  field->SetText("", false);
  EXPECT_EQ(shown->text, "");
  EXPECT_THAT(journal(), ElementsAre("word -7", "listener -7"));

  journal().clear();
  Listen<const std::string&>(field->endEdit, "ended");
  // Ending the edit raises its own event and not valueChanged, whose listener is still attached.
  // It passes the current text, which is empty by now, hence the trailing space after "ended".
  field->EndEdit();
  EXPECT_THAT(journal(), ElementsAre("ping", "ended "));
}

struct FilterCase {
  const char* name;
  InputContentType type;
  int limit;
  const char* input;
  const char* kept;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.name;
}

class UiButtonInputFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(UiButtonInputFilterTest, KeepsWhatTheContentTypeAccepts) {
  const FilterCase c = GetParam();
  EXPECT_EQ(InputField::Filter(c.input, c.type, c.limit), c.kept);
}

constexpr auto STANDARD = InputContentType::Standard;
constexpr auto INTEGER = InputContentType::IntegerNumber;
constexpr auto DECIMAL = InputContentType::DecimalNumber;

// A limit of 0 or less means no limit. Otherwise it counts characters left after filtering:
// "a1b2c3" gives "123", then "12" for a limit of 2. A multi-byte UTF-8 sequence counts as one
// character and is kept whole, while an invalid byte counts as one by itself. The case names
// become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    UiButtonInputFilters, UiButtonInputFilterTest,
    testing::Values(FilterCase{"StandardKeepsAnything", STANDARD, 0, "Hi, you! 12", "Hi, you! 12"},
                    FilterCase{"NegativeLimitIsNoLimit", STANDARD, -3, "abcdef", "abcdef"},
                    FilterCase{"LimitCountsCharactersNotBytes", STANDARD, 3, "h\xc3\xa9llo",
                               "h\xc3\xa9l"},
                    FilterCase{"LimitNeverSplitsACharacter", STANDARD, 1, "\xf0\x9f\x8e\xb9!",
                               "\xf0\x9f\x8e\xb9"},
                    FilterCase{"BrokenBytesAreSafe", STANDARD, 1, "\xff\xfe", "\xff"},
                    FilterCase{"IntegerDropsNonDigits", INTEGER, 0, "1a2 b3", "123"},
                    FilterCase{"IntegerKeepsOnlyALeadingMinus", INTEGER, 0, "-12-3", "-123"},
                    FilterCase{"IntegerMinusAfterDroppedText", INTEGER, 0, "x-5", "-5"},
                    FilterCase{"IntegerNothingUsable", INTEGER, 0, "seven", ""},
                    FilterCase{"IntegerDropsThePoint", INTEGER, 0, "3.14", "314"},
                    FilterCase{"IntegerLimitAfterFiltering", INTEGER, 2, "a1b2c3", "12"},
                    FilterCase{"DecimalKeepsOnePoint", DECIMAL, 0, "1.2.3", "1.23"},
                    FilterCase{"DecimalLeadingMinusAndPoint", DECIMAL, 0, "-.5x", "-.5"},
                    FilterCase{"DecimalDropsACommaAndExponent", DECIMAL, 0, "1,5e3", "153"}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

}  // namespace
