#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MethodRegistry.h"
#include "engine/input/Input.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class GameObject;
class TextLabel;

// What an input field accepts. IntegerNumber keeps digits and a leading minus; DecimalNumber
// also keeps the first decimal point.
enum class InputContentType : int { Standard, IntegerNumber, DecimalNumber };
constexpr auto EnumNames(InputContentType) {
  return std::array<std::string_view, 3>{"Standard", "IntegerNumber", "DecimalNumber"};
}

// A line of text the player may edit. A click focuses the field (the event system's selected
// control) with the caret at the end; while focused it takes the keyboard: typed characters go
// in at the caret (what the content type refuses is dropped), Backspace and Delete remove a
// character, the arrows, Home and End move the caret. Return ends the edit and gives up the
// focus; so does any loss of focus (a press elsewhere, the field disabled). In JSON:
//
//   {"type": "InputField", "text": "12", "contentType": "IntegerNumber", "characterLimit": 3,
//    "textComponent": {"ref": "Age/Text"}, "placeholder": {"ref": "Age/Placeholder"},
//    "caret": {"ref": "Age/Caret"},
//    "onEndEdit": [{"target": {"ref": "Profile"}, "method": "SetAge"}]}
//
// The text component mirrors the text. The placeholder label is shown while the text is empty
// and the field not focused; the caret object while the field is focused (the renderer places
// it from caretPosition()). The persistent calls get the text when their method takes a string.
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

  bool isFocused() const { return focused_; }
  // The caret, as a byte offset into text() at a character boundary.
  std::size_t caretPosition() const { return caret_; }
  void SetCaretPosition(std::size_t position);
  // Takes the keyboard, the caret at the end; nothing unless IsInteractable().
  void ActivateInputField();
  // Gives the keyboard up and ends the edit (EndEdit); nothing when not focused.
  void DeactivateInputField();

  // The keyboard's way in, while focused (otherwise ignored). Update feeds the world's input
  // through these; a window's text and key events may call them directly.
  // Inserts typed characters (UTF-8) at the caret, each kept only if the content type and the
  // character limit let the text take it; control characters are dropped.
  void ProcessTextInput(std::string_view typed);
  // Backspace, Delete, LeftArrow, RightArrow, Home, End, Return; other keys are ignored.
  void ProcessKey(KeyCode key);

  // What SetText would keep of `text`.
  static std::string Filter(std::string_view text, InputContentType type, int characterLimit);

  // Focuses the field (ActivateInputField).
  void Click() override;
  void OnDeselect() override;

  void VisitFields(FieldVisitor& v) override;
  void OnAfterDeserialize() override;
  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

  Ref<TextLabel> placeholder;
  Ref<GameObject> caret;

 private:
  void ShowText();
  void ShowFocus();
  // Sets the text the keyboard made, the caret where it ends up; notifies like SetText.
  void Edit(std::string edited, std::size_t caretAfter);

  std::string text_;
  std::size_t caret_ = 0;
  bool focused_ = false;
};

}  // namespace engine
