#pragma once

#include "engine/core/Component.h"

namespace engine {

// Removes its object a set time after the object became active (flying notes, one-shot effects
// that should not pile up). With deactivateOnly the object is switched off instead, for pools
// that reuse their copies.
class DestroyAfter : public Behaviour {
 public:
  float seconds = 1;
  bool deactivateOnly = false;

  void OnEnable() override { age_ = 0; }
  void Update() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  float age_ = 0;
};

}  // namespace engine
