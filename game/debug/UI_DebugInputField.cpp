/*
 * Takes one debug number as typed text, judges it at each edit and stores it only when asked to.
 * ValueWasChanged sorts the text into default, invalid or changed and informs the panel; saving
 * acts on changed text alone. The currency field counts as default when empty, the speed field
 * when it shows the text it was opened with. InitializeComponent and MenuClosed form a pair that
 * adds and removes the listeners.
 */
#include "game/debug/UI_DebugInputField.h"

#include <charconv>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/ui/TextLabel.h"
#include "engine/text/StringBuilder.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "game/debug/UI_DebugMenu.h"
#include "game/progression/GameManager.h"
#include "game/progression/GameplaySettings.h"
#include "game/progression/PlayerSavesData.h"

namespace game {

void UI_DebugInputField::VisitFields(engine::FieldVisitor& v) {
  v.Field("DebugValue", DebugValue);
}

std::optional<int> UI_DebugInputField::ReadCurrency(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars refuses a leading '+', spaces, and numbers past the int range.
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // The number must use up the whole text: "12" gives 12, but "12a" stops at the letter and gives
  // nothing.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<float> UI_DebugInputField::ReadSpeed(std::string_view text) {
  float value = 0;
  const char* end = text.data() + text.size();
  // Plain decimal only, in the C locale the text is written in.
  auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // "1e3" is refused because reading stops at the e. The fixed format still accepts "inf" and
  // "nan", hence the test for a finite value. Zero and negative speeds are refused too.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

void UI_DebugInputField::InitializeComponent() {
  MenuClosed();  // opened again without a close: still one listener each
  UI_DebugMenuComponent::InitializeComponent();
  InputField = GetComponentInChildren<engine::InputField>(false);
  engine::InputField* field = InputField.get();
  if (!field) return;
  switch (DebugValue) {
    case DebugValues::CurrencyAmount:
      field->contentType = engine::InputContentType::IntegerNumber;
      if (UI_DebugMenu* panel = Panel()) panel->ValuesWasReseted(field, ValueName.get(), CancelButtonObject());
      break;
    case DebugValues::FirstVariable: {
      field->contentType = engine::InputContentType::DecimalNumber;
      const GameplaySettings* settings = GameplaySettings::Instance.get();
      engine::StringBuilder& text = engine::StringBuilder::Shared();
      text.Clear().AppendDecimal(settings ? settings->mainPlayerMovingSpeed : 0.0f);
      field->SetText(text.View(), false);
      // Read back from the field, so that later comparisons are made with exactly the text it
      // holds.
      InputfieldDefaultValue = field->text();
      break;
    }
  }
  // Added after the starting text is set, so that the text put in here does not count as an edit.
  valueListener_ =
      field->valueChanged.AddListener([this](const std::string& text) { ValueWasChanged(text); });
  if (engine::Button* cancel = CancelButton.get()) {
    cancelListener_ = cancel->clicked.AddListener([this] { CancelButtonPressed(); });
  }
}

bool UI_DebugInputField::InputFieldValueIsDefault() const {
  const engine::InputField* field = InputField.get();
  const std::string& text = field ? field->text() : InputfieldDefaultValue;
  // The speed is compared as text, not as a number: if the field opened with "5", then "5.0"
  // counts as a change, though it stores the same speed.
  return DebugValue == DebugValues::FirstVariable ? text == InputfieldDefaultValue : text.empty();
}

bool UI_DebugInputField::InputFieldValueIsValid() const {
  const engine::InputField* field = InputField.get();
  if (!field) return false;
  return DebugValue == DebugValues::CurrencyAmount ? ReadCurrency(field->text()).has_value()
                                                   : ReadSpeed(field->text()).has_value();
}

void UI_DebugInputField::ValueWasChanged(const std::string&) {
  // Tested before validity, because an empty currency field cannot be read as a number and yet
  // means no change, not an error.
  if (InputFieldValueIsDefault()) {
    ResetValue();
    return;
  }
  UI_DebugMenu* panel = Panel();
  if (!InputFieldValueIsValid()) {
    // Takes back an earlier valid edit: after "12" and then "12a", nothing is saved.
    valueIsChanged_ = false;
    if (panel) panel->ValueWasInvalid(ValueName.get(), CancelButtonObject());
    return;
  }
  valueIsChanged_ = true;
  if (panel) panel->ValueWasChanges(ValueName.get(), CancelButtonObject());
}

void UI_DebugInputField::ResetValue() {
  valueIsChanged_ = false;
  UI_DebugMenu* panel = Panel();
  // The speed field gets its opening text back here, while the currency field is handed to the
  // panel along with its labels.
  if (DebugValue == DebugValues::FirstVariable) {
    if (engine::InputField* field = InputField.get()) field->SetText(InputfieldDefaultValue);
    if (panel) panel->ValuesWasReseted(ValueName.get(), CancelButtonObject());
    return;
  }
  if (panel) panel->ValuesWasReseted(InputField.get(), ValueName.get(), CancelButtonObject());
}

void UI_DebugInputField::SaveValueToSavesData() {
  const engine::InputField* field = InputField.get();
  if (!valueIsChanged_ || !field) return;
  switch (DebugValue) {
    case DebugValues::CurrencyAmount:
      if (PlayerSavesData* saves = GameManager::playerSavesData.get()) {
        // Only the flag is kept between edits, so the text is read again here. If it cannot be
        // read, the old amount stays.
        if (std::optional<int> amount = ReadCurrency(field->text())) saves->Currency_Amount = *amount;
      }
      break;
    case DebugValues::FirstVariable:
      if (GameplaySettings* settings = GameplaySettings::Instance.get()) {
        if (std::optional<float> speed = ReadSpeed(field->text())) {
          // The speed goes into the running settings and not into the saves, unlike the currency
          // amount.
          settings->mainPlayerMovingSpeed = *speed;
        }
      }
      break;
  }
}

void UI_DebugInputField::MenuClosed() {
  // Has to run before InitializeComponent looks the field up again. If another field were found
  // first, the old one would keep a listener that points to this object.
  if (engine::InputField* field = InputField.get()) field->valueChanged.RemoveListener(valueListener_);
  if (engine::Button* cancel = CancelButton.get()) cancel->clicked.RemoveListener(cancelListener_);
  valueListener_ = 0;
  cancelListener_ = 0;
}

}  // namespace game
