#pragma once

#include <vector>

#include "engine/core/MethodRegistry.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Image;

// A control that runs its calls when clicked. In JSON:
//
//   {"type": "Button", "interactable": true, "targetGraphic": {"ref": "Start Button"},
//    "onClick": [{"target": {"ref": "UI"}, "component": "UIManager",
//                 "method": "StartGameplayButtonPressed"}]}
//
// The target graphic, when set, takes normalColor, pressedColor or disabledColor as the
// button's state changes (and only then, so code may recolour it in between).
class Button : public UiControl {
 public:
  std::vector<PersistentCall> onClick;  // from data
  UiEvent<> clicked;                    // for code; not copied with the button

  Ref<Image> targetGraphic;
  Color normalColor = Color::white();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // The persistent calls in order, then the code listeners; nothing unless IsInteractable().
  void Click() override;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void Update() override;

 protected:
  void OnPressedChanged() override;

 private:
  enum class Look : int { Unset, Normal, Pressed, Disabled };
  void RefreshLook();

  Look shown_ = Look::Unset;
  const Image* shownOn_ = nullptr;  // compared only, never followed
};

}  // namespace engine
