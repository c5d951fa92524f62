#include "game/level/NoteMove.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/platform/Random.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace game {

void NoteMove::OnEnable() {
  // A fresh note sets itself up in Start; a reused one again before its next first frame.
  if (started()) setUpAgain_ = true;
}

void NoteMove::Setup() {
  int r = engine::Random::Range(0, 4);
  if (!sprites.empty()) {
    if (auto* image = GetComponent<engine::Image>()) {
      image->sprite = sprites[static_cast<std::size_t>(r) % sprites.size()];
    }
  }
  speed = static_cast<float>(world().screen.width) * 0.01f;
  if (point) startDist = engine::Distance(transform().position(), point->transform().position());
}

void NoteMove::Update() {
  if (setUpAgain_) {
    setUpAgain_ = false;
    Setup();
  }
  if (!point) return;
  engine::Vector3 target = point->transform().position();
  // A fixed step per frame, not per second: the flight takes the same number of frames at any
  // frame rate.
  const engine::Vector3 next = engine::MoveTowards(transform().position(), target, speed);
  transform().SetPosition(next);
  float d = engine::Distance(next, target);
  // Spawned right on its target, a note counts as arrived.
  float progress = startDist > 0 ? (startDist - d) / startDist : 1.0f;
  float s = animationCurve.Evaluate(progress);
  transform().SetLocalScale({1.5f * s, 1.5f * s, 0});
}

void NoteMove::VisitFields(engine::FieldVisitor& v) {
  v.Field("animationCurve", animationCurve);
  v.Field("sprites", sprites);
}

}  // namespace game
