#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

// Editor tool: copies the physics set-up of a finished ragdoll (colliders, rigid bodies,
// character joints) onto a second rig with the same bone names. Takes no part in play.
//
// Each run adds what the source carries and replaces nothing: running it again on the same
// destination gives its bones a second set of colliders, bodies and joints (DestinationHasSetUp
// tells beforehand). The copied colliders are solid.
//
// Bones are matched by name alone (objectWithName): where the destination has several objects
// with a bone's name, the first in hierarchy order receives everything for that name.
//
// Every name is checked before anything changes: a source bone without a namesake in the
// destination, or a joint whose connected body has none, stops the copy with an error and the
// destination as it was.
class RagdollCopyPast : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> emptyMesh;  // destination rig, without physics
  engine::Ref<engine::GameObject> ragdoll;    // source rig

  // Runs the copy. False when it could not (a reference not set, a name missing).
  bool CopyRagdollComponents();
  // The first active object named `objectName` in emptyMesh's hierarchy (root included,
  // hierarchy order), or null.
  engine::GameObject* objectWithName(std::string_view objectName) const;
  // Whether an active object of emptyMesh's hierarchy already carries a rigid body, a joint or
  // a solid collider (a trigger is the rig's own sensor, not a set-up), so that a copy adds a
  // second set.
  bool DestinationHasSetUp() const;
  // The names the copy gives something to (a bone with physics, the object of a joint's
  // connected body) that several objects of emptyMesh's hierarchy carry, each once, in the
  // source's hierarchy order: only the first of those objects receives it. Empty when a
  // reference is not set.
  std::vector<std::string> RepeatedDestinationNames() const;

  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
