/*
 * Keeps an on/off value and its check mark in step: a click goes through SetIsOn, which stores the
 * value, updates the graphic, then notifies.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"

namespace engine {

void Toggle::VisitFields(FieldVisitor& v) {
  UiControl::VisitFields(v);
  v.Field("isOn", isOn_);
  v.Field("graphic", graphic);
  v.Field("onValueChanged", onValueChanged);
}

void Toggle::Awake() {
  UiControl::Awake();
  ShowGraphic();
}

void Toggle::SetIsOn(bool value, bool notify) {
  // Also stops a listener that sets the same value back from looping.
  if (value == isOn_) return;
  isOn_ = value;
  ShowGraphic();
  if (!notify) return;
  // A persistent call may destroy this toggle, so self is tested before valueChanged is touched.
  const Ref<Toggle> self(this);
  InvokePersistentCalls(onValueChanged, *this, "onValueChanged", MethodArgument::Of(value));
  if (self) valueChanged.Invoke(value);
}

void Toggle::Click() {
  if (!IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::ShowGraphic() {
  GameObject* shown = graphic.get();
  // A template's check mark is left alone: only scene objects are switched.
  if (!shown || shown->isAsset() || !InWorld()) return;
  if (shown->activeSelf() != isOn_) shown->SetActive(isOn_);
}

}  // namespace engine
