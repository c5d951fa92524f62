#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {
class Transform;
}

namespace game {

class BonusPianoKey;

// The play of a bonus level: a melody lights the keys of a big keyboard one after another,
// faster and faster. Pressing the lit key scores and fills the bar; pressing another key while
// one is lit costs a third of it, and a lit note left to go by costs a smaller share, so that a
// player who only watches runs dry before the melody ends. Presses between notes, or on the key
// just hit, cost nothing: eager double taps are not mistakes. The challenge is won when the
// melody ends and lost when the energy is empty; either way the level is booked a second
// later, as a standard level's end is.
//
// Each key sounds its own note when pressed: the note named in the key, or else its place on
// the keyboard, a chromatic scale from C4 rising left to right, so that the lit keys of a
// melody written for those pitches play its tune.
class BonusKeyboard : public engine::Behaviour {
 public:
  static constexpr int FIRST_PITCH = 60;  // C4, the leftmost key's note when it names none

  std::vector<engine::Ref<BonusPianoKey>> keys;  // in keyboard order; the children's when empty
  std::vector<int> melody;                       // indices into keys
  float leadIn = 1.0f;                           // seconds from the start press to the first note
  float startInterval = 0.95f;                   // seconds between the first notes...
  float endInterval = 0.5f;                      // ...and between the last ones
  float energyPerHit = 5;                        // percent of the bar
  float missCost = 1.0f / 3.0f;                  // fraction of the bar, for a wrong key
  float missedNoteCost = 0.1f;                   // fraction of the bar, for a note let go by
  engine::Ref<engine::Transform> cameraMount;    // the fixed camera's place

  // The key lit now, or null between notes and after the end.
  BonusPianoKey* litKey() const;
  bool started() const { return started_; }
  bool finished() const { return finished_; }
  int notesHit() const { return hits_; }
  int currentNote() const { return note_; }
  float totalSeconds() const;
  // Each key's pitch by its place alone (chromatic from C4, left to right), in keys' order.
  std::vector<int> KeyboardPitches() const;
  // How far the melody has played, 0 to 1: the in-level progress bar follows it.
  float progress() const;

  void Awake() override;
  void Update() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  void Press(engine::Vector3 screenPoint);
  void NextNote();
  void Finish(bool won);
  float IntervalOf(int note) const;
  // Gives each key its pitch; a note that does not read is reported and the key keeps the
  // pitch of its place.
  void TuneKeys();
  std::string LevelFile() const;
  BonusPianoKey* KeyOfNote(int note) const;

  bool started_ = false;
  bool finished_ = false;
  int note_ = -1;         // the melody note lit last
  float untilNext_ = 0;   // seconds until the next note lights
  float playedSeconds_ = 0;
  int hits_ = 0;
  engine::Ref<BonusPianoKey> lastHit_;
};

}  // namespace game
