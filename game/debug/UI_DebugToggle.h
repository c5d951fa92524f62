/*
 * Declares the toggle control, which adds a remembered default and two listener ids to the base
 * control's label, cancel button and changed flag.
 */
#pragma once

#include <array>
#include <string_view>

#include "engine/core/Ref.h"
#include "game/debug/UI_DebugMenuComponent.h"

namespace engine {
class Toggle;
}

namespace game {

// A debug switch: whether the demonstration hand follows the player's touches.
class UI_DebugToggle : public UI_DebugMenuComponent {
 public:
  enum class DebugValues : int { CreativesHand };

  DebugValues DebugValue = DebugValues::CreativesHand;
  engine::Ref<engine::Toggle> Toggle;
  // The state shown at opening: edits are compared with it and ResetValue returns to it.
  bool ToggleDefaultValue = false;

  void InitializeComponent() override;
  void ResetValue() override;
  void SaveValueToSavesData() override;
  void MenuClosed() override;

  void VisitFields(engine::FieldVisitor& v) override;

 private:
  // The argument is ignored; the toggle itself is read.
  void ValueWasChanged(bool value);
  bool ToggleValueIsDefault() const;
  void CancelButtonPressed() { ResetValue(); }

  // Kept so that MenuClosed can remove exactly the listeners InitializeComponent added.
  int valueListener_ = 0;
  int cancelListener_ = 0;
};

// Names stand in enumerator order, so a new enumerator needs its name at the same position.
constexpr auto EnumNames(UI_DebugToggle::DebugValues) {
  return std::array<std::string_view, 1>{"CreativesHand"};
}

}  // namespace game
