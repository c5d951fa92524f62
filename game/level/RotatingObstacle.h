#pragma once

#include "engine/core/Component.h"

namespace game {

// A spinning obstacle: it kills a character whose hand is down when any part of it enters its
// trigger volume; a raised hand passes unharmed.
class RotatingObstacle : public engine::Behaviour {
 public:
  float rotateSpeed = 90;  // degrees per second about the object's own forward axis

  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
