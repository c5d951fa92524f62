/*
 * Runs one editing session of the panel. Opening gathers the controls below this object and
 * initialises them; from then on they report edits back here, and the panel recolours their
 * labels, shows or hides their cancel buttons and switches the save button. That button is the
 * shared result: a reported change turns it on, and it goes off again once no control counts as
 * changed. Saving and resetting both finish by closing, which puts each control back and drops its
 * listeners.
 */
#include "game/debug/UI_DebugMenu.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLabel.h"
#include "game/debug/UI_DebugFPS.h"
#include "game/debug/UI_DebugMenuComponent.h"
#include "game/progression/GameManager.h"
#include "game/progression/SaveSystem.h"
#include "game/ui/UIManager.h"

namespace game {

void UI_DebugMenu::VisitFields(engine::FieldVisitor& v) {
  v.Field("showFPSCount", showFPSCount);
  v.Field("saveChangesButton", saveChangesButton);
}

void UI_DebugMenu::OpenDebugPanel() {
  // Set first, because the controls find the panel through Instance when they report.
  Instance = this;
  if (engine::Button* save = saveChangesButton.get()) save->interactable = false;
  std::vector<UI_DebugMenuComponent*> found;
  // The flag takes in controls on inactive objects as well.
  GetComponentsInChildren<UI_DebugMenuComponent>(found, true);
  DebugMenuComponents.assign(found.begin(), found.end());
  // Each control shows its value before it listens, so opening marks nothing as changed.
  for (const auto& component : DebugMenuComponents) {
    if (component) component->InitializeComponent();
  }
}

void UI_DebugMenu::CloseDebugPanel() {
  for (const auto& component : DebugMenuComponents) {
    if (UI_DebugMenuComponent* c = component.get()) {
      // Resetting comes before MenuClosed, so it still runs with the control's listeners attached.
      c->ResetValue();
      c->MenuClosed();
    }
  }
}

void UI_DebugMenu::SaveChangesButtonWasPressed() {
  for (const auto& component : DebugMenuComponents) {
    if (component) component->SaveValueToSavesData();
  }
  // Runs after the controls have stored their values, so the save can include them. The close has
  // to stay last: its ResetValue clears the changed flags that decide what a control stores.
  GameManager::SavePlayer();
  if (UIManager* ui = UIManager::Instance.get()) ui->ReloadSceneButton();
  CloseDebugPanel();
}

void UI_DebugMenu::ResetButtonWasPressed() {
  SaveSystem::DeleteSaves();
  if (UIManager* ui = UIManager::Instance.get()) ui->ReloadSceneButton();
  CloseDebugPanel();
}

void UI_DebugMenu::ValueWasChanges(engine::TextLabel* valueName, engine::GameObject* cancelButton) {
  if (valueName) valueName->color = CHANGED_COLOR;
  if (cancelButton) cancelButton->SetActive(true);
  if (engine::Button* save = saveChangesButton.get()) save->interactable = true;
}

void UI_DebugMenu::ValuesWasReseted(engine::TextLabel* valueName, engine::GameObject* cancelButton) {
  if (valueName) valueName->color = defaultDebugColor;
  if (cancelButton) cancelButton->SetActive(false);
  UpdateSaveChangesButton();
}

void UI_DebugMenu::ValuesWasReseted(engine::Dropdown* dropdown, engine::TextLabel* valueName,
                                    engine::GameObject* cancelButton) {
  // Index 0 is the unchanged choice for a dropdown reset through this overload.
  if (dropdown) dropdown->SetValue(0);
  ValuesWasReseted(valueName, cancelButton);
}

void UI_DebugMenu::ValuesWasReseted(engine::InputField* inputField, engine::TextLabel* valueName,
                                    engine::GameObject* cancelButton) {
  if (inputField) inputField->SetText("");
  ValuesWasReseted(valueName, cancelButton);
}

void UI_DebugMenu::ValueWasInvalid(engine::TextLabel* valueName, engine::GameObject* cancelButton) {
  if (valueName) valueName->color = INVALID_COLOR;
  if (cancelButton) cancelButton->SetActive(true);
  // This control's text cannot be saved, but another control may still hold a good change, so the
  // button is worked out again instead of being switched off.
  UpdateSaveChangesButton();
}

// Can only switch the button off. With two controls changed, resetting one finds the other and
// leaves the button on; resetting the second lets the loop finish and turns it off. Callers must
// clear their own changed flag before reporting.
void UI_DebugMenu::UpdateSaveChangesButton() {
  engine::Button* save = saveChangesButton.get();
  if (!save) return;
  for (const auto& component : DebugMenuComponents) {
    if (component && component->ValueIsChanged()) return;  // left as it is
  }
  save->interactable = false;
}

void UI_DebugMenu::DisableFPS() {
  SetFPS(false);
}

void UI_DebugMenu::ShowFPSChanged() {
  SetFPS(showFPSCount);
}

void UI_DebugMenu::SetFPS(bool shown) {
  // Inactive objects are searched too, otherwise a label once hidden could not be found to show it
  // again.
  UI_DebugFPS* fps = GetComponentInChildren<UI_DebugFPS>(true);
  if (!fps) return;
  fps->SetEnabled(shown);
  fps->gameObject().SetActive(shown);
}

}  // namespace game
