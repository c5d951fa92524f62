/*
 * Spins by frame time and tests the finger only at the moment of entry, not while the character
 * stays inside.
 */
#include "game/level/RotatingObstacle.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/level/Player.h"

namespace game {

void RotatingObstacle::Update() {
  transform().Rotate({0, 0, rotateSpeed * world().time.deltaTime});
}

void RotatingObstacle::OnTriggerEnter(engine::Collider& other) {
  Player* player = other.GetComponentInParent<Player>();
  if (!player || !player->tapIsDown) return;
  // Made solid before Dead frees the rigidbodies, so the falling limbs can collide with the
  // obstacle.
  for (const auto& component : gameObject().components()) {
    if (auto* collider = dynamic_cast<engine::Collider*>(component.get())) collider->isTrigger = false;
  }
  player->Dead();
}

void RotatingObstacle::VisitFields(engine::FieldVisitor& v) { v.Field("rotateSpeed", rotateSpeed); }

}  // namespace game
