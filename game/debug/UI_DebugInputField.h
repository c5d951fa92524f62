#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "game/debug/UI_DebugMenuComponent.h"

namespace engine {
class InputField;
}

namespace game {

// A debug value typed into a field: the currency amount (a whole number; the field opens empty,
// empty meaning no change) or the walking speed (a decimal number above zero; the field opens
// on the current speed). Text that does not read as such a number is shown as invalid and is
// never saved.
class UI_DebugInputField : public UI_DebugMenuComponent {
 public:
  enum class DebugValues : int { CurrencyAmount, FirstVariable };

  DebugValues DebugValue = DebugValues::CurrencyAmount;
  engine::Ref<engine::InputField> InputField;
  std::string InputfieldDefaultValue;

  void InitializeComponent() override;
  void ResetValue() override;
  void SaveValueToSavesData() override;
  void MenuClosed() override;

  void VisitFields(engine::FieldVisitor& v) override;

  // The text as the value it stands for; nothing when it does not read as one.
  static std::optional<int> ReadCurrency(std::string_view text);
  static std::optional<float> ReadSpeed(std::string_view text);

 private:
  void ValueWasChanged(const std::string& text);
  bool InputFieldValueIsDefault() const;
  bool InputFieldValueIsValid() const;
  void CancelButtonPressed() { ResetValue(); }

  int valueListener_ = 0;
  int cancelListener_ = 0;
};

constexpr auto EnumNames(UI_DebugInputField::DebugValues) {
  return std::array<std::string_view, 2>{"CurrencyAmount", "FirstVariable"};
}

}  // namespace game
