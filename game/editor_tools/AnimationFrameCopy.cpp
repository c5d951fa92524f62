/*
 * Walks the active bones of the preview rig and writes each one's local pose to the first object
 * of the same name below the target's root. A bone without a namesake is logged and counted while
 * the rest are still copied, so a partial result is possible. RepeatedTargetNames changes nothing
 * and tells beforehand which names are ambiguous.
 */
#include "game/editor_tools/AnimationFrameCopy.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "game/editor_tools/EditorHierarchy.h"

namespace game {

void AnimationFrameCopy::VisitFields(engine::FieldVisitor& v) {
  v.Field("previewTransform", previewTransform);
  v.Field("targetTransform", targetTransform);
}

engine::Transform* AnimationFrameCopy::FindTransformWithName(std::string_view objectName) const {
  engine::Transform* root = targetTransform.get();
  if (!root) return nullptr;
  std::vector<engine::GameObject*> objects;
  // Inactive target objects are included, so a hidden bone can still receive its pose.
  CollectHierarchy(root->gameObject(), false, false, objects);
  for (engine::GameObject* object : objects) {
    if (object->name() == objectName) return &object->transform();
  }
  return nullptr;
}

std::vector<std::string> AnimationFrameCopy::RepeatedTargetNames() const {
  std::vector<std::string> repeated;
  if (!previewTransform || !targetTransform) return repeated;
  std::vector<engine::GameObject*> bones;
  CollectHierarchy(previewTransform->gameObject(), false, true, bones);
  for (const engine::GameObject* bone : bones) {
    // The cheap search of the result comes first and keeps names unique: with two target objects
    // called Hand the count is 2, and Hand is listed once even if the preview has several.
    if (std::find(repeated.begin(), repeated.end(), bone->name()) == repeated.end() &&
        CountNamed(targetTransform->gameObject(), false, false, bone->name()) > 1) {
      repeated.push_back(bone->name());
    }
  }
  return repeated;
}

int AnimationFrameCopy::CopyTransformProperties() {
  // -1 keeps a missing reference apart from 0, which means that no bone went unmatched.
  if (!previewTransform || !targetTransform) return -1;
  return CopyProperties();
}

int AnimationFrameCopy::CopyProperties() {
  std::vector<engine::GameObject*> bones;
  CollectHierarchy(previewTransform->gameObject(), false, true, bones);
  int notFound = 0;
  for (engine::GameObject* bone : bones) {
    // Two preview bones sharing a name reach the same target, and the later one's pose stays.
    engine::Transform* target = FindTransformWithName(bone->name());
    if (!target) {
      engine::Log::Warning("TRANSFORM PART  :  " + bone->name() + "  :  NOT FOUND!");
      ++notFound;
      continue;
    }
    const engine::Transform& from = bone->transform();
    // Local values make the result independent of where the two rigs stand and of the order in
    // which parents and children are written.
    target->SetLocalPosition(from.localPosition());
    // The rotation itself rather than its Euler angles: the same pose, without the angles'
    // round trip.
    target->SetLocalRotation(from.localRotation());
    target->SetLocalScale(from.localScale());
  }
  return notFound;
}

}  // namespace game
