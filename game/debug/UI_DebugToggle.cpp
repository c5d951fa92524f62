/*
 * Ties a toggle widget to the UI manager's showCreativesHand flag. Opening copies the flag into
 * the widget and remembers it as the default; each later flip is compared with that default and
 * reported to the panel as a change or a reset. The flag itself is written only on save, and
 * closing removes the listeners.
 */
#include "game/debug/UI_DebugToggle.h"

#include "engine/core/FieldVisitor.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/debug/UI_DebugMenu.h"
#include "game/ui/UIManager.h"

namespace game {

void UI_DebugToggle::VisitFields(engine::FieldVisitor& v) {
  v.Field("DebugValue", DebugValue);
}

void UI_DebugToggle::InitializeComponent() {
  MenuClosed();  // opened again without a close: still one listener each
  UI_DebugMenuComponent::InitializeComponent();
  Toggle = GetComponentInChildren<engine::Toggle>(false);
  engine::Toggle* toggle = Toggle.get();
  if (!toggle) return;
  const UIManager* ui = UIManager::Instance.get();
  // Without a UI manager the toggle starts off. The listener is added further down, so this first
  // value cannot count as an edit.
  toggle->SetIsOn(ui && ui->showCreativesHand, false);
  ToggleDefaultValue = toggle->isOn();
  valueListener_ = toggle->valueChanged.AddListener([this](bool value) { ValueWasChanged(value); });
  if (engine::Button* cancel = CancelButton.get()) {
    cancelListener_ = cancel->clicked.AddListener([this] { CancelButtonPressed(); });
  }
}

bool UI_DebugToggle::ToggleValueIsDefault() const {
  const engine::Toggle* toggle = Toggle.get();
  return !toggle || toggle->isOn() == ToggleDefaultValue;
}

void UI_DebugToggle::ValueWasChanged(bool) {
  // Flipping back by hand equals cancelling: with a default of off, on marks a change and off
  // again clears it.
  if (ToggleValueIsDefault()) {
    ResetValue();
    return;
  }
  valueIsChanged_ = true;
  if (UI_DebugMenu* panel = Panel()) panel->ValueWasChanges(ValueName.get(), CancelButtonObject());
}

void UI_DebugToggle::ResetValue() {
  // Cleared before the panel is told, since the panel then scans these flags and would otherwise
  // keep the save button on because of this control.
  valueIsChanged_ = false;
  if (engine::Toggle* toggle = Toggle.get()) toggle->SetIsOn(ToggleDefaultValue);
  if (UI_DebugMenu* panel = Panel()) panel->ValuesWasReseted(ValueName.get(), CancelButtonObject());
}

void UI_DebugToggle::SaveValueToSavesData() {
  const engine::Toggle* toggle = Toggle.get();
  UIManager* ui = UIManager::Instance.get();
  if (!valueIsChanged_ || !toggle || !ui) return;
  // Goes to the live UI manager, not into the save system.
  ui->showCreativesHand = toggle->isOn();
}

void UI_DebugToggle::MenuClosed() {
  if (engine::Toggle* toggle = Toggle.get()) toggle->valueChanged.RemoveListener(valueListener_);
  if (engine::Button* cancel = CancelButton.get()) cancel->clicked.RemoveListener(cancelListener_);
  // Zero stands for not listening, the state in which InitializeComponent's own call finds a
  // control opened for the first time.
  valueListener_ = 0;
  cancelListener_ = 0;
}

}  // namespace game
