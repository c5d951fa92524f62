#include "game/editor_tools/AnimationFrameCopy.h"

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
  CollectHierarchy(root->gameObject(), false, false, objects);
  for (engine::GameObject* object : objects) {
    if (object->name() == objectName) return &object->transform();
  }
  return nullptr;
}

int AnimationFrameCopy::CopyTransformProperties() {
  if (!previewTransform || !targetTransform) return -1;
  return CopyProperties();
}

int AnimationFrameCopy::CopyProperties() {
  std::vector<engine::GameObject*> bones;
  CollectHierarchy(previewTransform->gameObject(), false, true, bones);
  int notFound = 0;
  for (engine::GameObject* bone : bones) {
    // Where the target repeats a name, the namesake at the bone's own path takes the pose.
    bool ambiguous = false;
    engine::GameObject* counterpart =
        FindCounterpart(*bone, previewTransform->gameObject(), targetTransform->gameObject(), false,
                        false, ambiguous);
    engine::Transform* target =
        counterpart ? &counterpart->transform() : FindTransformWithName(bone->name());
    if (!target) {
      engine::Log::Warning("TRANSFORM PART  :  " + bone->name() + "  :  NOT FOUND!");
      ++notFound;
      continue;
    }
    const engine::Transform& from = bone->transform();
    target->SetLocalPosition(from.localPosition());
    // The rotation itself rather than its Euler angles: the same pose, without the angles'
    // round trip.
    target->SetLocalRotation(from.localRotation());
    target->SetLocalScale(from.localScale());
  }
  return notFound;
}

}  // namespace game
