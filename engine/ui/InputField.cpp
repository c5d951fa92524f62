#include "engine/ui/InputField.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/TextLabel.h"

namespace engine {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Bytes after the first of a UTF-8 sequence.
bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte length of the UTF-8 character that starts with `lead` (1 for a stray byte).
std::size_t SequenceLength(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  if (b >= 0xC0) return 2;
  return 1;
}

// The character boundary before / after `at` in `text`.
std::size_t PreviousBoundary(const std::string& text, std::size_t at) {
  if (at == 0) return 0;
  std::size_t i = at - 1;
  while (i > 0 && IsContinuation(text[i])) --i;
  return i;
}
std::size_t NextBoundary(const std::string& text, std::size_t at) {
  if (at >= text.size()) return text.size();
  std::size_t i = at + 1;
  while (i < text.size() && IsContinuation(text[i])) ++i;
  return i;
}

}  // namespace

std::string InputField::Filter(std::string_view text, InputContentType type, int characterLimit) {
  std::string kept;
  kept.reserve(text.size());
  bool point = false;
  for (char c : text) {
    switch (type) {
      case InputContentType::Standard:
        kept += c;
        break;
      case InputContentType::IntegerNumber:
        if (IsDigit(c) || (c == '-' && kept.empty())) kept += c;
        break;
      case InputContentType::DecimalNumber:
        if (IsDigit(c) || (c == '-' && kept.empty())) {
          kept += c;
        } else if (c == '.' && !point) {
          point = true;
          kept += c;
        }
        break;
    }
  }
  if (characterLimit > 0) {
    // Cut before the first byte of the character past the limit, never inside a character.
    int characters = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (IsContinuation(kept[i])) continue;
      if (characters == characterLimit) {
        kept.resize(i);
        break;
      }
      ++characters;
    }
  }
  return kept;
}

void InputField::VisitFields(FieldVisitor& v) {
  UiControl::VisitFields(v);
  v.Field("text", text_);
  v.Field("characterLimit", characterLimit);
  v.Field("contentType", contentType);
  v.Field("textComponent", textComponent);
  v.Field("onValueChanged", onValueChanged);
  v.Field("onEndEdit", onEndEdit);
  v.Field("placeholder", placeholder);
  v.Field("caret", caret);
}

void InputField::OnAfterDeserialize() {
  // Data is held to the same rules as typing.
  text_ = Filter(text_, contentType, characterLimit);
}

void InputField::Awake() {
  UiControl::Awake();
  // Only a focused field reads the keyboard: the others stay out of the frame's Update calls.
  SetUpdating(focused_);
  ShowText();
  ShowFocus();
}

void InputField::Update() {
  if (!focused_) return;
  const Input& input = world().input;
  if (!input.inputString().empty()) ProcessTextInput(input.inputString());
  for (KeyCode key : {KeyCode::Backspace, KeyCode::Delete, KeyCode::LeftArrow, KeyCode::RightArrow,
                      KeyCode::Home, KeyCode::End, KeyCode::Return}) {
    // Return may end the focus (and a listener may destroy the field).
    if (!focused_) return;
    if (input.GetKeyDown(key)) ProcessKey(key);
  }
}

void InputField::OnEnable() {
  UiControl::OnEnable();
  ShowFocus();
}

void InputField::OnDisable() {
  UiControl::OnDisable();  // deselects, which ends the edit
  focused_ = false;
  SetUpdating(false);
}

void InputField::Click() {
  ActivateInputField();
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  EventSystem::Of(world()).SetSelected(this);
  caret_ = text_.size();
  if (focused_) return;
  focused_ = true;
  SetUpdating(true);
  ShowFocus();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  if (auto* events = world().GetSystem<EventSystem>(); events && events->selected() == this) {
    events->SetSelected(nullptr);  // comes back through OnDeselect
    return;
  }
  OnDeselect();
}

void InputField::OnDeselect() {
  if (!focused_) return;
  focused_ = false;
  SetUpdating(false);
  // A field being switched off is not rearranged under its own feet: OnEnable shows it anew.
  if (gameObject().activeInHierarchy() && enabled()) ShowFocus();
  // A field going away ends no edit: nobody is left to hear it.
  if (destroyPending() || gameObject().destroyPending()) return;
  EndEdit();
}

void InputField::SetCaretPosition(std::size_t position) {
  position = std::min(position, text_.size());
  while (position > 0 && position < text_.size() && IsContinuation(text_[position])) --position;
  caret_ = position;
}

void InputField::ProcessTextInput(std::string_view typed) {
  if (!focused_) return;
  std::string edited = text_;
  std::size_t at = caret_;
  for (std::size_t i = 0; i < typed.size();) {
    const std::size_t length = std::min(SequenceLength(typed[i]), typed.size() - i);
    const std::string_view character = typed.substr(i, length);
    i += length;
    if (length == 1 && (static_cast<unsigned char>(character[0]) < 0x20 || character[0] == 0x7F)) {
      continue;  // Return, Tab and the like are keys, not text
    }
    std::string candidate = edited;
    candidate.insert(at, character);
    // Kept only when the filter would keep it where it stands.
    if (Filter(candidate, contentType, characterLimit) != candidate) continue;
    edited = std::move(candidate);
    at += length;
  }
  if (edited != text_) Edit(std::move(edited), at);
}

void InputField::ProcessKey(KeyCode key) {
  if (!focused_) return;
  caret_ = std::min(caret_, text_.size());
  switch (key) {
    case KeyCode::Backspace:
      if (caret_ > 0) {
        const std::size_t from = PreviousBoundary(text_, caret_);
        std::string edited = text_;
        edited.erase(from, caret_ - from);
        // Removing may leave text the content type refuses ("-" before digits removed is fine,
        // a second point cannot appear): filter all the same.
        Edit(Filter(edited, contentType, characterLimit), from);
      }
      break;
    case KeyCode::Delete:
      if (caret_ < text_.size()) {
        std::string edited = text_;
        edited.erase(caret_, NextBoundary(text_, caret_) - caret_);
        Edit(Filter(edited, contentType, characterLimit), caret_);
      }
      break;
    case KeyCode::LeftArrow:
      caret_ = PreviousBoundary(text_, caret_);
      break;
    case KeyCode::RightArrow:
      caret_ = NextBoundary(text_, caret_);
      break;
    case KeyCode::Home:
      caret_ = 0;
      break;
    case KeyCode::End:
      caret_ = text_.size();
      break;
    case KeyCode::Return:
      DeactivateInputField();
      break;
    default:
      break;
  }
}

void InputField::Edit(std::string edited, std::size_t caretAfter) {
  const Ref<InputField> self(this);
  SetText(edited);
  // A listener may have destroyed the field or set another text.
  if (!self) return;
  SetCaretPosition(text_ == edited ? caretAfter : text_.size());
}

void InputField::ShowFocus() {
  if (GameObject* shown = caret.get(); shown && !shown->isAsset() && InWorld()) {
    if (shown->activeSelf() != focused_) shown->SetActive(focused_);
  }
  if (TextLabel* hint = placeholder.get(); hint && !hint->gameObject().isAsset() && InWorld()) {
    const bool show = text_.empty() && !focused_;
    if (hint->gameObject().activeSelf() != show) hint->gameObject().SetActive(show);
  }
}

void InputField::SetText(std::string_view text, bool notify) {
  std::string kept = Filter(text, contentType, characterLimit);
  if (kept == text_) return;
  text_ = std::move(kept);
  SetCaretPosition(caret_);
  ShowText();
  ShowFocus();
  if (!notify) return;
  const Ref<InputField> self(this);
  // A copy: a listener may change the text again while the others are still to hear this one.
  const std::string changed = text_;
  InvokePersistentCalls(onValueChanged, *this, "onValueChanged", MethodArgument::Of(changed));
  if (self) valueChanged.Invoke(changed);
}

void InputField::EndEdit() {
  const Ref<InputField> self(this);
  // A copy, as in SetText.
  const std::string ended = text_;
  InvokePersistentCalls(onEndEdit, *this, "onEndEdit", MethodArgument::Of(ended));
  if (self) endEdit.Invoke(ended);
}

void InputField::ShowText() {
  if (TextLabel* label = textComponent.get()) label->text = text_;
}

}  // namespace engine
