#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MethodRegistry.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class TextLabel;

// What an input field accepts. IntegerNumber keeps digits and a leading minus; DecimalNumber
// also keeps the first decimal point.
enum class InputContentType : int { Standard, IntegerNumber, DecimalNumber };
constexpr auto EnumNames(InputContentType) {
  return std::array<std::string_view, 3>{"Standard", "IntegerNumber", "DecimalNumber"};
}

// A line of text the player may edit. Typing is still to come: for now the text changes through
// SetText, and EndEdit finishes an edit. In JSON:
//
//   {"type": "InputField", "text": "12", "contentType": "IntegerNumber", "characterLimit": 3,
//    "textComponent": {"ref": "Age/Text"},
//    "onEndEdit": [{"target": {"ref": "Profile"}, "method": "SetAge"}]}
//
// The text component mirrors the text. The persistent calls get the text when their method
// takes a string.
class InputField : public UiControl {
 public:
  int characterLimit = 0;  // in characters (UTF-8 code points); 0 for none
  InputContentType contentType = InputContentType::Standard;
  Ref<TextLabel> textComponent;
  std::vector<PersistentCall> onValueChanged;  // from data
  std::vector<PersistentCall> onEndEdit;
  UiEvent<const std::string&> valueChanged;  // for code; not copied with the field
  UiEvent<const std::string&> endEdit;

  const std::string& text() const { return text_; }
  // Keeps what the content type accepts, up to the character limit; any input is safe. A
  // change shows on the text component and, with notify, runs onValueChanged (the persistent
  // calls, then the code listeners).
  void SetText(std::string_view text, bool notify = true);
  // Ends an edit: runs onEndEdit with the current text.
  void EndEdit();

  // What SetText would keep of `text`.
  static std::string Filter(std::string_view text, InputContentType type, int characterLimit);

  // Takes the press (the field is a target); focusing for typing comes with the keyboard.
  void Click() override {}

  void VisitFields(FieldVisitor& v) override;
  void OnAfterDeserialize() override;
  void Awake() override;

 private:
  void ShowText();

  std::string text_;
};

}  // namespace engine
