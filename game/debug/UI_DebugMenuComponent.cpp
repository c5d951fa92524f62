/*
 * Supplies the lookups the controls share: label and cancel button from their own children, the
 * panel through its static Instance.
 */
#include "game/debug/UI_DebugMenuComponent.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/debug/UI_DebugMenu.h"

namespace game {

void UI_DebugMenuComponent::InitializeComponent() {
  ValueName = GetComponentInChildren<engine::TextLabel>(false);
  CancelButton = GetComponentInChildren<engine::Button>(true);
}

UI_DebugMenu* UI_DebugMenuComponent::Panel() {
  return UI_DebugMenu::Instance.get();
}

// Null when the control has no cancel button, which the panel's operations accept.
engine::GameObject* UI_DebugMenuComponent::CancelButtonObject() const {
  engine::Button* cancel = CancelButton.get();
  return cancel ? &cancel->gameObject() : nullptr;
}

}  // namespace game
