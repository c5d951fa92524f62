#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// The level's tune, on the level root: its white keys play it one note per press. The melody
// is in the engine's text form ("@132 E4/4 E4/4 F4/4 G4/4 | ..."), read once when the level
// loads; a melody that does not read is reported, naming the level and the token, and the
// level plays without it.
class LevelSong : public engine::Behaviour {
 public:
  static inline thread_local engine::Ref<LevelSong> Instance;  // one game per thread

  // A sounding note of the melody (rests are left out: a key always sounds).
  struct Note {
    int pitch = 60;
    float seconds = 0.5f;
  };

  std::string melody;

  // Reads `melody`; false (with the error) when it does not read. An empty melody reads as
  // none.
  bool Parse(std::string& error);
  // The next note for a white key, from the start again after the last; none without a melody.
  const Note* NextNote();
  // The note the next white key will play (the first before any), or none.
  const Note* PeekNote() const;
  // The closing note: the melody's last, its tonic in the tunes the levels play.
  const Note* LastNote() const;
  int noteCount() const { return static_cast<int>(notes_.size()); }
  int nextIndex() const { return next_; }

  void Awake() override;
  // The level's first frame: the sound output is open by then (the app opens it after the
  // first level has loaded), so the level's sounds are readied here.
  void Start() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  std::vector<Note> notes_;
  int next_ = 0;
};

}  // namespace game
