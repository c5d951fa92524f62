#include "engine/ui/Button.h"

#include "engine/core/FieldVisitor.h"
#include "engine/ui/Image.h"

namespace engine {

void Button::VisitFields(FieldVisitor& v) {
  UiControl::VisitFields(v);
  v.Field("onClick", onClick);
  v.Field("targetGraphic", targetGraphic);
  v.Field("normalColor", normalColor);
  v.Field("pressedColor", pressedColor);
  v.Field("disabledColor", disabledColor);
}

void Button::Click() {
  if (!IsInteractable()) return;
  const Ref<Button> self(this);
  InvokePersistentCalls(onClick, *this, "onClick");
  // A call may have destroyed the button outright.
  if (self) clicked.Invoke();
}

void Button::OnEnable() {
  UiControl::OnEnable();
  shown_ = Look::Unset;
  RefreshLook();
}

void Button::Update() {
  // interactable is a plain field: its changes are noticed here.
  RefreshLook();
}

void Button::OnPressedChanged() {
  RefreshLook();
}

void Button::RefreshLook() {
  const Look look = !IsInteractable() ? Look::Disabled : pressed() ? Look::Pressed : Look::Normal;
  Image* graphic = targetGraphic.get();
  // A graphic set or swapped later takes the look at once.
  if (!graphic || (look == shown_ && graphic == shownOn_)) return;
  shown_ = look;
  shownOn_ = graphic;
  graphic->color = look == Look::Disabled  ? disabledColor
                   : look == Look::Pressed ? pressedColor
                                           : normalColor;
}

}  // namespace engine
