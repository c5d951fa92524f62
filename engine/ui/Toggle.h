#pragma once

#include <vector>

#include "engine/core/MethodRegistry.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class GameObject;

// An on/off switch; a click flips it. In JSON:
//
//   {"type": "Toggle", "isOn": true, "graphic": {"ref": "Sound Toggle/Checkmark"},
//    "onValueChanged": [{"target": {"ref": "Settings"}, "method": "SetSoundOn"}]}
//
// The graphic (a check mark) is active while the toggle is on. The persistent calls get the new
// value when their method takes a bool.
class Toggle : public UiControl {
 public:
  Ref<GameObject> graphic;
  std::vector<PersistentCall> onValueChanged;  // from data
  UiEvent<bool> valueChanged;                  // for code; not copied with the toggle

  bool isOn() const { return isOn_; }
  // A change shows on the graphic and, with notify, runs the persistent calls then the code
  // listeners. Setting the value it has already does nothing.
  void SetIsOn(bool value, bool notify = true);

  // Flips the value (notifying); nothing unless IsInteractable().
  void Click() override;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;

 private:
  void ShowGraphic();

  bool isOn_ = true;
};

}  // namespace engine
