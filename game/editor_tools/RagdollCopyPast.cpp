/*
 * Copies colliders, rigid bodies and character joints from a ragdoll onto a bare rig, pairing
 * objects by name among the active ones, roots included. It works in three passes: a check that
 * collects everything the destination lacks and stops before any change, then colliders and
 * bodies, then the joints that link those bodies. The later passes rely on the check and use some
 * lookups without testing them again. The two query methods change nothing and describe the
 * destination before a copy.
 */
#include "game/editor_tools/RagdollCopyPast.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Log.h"
#include "game/editor_tools/EditorHierarchy.h"

namespace game {

namespace {

using engine::GameObject;

// Whether the copy gives `bone`'s namesake anything.
bool GivesSetUp(const GameObject& bone) {
  // Character joints are the only joints named here because the copy carries over no other kind.
  return bone.GetComponent<engine::Collider>() || bone.GetComponent<engine::Rigidbody>() ||
         bone.GetComponent<engine::CharacterJoint>();
}

}  // namespace

void RagdollCopyPast::VisitFields(engine::FieldVisitor& v) {
  v.Field("emptyMesh", emptyMesh);
  v.Field("ragdoll", ragdoll);
}

GameObject* RagdollCopyPast::objectWithName(std::string_view objectName) const {
  GameObject* root = emptyMesh.get();
  if (!root) return nullptr;
  std::vector<GameObject*> objects;
  // Only active objects are candidates, so a bone whose sole namesake is inactive counts as
  // missing.
  CollectHierarchy(*root, true, true, objects);
  for (GameObject* object : objects) {
    if (object->name() == objectName) return object;
  }
  return nullptr;
}

// Tells whether the destination already carries physics. Trigger colliders alone do not count,
// while a joint of any kind does. CopyRagdollComponents does not ask this itself.
bool RagdollCopyPast::DestinationHasSetUp() const {
  if (!emptyMesh) return false;
  std::vector<GameObject*> objects;
  CollectHierarchy(*emptyMesh, true, true, objects);
  for (const GameObject* object : objects) {
    std::vector<engine::Collider*> colliders;
    object->GetComponents(colliders);
    const bool solid = std::any_of(colliders.begin(), colliders.end(),
                                   [](const engine::Collider* c) { return !c->isTrigger; });
    if (solid || object->GetComponent<engine::Rigidbody>() ||
        object->GetComponent<engine::Joint>()) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> RagdollCopyPast::RepeatedDestinationNames() const {
  std::vector<std::string> repeated;
  if (!emptyMesh || !ragdoll) return repeated;
  auto check = [&](const std::string& name) {
    // Records a name once, and only when the destination has at least two active objects carrying
    // it.
    if (std::find(repeated.begin(), repeated.end(), name) == repeated.end() &&
        CountNamed(*emptyMesh, true, true, name) > 1) {
      repeated.push_back(name);
    }
  };
  std::vector<GameObject*> bones;
  CollectHierarchy(*ragdoll, true, true, bones);
  for (const GameObject* bone : bones) {
    if (GivesSetUp(*bone)) check(bone->name());
    std::vector<engine::CharacterJoint*> joints;
    bone->GetComponents(joints);
    for (const engine::CharacterJoint* joint : joints) {
      if (const engine::Rigidbody* connected = joint->connectedBody.get()) {
        // Connected bodies are looked up by name as well, so an ambiguous name here could tie a
        // joint to the wrong object even if the bone itself is unique.
        check(connected->gameObject().name());
      }
    }
  }
  return repeated;
}

bool RagdollCopyPast::CopyRagdollComponents() {
  GameObject* source = ragdoll.get();
  // An unset reference also gives false, but without the error message that a failed check logs.
  if (!emptyMesh || !source) return false;
  std::vector<GameObject*> bones;
  CollectHierarchy(*source, true, true, bones);

  // Every name first, so that a missing one changes nothing.
  std::vector<std::string> missing;
  // Notes a lacking object and lets the check go on, so that one run reports all the gaps
  // together.
  auto need = [&](const GameObject& bone, const std::string& why) {
    if (!objectWithName(bone.name())) {
      missing.push_back("an active object \"" + bone.name() + "\" (" + why + ")");
    }
  };
  for (GameObject* bone : bones) {
    // A bone without physics needs no namesake, so extra helper objects in the ragdoll do not stop
    // the copy.
    if (GivesSetUp(*bone)) need(*bone, "a bone of " + source->name());
    std::vector<engine::CharacterJoint*> joints;
    bone->GetComponents(joints);
    for (engine::CharacterJoint* joint : joints) {
      engine::Rigidbody* connected = joint->connectedBody.get();
      // The joint pass follows this reference without testing it, so an unset one has to stop the
      // copy here.
      if (!connected) {
        missing.push_back("the connected body of the joint on \"" + bone->name() + "\" (not set)");
      } else if (GameObject* other = objectWithName(connected->gameObject().name()); !other) {
        need(connected->gameObject(), "connected to the joint on " + bone->name());
      } else if (!other->GetComponent<engine::Rigidbody>() &&
                 std::find(bones.begin(), bones.end(), &connected->gameObject()) == bones.end()) {
        // The connected object needs a body by the time joints are made. Either it has one
        // already, or the body belongs to an active bone of the ragdoll and the copy will add it.
        // A forearm joined to an upper arm inside the ragdoll passes with a bare destination; one
        // joined to a body outside it passes only if the namesake already has a body.
        missing.push_back("a rigid body on \"" + other->name() + "\" (connected to the joint on " +
                          bone->name() + ")");
      }
    }
  }
  if (!missing.empty()) {
    std::string message = "RAGDOLL COPY PAST STOPPED: " + emptyMesh->name() + " lacks";
    // Joins the entries with commas, the first after a space: two gaps read as "lacks A, B".
    for (std::size_t i = 0; i < missing.size(); ++i) message += (i ? ", " : " ") + missing[i];
    message += "; nothing was changed";
    engine::Log::Error(message);
    return false;
  }

  for (GameObject* bone : bones) {
    GameObject* found = objectWithName(bone->name());
    if (!found) continue;  // a bone without physics, checked above otherwise
    GameObject& dst = *found;
    // The shapes are tested independently, so a bone with both a box and a capsule gives both.
    if (auto* from = bone->GetComponent<engine::BoxCollider>()) {
      auto* to = dst.AddComponent<engine::BoxCollider>();
      // The copy is solid whatever the source collider says.
      to->isTrigger = false;
      to->center = from->center.value();
      to->size = from->size.value();
    }
    if (auto* from = bone->GetComponent<engine::SphereCollider>()) {
      // The namesake's own scale is left alone; centre and radius are taken over as plain numbers,
      // so rigs scaled differently get differently sized shapes.
      auto* to = dst.AddComponent<engine::SphereCollider>();
      to->isTrigger = false;
      to->center = from->center.value();
      to->radius = from->radius.value();
    }
    if (auto* from = bone->GetComponent<engine::CapsuleCollider>()) {
      auto* to = dst.AddComponent<engine::CapsuleCollider>();
      to->isTrigger = false;
      to->center = from->center.value();
      to->radius = from->radius.value();
      to->height = from->height.value();
      to->direction = from->direction.value();
    }
    if (auto* from = bone->GetComponent<engine::Rigidbody>()) {
      auto* to = dst.AddComponent<engine::Rigidbody>();
      to->useGravity = true;
      // Gravity and the kinematic state are fixed here, not read from the source; only the mass
      // is. The copied body therefore does not fall until something makes it non-kinematic.
      to->SetIsKinematic(true);
      to->mass = from->mass;
    }
  }
  // Joints last: every body they connect to exists by now.
  for (GameObject* bone : bones) {
    auto* from = bone->GetComponent<engine::CharacterJoint>();
    if (!from) continue;
    // Not null, because a bone with a character joint and no namesake has already stopped the copy
    // in the check.
    GameObject& dst = *objectWithName(bone->name());
    auto* to = dst.AddComponent<engine::CharacterJoint>();
    GameObject* connected = objectWithName(from->connectedBody->gameObject().name());
    // Links to the body on the destination's own namesake. Reusing the source's reference would
    // tie the new limb to the old ragdoll.
    to->connectedBody = connected->GetComponent<engine::Rigidbody>();
    to->anchor = from->anchor;
    to->axis = from->axis;
    // Both anchors are copied unchanged, so they fit best when the two rigs share bone proportions
    // and orientation.
    to->connectedAnchor = from->connectedAnchor;
    to->swingAxis = from->swingAxis;
    to->twistLimitSpring = from->twistLimitSpring;
    to->lowTwistLimit = from->lowTwistLimit;
    to->highTwistLimit = from->highTwistLimit;
    to->swingLimitSpring = from->swingLimitSpring;
    to->swing1Limit = from->swing1Limit;
    to->swing2Limit = from->swing2Limit;
    to->enableProjection = from->enableProjection;
    to->projectionDistance = from->projectionDistance;
    to->projectionAngle = from->projectionAngle;
  }
  engine::Log::Info("RAGDOLL COPY PAST DONE!!!");
  return true;
}

}  // namespace game
