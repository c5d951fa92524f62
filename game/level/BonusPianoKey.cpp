/*
 * Keeps one key's look. Start remembers the resting colour, the keyboard sets the lit flag or
 * flashes a colour, and Update blends the material towards the colour the flag asks for.
 */
#include "game/level/BonusPianoKey.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void BonusPianoKey::VisitFields(engine::FieldVisitor& v) {
  v.Field("black", black);
  v.Field("litColor", litColor);
  v.Field("pressPoint", pressPoint);
  v.Field("note", note);
}

engine::Vector3 BonusPianoKey::PressPosition() const { return transform().TransformPoint(pressPoint); }

void BonusPianoKey::Start() {
  renderer_ = GetComponentInChildren<engine::MeshRenderer>();
  if (engine::MeshRenderer* renderer = renderer_.get()) idleColor_ = renderer->material()->color();
}

void BonusPianoKey::Flash(engine::Color color) {
  if (engine::MeshRenderer* renderer = renderer_.get()) renderer->material()->SetColor(color);
}

void BonusPianoKey::Update() {
  engine::MeshRenderer* renderer = renderer_.get();
  if (!renderer) return;
  engine::Material* own = renderer->material();
  engine::Color target = lit_ ? litColor : idleColor_;
  // Closes a share of the remaining gap: a tenth in a frame of 1/60 second. The clamp makes a
  // frame longer than 1/6 second land on the target instead of overshooting.
  own->SetColor(engine::Lerp(own->color(), target, engine::Mathf::Clamp01(world().time.deltaTime * 6)));
}

}  // namespace game
