#include "engine/ui/InputField.h"

#include "engine/core/FieldVisitor.h"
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
}

void InputField::OnAfterDeserialize() {
  // Data is held to the same rules as typing.
  text_ = Filter(text_, contentType, characterLimit);
}

void InputField::Awake() {
  UiControl::Awake();
  ShowText();
}

void InputField::SetText(std::string_view text, bool notify) {
  std::string kept = Filter(text, contentType, characterLimit);
  if (kept == text_) return;
  text_ = std::move(kept);
  ShowText();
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
