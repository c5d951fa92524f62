#include "game/editor_tools/RagdollCopyPast.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Log.h"
#include "game/editor_tools/EditorHierarchy.h"

namespace game {

namespace {

using engine::GameObject;

// The n-th component of type T on `object` that `counts` (solid colliders, every body or
// joint), made when there are fewer than n + 1. `used` counts what this run has taken per
// object and type, so that several source components of one kind each get their own.
template <class T, class Counts>
T* NthOrAdd(GameObject& object, std::map<std::pair<const GameObject*, int>, int>& used, int kind,
            Counts counts, int& added) {
  int& n = used[{&object, kind}];
  std::vector<T*> existing;
  object.GetComponents<T>(existing);
  int seen = 0;
  for (T* candidate : existing) {
    if (!counts(*candidate)) continue;
    if (seen++ == n) {
      ++n;
      return candidate;
    }
  }
  ++n;
  ++added;
  return object.AddComponent<T>();
}

bool Solid(const engine::Collider& collider) {
  return !collider.isTrigger;
}
template <class T>
bool Any(const T&) {
  return true;
}

enum Kind { BOX, SPHERE, CAPSULE, BODY, JOINT };

// Whether the copy gives `bone`'s namesake anything.
bool GivesSetUp(const GameObject& bone) {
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
  CollectHierarchy(*root, true, true, objects);
  for (GameObject* object : objects) {
    if (object->name() == objectName) return object;
  }
  return nullptr;
}

std::vector<std::string> RagdollCopyPast::RepeatedDestinationNames() const {
  std::vector<std::string> repeated;
  if (!emptyMesh || !ragdoll) return repeated;
  auto check = [&](const std::string& name) {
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
        check(connected->gameObject().name());
      }
    }
  }
  return repeated;
}

bool RagdollCopyPast::CopyRagdollComponents() {
  GameObject* source = ragdoll.get();
  if (!emptyMesh || !source) return false;
  std::vector<GameObject*> bones;
  CollectHierarchy(*source, true, true, bones);

  // Every name first, so that a missing one changes nothing.
  std::vector<std::string> missing;
  auto need = [&](const GameObject& bone, const std::string& why) {
    if (!objectWithName(bone.name())) {
      missing.push_back("an active object \"" + bone.name() + "\" (" + why + ")");
    }
  };
  for (GameObject* bone : bones) {
    if (GivesSetUp(*bone)) need(*bone, "a bone of " + source->name());
    std::vector<engine::CharacterJoint*> joints;
    bone->GetComponents(joints);
    for (engine::CharacterJoint* joint : joints) {
      engine::Rigidbody* connected = joint->connectedBody.get();
      if (!connected) {
        missing.push_back("the connected body of the joint on \"" + bone->name() + "\" (not set)");
      } else if (GameObject* other = objectWithName(connected->gameObject().name()); !other) {
        need(connected->gameObject(), "connected to the joint on " + bone->name());
      } else if (!other->GetComponent<engine::Rigidbody>() &&
                 std::find(bones.begin(), bones.end(), &connected->gameObject()) == bones.end()) {
        missing.push_back("a rigid body on \"" + other->name() + "\" (connected to the joint on " +
                          bone->name() + ")");
      }
    }
  }
  if (!missing.empty()) {
    std::string message = "RAGDOLL COPY PAST STOPPED: " + emptyMesh->name() + " lacks";
    for (std::size_t i = 0; i < missing.size(); ++i) message += (i ? ", " : " ") + missing[i];
    message += "; nothing was changed";
    engine::Log::Error(message);
    return false;
  }

  std::map<std::pair<const GameObject*, int>, int> used;
  int added = 0;
  int updated = 0;
  auto tally = [&](int before) {
    if (added == before) ++updated;
  };
  for (GameObject* bone : bones) {
    GameObject* found = objectWithName(bone->name());
    if (!found) continue;  // a bone without physics, checked above otherwise
    GameObject& dst = *found;
    if (auto* from = bone->GetComponent<engine::BoxCollider>()) {
      const int before = added;
      auto* to = NthOrAdd<engine::BoxCollider>(dst, used, BOX, Solid, added);
      to->isTrigger = false;
      to->center = from->center.value();
      to->size = from->size.value();
      tally(before);
    }
    if (auto* from = bone->GetComponent<engine::SphereCollider>()) {
      const int before = added;
      auto* to = NthOrAdd<engine::SphereCollider>(dst, used, SPHERE, Solid, added);
      to->isTrigger = false;
      to->center = from->center.value();
      to->radius = from->radius.value();
      tally(before);
    }
    if (auto* from = bone->GetComponent<engine::CapsuleCollider>()) {
      const int before = added;
      auto* to = NthOrAdd<engine::CapsuleCollider>(dst, used, CAPSULE, Solid, added);
      to->isTrigger = false;
      to->center = from->center.value();
      to->radius = from->radius.value();
      to->height = from->height.value();
      to->direction = from->direction.value();
      tally(before);
    }
    if (auto* from = bone->GetComponent<engine::Rigidbody>()) {
      const int before = added;
      auto* to = NthOrAdd<engine::Rigidbody>(dst, used, BODY, Any<engine::Rigidbody>, added);
      to->useGravity = true;
      to->SetIsKinematic(true);
      to->mass = from->mass;
      tally(before);
    }
  }
  // Joints last: every body they connect to exists by now.
  for (GameObject* bone : bones) {
    auto* from = bone->GetComponent<engine::CharacterJoint>();
    if (!from) continue;
    GameObject& dst = *objectWithName(bone->name());
    const int before = added;
    auto* to =
        NthOrAdd<engine::CharacterJoint>(dst, used, JOINT, Any<engine::CharacterJoint>, added);
    GameObject* connected = objectWithName(from->connectedBody->gameObject().name());
    to->connectedBody = connected->GetComponent<engine::Rigidbody>();
    to->anchor = from->anchor;
    to->axis = from->axis;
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
    tally(before);
  }
  engine::Log::Info("RAGDOLL COPY PAST DONE!!!");
  if (updated > 0) {
    engine::Log::Info(std::to_string(added) + " components added, " + std::to_string(updated) +
                      " already on " + emptyMesh->name() + " brought up to date");
  }
  return true;
}

}  // namespace game
