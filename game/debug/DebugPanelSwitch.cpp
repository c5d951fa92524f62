#include "game/debug/DebugPanelSwitch.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"

namespace game {

void DebugPanelSwitch::VisitFields(engine::FieldVisitor& v) {
  v.Field("panel", panel);
  v.Field("openButton", openButton);
  v.Field("closeButton", closeButton);
}

void DebugPanelSwitch::ShowPanel() {
  if (engine::GameObject* shown = panel.get()) shown->SetActive(true);
}

void DebugPanelSwitch::HidePanel() {
  if (engine::GameObject* shown = panel.get()) shown->SetActive(false);
}

void DebugPanelSwitch::Start() {
  // Until the first layout pass at the end of the first frame, every rectangle of a new UI sits
  // at the canvas origin, and the open button, drawn over the screens, would take a press meant
  // for them there. Shown from Start, it first takes presses once it is in its place.
  if (engine::Button* open = openButton.get()) open->gameObject().SetActive(true);
}

void DebugPanelSwitch::Update() {
  if (!world().input.GetKeyDown(engine::KeyCode::BackQuote)) return;
  // Through the buttons, so the key does exactly what a click does.
  const engine::GameObject* shown = panel.get();
  const engine::Ref<engine::Button>& button = shown && shown->activeSelf() ? closeButton : openButton;
  if (engine::Button* pressed = button.get()) pressed->Click();
}

}  // namespace game
