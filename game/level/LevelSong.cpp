/*
 * Parses the melody text into a list of sounding notes on Awake, then deals them out in a ring.
 * Parse refills the list and rewinds the shared index; NextNote advances it, while PeekNote and
 * LastNote only look. Their pointers lead into the list, so another Parse invalidates them.
 */
#include "game/level/LevelSong.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/midi/Melody.h"
#include "engine/platform/Log.h"
#include "game/audio/GameSounds.h"

namespace game {

void LevelSong::Awake() {
  Instance = this;
  std::string error;
  if (!Parse(error)) {
    engine::Log::Error("level " + gameObject().name() + ": its melody does not read, so the level plays "
                       "silent: " + error);
  }
}

void LevelSong::Start() { sounds::PrepareLevel(); }

bool LevelSong::Parse(std::string& error) {
  // Emptied before anything can fail: after a failed parse the note getters return null.
  notes_.clear();
  next_ = 0;
  if (melody.find_first_not_of(" \t\r\n") == std::string::npos) return true;
  engine::midi::MelodyParse parsed = engine::midi::ParseMelody(melody);
  if (!parsed.melody) {
    error = parsed.error;
    return false;
  }
  notes_.reserve(parsed.melody->notes.size());
  for (const engine::midi::MelodyNote& note : parsed.melody->notes) {
    if (note.IsRest()) continue;
    notes_.push_back({note.pitch, static_cast<float>(parsed.melody->Seconds(note))});
  }
  return true;
}

const LevelSong::Note* LevelSong::NextNote() {
  if (notes_.empty()) return nullptr;
  const Note* note = &notes_[static_cast<std::size_t>(next_)];
  // Wraps to stay a valid index: with three notes it runs 0, 1, 2, 0.
  next_ = (next_ + 1) % static_cast<int>(notes_.size());
  return note;
}

const LevelSong::Note* LevelSong::PeekNote() const {
  return notes_.empty() ? nullptr : &notes_[static_cast<std::size_t>(next_)];
}

const LevelSong::Note* LevelSong::LastNote() const {
  return notes_.empty() ? nullptr : &notes_.back();
}

void LevelSong::VisitFields(engine::FieldVisitor& v) { v.Field("melody", melody); }

}  // namespace game
