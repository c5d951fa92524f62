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
// Each bone of the destination keeps one set-up: the n-th component of a kind on a source bone
// goes to the n-th of that kind on its namesake, made when missing, overwritten when there, so
// running the copy again brings the destination up to date instead of stacking a second set
// of bodies and joints on it (a bone has one rigid body). Trigger colliders of the destination
// are its own sensors and are left alone; the copies are solid.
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
  // The names the copy gives something to (a bone with physics, the object of a joint's
  // connected body) that several objects of emptyMesh's hierarchy carry, each once, in the
  // source's hierarchy order: only the first of those objects receives it. Empty when a
  // reference is not set.
  std::vector<std::string> RepeatedDestinationNames() const;

  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
