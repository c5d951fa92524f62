#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class GameObject;
class TextLabel;
}  // namespace engine

namespace game {

class UI_DebugMenu;

// One editable value of the debug panel: a widget (dropdown, input field or toggle), a name
// label and a cancel button. The panel calls the four operations; the kinds fill them in.
class UI_DebugMenuComponent : public engine::Behaviour {
 public:
  engine::Ref<engine::TextLabel> ValueName;  // the first label among the active objects
  engine::Ref<engine::Button> CancelButton;  // the first button, inactive ones included

  bool ValueIsChanged() const { return valueIsChanged_; }

  // Finds the name label and the cancel button; the kinds then set their widget up and only
  // then listen to it.
  virtual void InitializeComponent();
  virtual void ResetValue() {}
  virtual void SaveValueToSavesData() {}
  // Removes every listener the control added.
  virtual void MenuClosed() {}

 protected:
  // The panel the controls report to; null when no panel was opened.
  static UI_DebugMenu* Panel();
  engine::GameObject* CancelButtonObject() const;

  bool valueIsChanged_ = false;
};

}  // namespace game
