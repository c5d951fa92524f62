#include "game/level/CannonConfetti.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"

namespace game {

void CannonConfetti::OnAnimationEvent(std::string_view function) {
  if (function != "Fire") return;
  // The cannon's own children: a cannon holds its barrel and its confetti, nothing deeper.
  for (engine::Transform* child : transform().children()) {
    if (auto* confetti = child->gameObject().GetComponent<engine::ParticleSystem>())
      confetti->Play();
  }
}

}  // namespace game
