#include "game/level/SpawnNote.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "game/level/NoteMove.h"

namespace game {

void SpawnNote::SpawnParticle(engine::Vector3 pos) {
  if (!noteTemplate) return;
  // The screen point's depth says how far the key was from the camera; on the canvas the note
  // lies in the screen's plane.
  pos.z = 0;
  engine::GameObject* note = nullptr;
  for (const auto& retired : notes_) {
    if (retired && !retired->activeSelf()) {
      note = retired.get();
      break;
    }
  }
  if (note) {
    note->transform().SetPositionAndRotation(pos, engine::Quaternion::identity());
    note->transform().SetLocalScale(noteTemplate->transform().localScale());
    if (auto* move = note->GetComponent<NoteMove>()) move->point = point;
    note->SetActive(true);
    return;
  }
  std::erase_if(notes_, [](const engine::Ref<engine::GameObject>& n) { return !n; });
  note = world().Instantiate(*noteTemplate, pos, engine::Quaternion::identity(), &transform());
  notes_.emplace_back(note);
  if (auto* move = note->GetComponent<NoteMove>()) move->point = point;
}

void SpawnNote::Start() {
  if (!noteTemplate) return;
  notes_.reserve(static_cast<std::size_t>(std::max(preparedNotes, 0)) * 2);
  for (int i = 0; i < preparedNotes; ++i) {
    engine::GameObject* note = world().Instantiate(*noteTemplate, &transform());
    note->SetActive(false);
    notes_.emplace_back(note);
  }
}

void SpawnNote::VisitFields(engine::FieldVisitor& v) {
  v.Field("point", point);
  v.Field("noteTemplate", noteTemplate);
  // Enough for every note a level can have in flight; a huge count would stall the start.
  v.Field("preparedNotes", preparedNotes, 0, 1024);
}

}  // namespace game
