#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"

namespace engine {
class Transform;
}

namespace game {

// Editor tool: copies one pose (local position, rotation and scale of every bone) from a
// preview rig onto a target rig with the same bone names. Takes no part in play.
//
// Bones are matched by name alone: where the target has several objects with a bone's name,
// the first in hierarchy order takes the pose and the others keep theirs.
class AnimationFrameCopy : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> previewTransform;  // root of the rig showing the pose
  engine::Ref<engine::Transform> targetTransform;   // root of the rig receiving it

  // Runs the pose copy. Returns how many bones of the preview found no namesake (each is
  // logged), or -1 when a reference is not set.
  int CopyTransformProperties();
  // The first object of targetTransform's hierarchy, the root excluded, named `objectName`.
  engine::Transform* FindTransformWithName(std::string_view objectName) const;
  // The names of preview bones that several objects of the target's hierarchy (the root
  // excluded) carry, each once, in the preview's hierarchy order: only the first of those
  // objects receives the bone's pose. Empty when a reference is not set.
  std::vector<std::string> RepeatedTargetNames() const;

  // For the editor's inspector: the run button, the info boxes and the field colours.
  bool ButtonIsEnabled() const { return !previewTransform || !targetTransform; }
  bool ShowPreviewTransformWarningInfoBox() const { return !previewTransform; }
  bool ShowTransformTransformWarningInfoBox() const { return !targetTransform; }
  engine::Color GetPreviewTransformFieldColor() const { return FieldColor(!previewTransform); }
  engine::Color GetTargetTransformFieldColor() const { return FieldColor(!targetTransform); }

  void VisitFields(engine::FieldVisitor& v) override;

 private:
  int CopyProperties();
  static engine::Color FieldColor(bool missing) {
    return missing ? engine::Color{1, 0.9215686f, 0.01568628f, 1} : engine::Color::white();
  }
};

}  // namespace game
