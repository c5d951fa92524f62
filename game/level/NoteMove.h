#pragma once

#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

namespace engine {
class RectTransform;
}

namespace game {

// A note sprite flying to its target on the display, growing and shrinking along a curve.
class NoteMove : public engine::Behaviour {
 public:
  engine::Ref<engine::RectTransform> point;
  engine::AnimationCurve animationCurve;  // scale over flight progress, 0 to 1
  std::vector<engine::Ref<engine::Texture>> sprites;

  void OnEnable() override;
  void Start() override { Setup(); }
  void Update() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  // When the note becomes active, before its first frame: its picture, speed and distance.
  void Setup();

  bool setUpAgain_ = false;  // a retired note flying again
  float startDist = 0;
  float speed = 0;  // screen units per frame
};

}  // namespace game
