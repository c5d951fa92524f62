#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine

namespace game {

// Lives on a screen-space canvas: makes the note that flies from a pressed white key to a spot
// on the display.
class SpawnNote : public engine::Behaviour {
 public:
  engine::Ref<engine::RectTransform> point;     // where the notes fly to
  engine::Ref<engine::GameObject> noteTemplate;  // carries a NoteMove and an image
  int preparedNotes = 32;  // retired copies made at the start, so play rarely makes more

  // pos: a screen position (pixels from the lower-left corner) with depth.
  void SpawnParticle(engine::Vector3 pos);

  void Start() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  // Every copy made so far. A note retires (switches itself off) after its flight and is
  // reused for a later one, so that play makes no new objects once enough notes exist.
  std::vector<engine::Ref<engine::GameObject>> notes_;
};

}  // namespace game
