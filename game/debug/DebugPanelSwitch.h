#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace game {

// Shows and hides the debug panel for its buttons (the panel's own operations leave that to
// the layout), and lets the backquote key stand for the open and close buttons. The open button
// comes with the template switched off and is shown from the first frame on (see Start).
class DebugPanelSwitch : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Button> openButton;
  engine::Ref<engine::Button> closeButton;

  void ShowPanel();
  void HidePanel();

  void Start() override;
  void Update() override;
  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
