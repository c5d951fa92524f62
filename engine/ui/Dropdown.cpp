#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace engine {

void DropdownOption::VisitFields(FieldVisitor& v) {
  v.Field("text", text);
  v.Field("image", image);
}

void Dropdown::VisitFields(FieldVisitor& v) {
  UiControl::VisitFields(v);
  v.Field("options", options);
  v.Field("value", value_);
  v.Field("captionText", captionText);
  v.Field("captionImage", captionImage);
  v.Field("onValueChanged", onValueChanged);
}

void Dropdown::OnAfterDeserialize() {
  value_ = Clamped(value_);
}

void Dropdown::Awake() {
  UiControl::Awake();
  RefreshShownValue();
}

int Dropdown::Clamped(int value) const {
  if (options.empty()) return 0;
  return std::clamp(value, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int value, bool notify) {
  value = Clamped(value);
  if (value == value_) return;
  value_ = value;
  RefreshShownValue();
  if (!notify) return;
  const Ref<Dropdown> self(this);
  InvokePersistentCalls(onValueChanged, *this, "onValueChanged", MethodArgument::Of(value));
  if (self) valueChanged.Invoke(value);
}

void Dropdown::RefreshShownValue() {
  value_ = Clamped(value_);
  const DropdownOption* shown = options.empty() ? nullptr : &options[value_];
  if (TextLabel* label = captionText.get()) label->text = shown ? shown->text : std::string();
  if (Image* image = captionImage.get()) image->sprite = shown ? shown->image : Ref<Texture>();
}

void Dropdown::Click() {
  if (!IsInteractable() || options.empty()) return;
  SetValue((value_ + 1) % static_cast<int>(options.size()));
}

}  // namespace engine
