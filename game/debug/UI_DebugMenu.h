#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"

namespace engine {
class Button;
class Dropdown;
class GameObject;
class InputField;
class TextLabel;
}  // namespace engine

namespace game {

class UI_DebugMenuComponent;

// The makers' debug panel: a set of controls that edit the saved progress and a few live
// settings, applied together by the save-changes button (which then reloads the scene into the
// chosen level) or thrown away by reset (which deletes the save file and reloads). It lives in
// the UI manager's tree and survives reloads with it.
//
// The buttons are wired in the UI template; these operations neither show nor hide the panel.
class UI_DebugMenu : public engine::Behaviour {
 public:
  static inline thread_local engine::Ref<UI_DebugMenu> Instance;  // the panel last opened

  bool showFPSCount = true;
  engine::Ref<engine::Button> saveChangesButton;
  const engine::Color defaultDebugColor{0.84f, 0.84f, 0.84f, 1};
  std::vector<engine::Ref<UI_DebugMenuComponent>> DebugMenuComponents;

  // The colours of a name label: changed, and holding text that cannot be saved.
  static constexpr engine::Color CHANGED_COLOR{0, 1, 0, 1};
  static constexpr engine::Color INVALID_COLOR{1, 0.35f, 0.3f, 1};

  void OpenDebugPanel();
  void CloseDebugPanel();
  void SaveChangesButtonWasPressed();
  void ResetButtonWasPressed();

  // What the controls report, always to Instance.
  void ValueWasChanges(engine::TextLabel* valueName, engine::GameObject* cancelButton);
  void ValuesWasReseted(engine::TextLabel* valueName, engine::GameObject* cancelButton);
  void ValuesWasReseted(engine::Dropdown* dropdown, engine::TextLabel* valueName,
                        engine::GameObject* cancelButton);
  void ValuesWasReseted(engine::InputField* inputField, engine::TextLabel* valueName,
                        engine::GameObject* cancelButton);
  // The control holds text that does not read as its value: the label turns red, the cancel
  // button shows, and the control counts as unchanged (it saves nothing).
  void ValueWasInvalid(engine::TextLabel* valueName, engine::GameObject* cancelButton);

  // Switches the frames-per-second label off, whatever showFPSCount says.
  void DisableFPS();

  void VisitFields(engine::FieldVisitor& v) override;

 private:
  // Applies showFPSCount to the label (for whoever edits the panel's template).
  void ShowFPSChanged();
  void SetFPS(bool shown);
  void UpdateSaveChangesButton();
};

}  // namespace game
