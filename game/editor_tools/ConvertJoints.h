#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

// Editor tool: replaces the character joints of a ragdoll by configurable joints with the
// limits taken from them, at the same anchors. Takes no part in play.
class ConvertJoints : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> ragdollCharacter;

  // Converts every character joint of the active objects of ragdollCharacter's hierarchy; a
  // rig without any only logs the success line. False when ragdollCharacter is not set.
  bool ConvertToConfigurableJoints();
  // For the editor's run button: true while ragdollCharacter is not set.
  bool ActiveButton() const { return !ragdollCharacter; }

  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
