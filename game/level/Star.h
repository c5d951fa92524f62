#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

// A star pickup: touched with the hand down it refills a fifth of the energy bar.
class Star : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> particles;       // an effect below the star that outlives it
  engine::Ref<engine::GameObject> particlesStars;  // the burst shown when the star is taken
  float pointsAdd = 20;                            // kept on the template; the pickup adds 20
  bool actived = false;

  // Removes the star, leaving its particles object in the scene. The end of the star's
  // "StarDestroy" animation calls it.
  void DestroyEvent();

  void OnTriggerEnter(engine::Collider& other) override;
  void OnAnimationEvent(std::string_view function) override;
  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
