#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::midi {

// One note of a written melody: a MIDI pitch (60 is C4) or a rest, and a written length: a
// fraction of a whole note (1/denominator), lengthened by half for one dot and by three
// quarters for two.
struct MelodyNote {
  static constexpr int kRest = -1;

  int pitch = kRest;
  int denominator = 4;
  int dots = 0;

  bool IsRest() const { return pitch == kRest; }
  // The length in beats, a beat being a quarter note: "/4" is 1, "/8" 0.5, "/2." 3.
  double Beats() const;
  bool operator==(const MelodyNote&) const = default;
};

struct Melody {
  static constexpr double kDefaultTempo = 120.0;

  double tempo = kDefaultTempo;  // quarter notes a minute
  std::vector<MelodyNote> notes;

  double SecondsPerBeat() const { return 60.0 / tempo; }
  double Seconds(const MelodyNote& note) const { return note.Beats() * SecondsPerBeat(); }
  bool operator==(const Melody&) const = default;
};

struct MelodyParse {
  std::optional<Melody> melody;
  std::string error;  // empty when melody is set
};

// Reads the text form, e.g. "@96 E4/4 E4/4 F4/4 G4/4 | G4/4 F4/4 E4/4 D4/4 | C4/2. R/4".
// Tokens are separated by spaces; "|" bar lines are only for the reader's eye. An error names
// the token's number (from 1), its column (from 1) and the token itself.
MelodyParse ParseMelody(std::string_view text);

// The same text form, parsed back to an equal melody: the tempo when it is not the default,
// sharps for black keys, a bar line after every four beats that end on a bar.
std::string WriteMelody(const Melody& melody);

// "C4" for 60, "F#3" for 54: scientific pitch names, sharps for black keys.
std::string NoteName(int pitch);

// Reads a note name as a melody writes it ("C4", "F#3", "Bb2"; no rest, no length) into
// `pitch`. Returns an empty string when it reads, else what is wrong ("unknown note name 'H'").
std::string ParseNoteName(std::string_view name, int& pitch);

}  // namespace engine::midi
