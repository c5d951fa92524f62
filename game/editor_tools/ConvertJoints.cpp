/*
 * Gathers the character joints of the rig's active objects, then for each adds a configurable
 * joint on the same object, fills it from the old one and destroys the old one. The twist range
 * becomes the X limits and the first swing limit the Y limit.
 */
#include "game/editor_tools/ConvertJoints.h"

#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Log.h"
#include "game/editor_tools/EditorHierarchy.h"

namespace game {

void ConvertJoints::VisitFields(engine::FieldVisitor& v) {
  v.Field("ragdollCharacter", ragdollCharacter);
}

bool ConvertJoints::ConvertToConfigurableJoints() {
  engine::GameObject* rig = ragdollCharacter.get();
  if (!rig) return false;
  std::vector<engine::GameObject*> objects;
  CollectHierarchy(*rig, true, true, objects);
  std::vector<engine::CharacterJoint*> joints;
  // The whole list is built before the first joint is replaced, so the search never runs over a
  // half-converted rig.
  for (engine::GameObject* object : objects) object->GetComponents(joints);
  for (engine::CharacterJoint* from : joints) {
    using Motion = engine::ConfigurableJointMotion;
    auto* to = from->gameObject().AddComponent<engine::ConfigurableJoint>();
    to->connectedBody = from->connectedBody.get();
    to->axis = from->axis;
    // Where the joint sits, too: without it a limb anchored off its origin would pivot about
    // the origin once converted.
    to->anchor = from->anchor;
    to->connectedAnchor = from->connectedAnchor;
    // The old swing axis becomes the second axis, about which the Y limit below works.
    to->secondaryAxis = from->swingAxis;
    // The bodies may not slide apart, only turn within limits, as in a ragdoll's joint.
    to->xMotion = to->yMotion = to->zMotion = Motion::Locked;
    to->angularXMotion = to->angularYMotion = to->angularZMotion = Motion::Limited;
    // A twist range of -20 to 70, for example, becomes a low X limit of -20 and a high one of 70.
    to->lowAngularXLimit = from->lowTwistLimit;
    to->highAngularXLimit = from->highTwistLimit;
    to->angularYLimit = from->swing1Limit;
    // The Z limit keeps the new joint's own default.
    to->enablePreprocessing = false;
    to->projectionMode = engine::JointProjectionMode::PositionAndRotation;
    // Must follow the copying, since the old joint is gone at once; this also leaves no object
    // held by both joints.
    engine::DestroyImmediate(from);
  }
  engine::Log::Warning("Converting joints : OPERATION SUCCESSED!");
  return true;
}

}  // namespace game
