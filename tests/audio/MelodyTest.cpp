/*
 * Checks that melody text turns into notes and back. Tables of short texts go through ParseMelody,
 * whose result is compared with expected notes or with part of an error message, and WriteMelody's
 * output is parsed again to show that nothing is lost. Tests assert that a melody is present
 * before they dereference it. A last table covers ParseNoteName, which reads a pitch without a
 * length.
 */
#include "engine/midi/Melody.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::midi::Melody;
using engine::midi::MelodyNote;
using engine::midi::ParseMelody;
using engine::midi::WriteMelody;

// What one token should sound like: pitch -1 is a rest, and beats are counted in quarters.
struct Heard {
  int pitch;
  double beats;
};

// A length /n lasts 4/n beats and each dot adds half of the part before it, so B#3/8.. is 0.5 +
// 0.25 + 0.125 = 0.875. The octave goes with the letter, before the accidental: B#3 is 59 + 1 = 60
// and Cb4 is 60 - 1 = 59. Blank text is an empty melody, not an error.
TEST(Melody, ParsesPitchesAndLengths) {
  struct Case {
    const char* text;
    double tempo;
    std::vector<Heard> notes;
  } cases[] = {
      {"E4/4 E4/4 F4/4 G4/4 | G4/4 F4/4 E4/4 D4/4",
       120,
       {{64, 1}, {64, 1}, {65, 1}, {67, 1}, {67, 1}, {65, 1}, {64, 1}, {62, 1}}},
      {"@96 C4/2. R/4 A4/8 A#4/16 Bb4/16",
       96,
       {{60, 3}, {-1, 1}, {69, 0.5}, {70, 0.25}, {70, 0.25}}},
      {"C-1/1 G9/64 B#3/8.. Cb4/2", 120, {{0, 4}, {127, 1.0 / 16}, {60, 0.875}, {59, 2}}},
      {"  \n", 120, {}},
      {"@72.5 | D5/4 |", 72.5, {{74, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseMelody(c.text);
    ASSERT_TRUE(parsed.melody) << parsed.error;
    EXPECT_EQ(parsed.melody->tempo, c.tempo);
    ASSERT_EQ(parsed.melody->notes.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_EQ(parsed.melody->notes[i].pitch, c.notes[i].pitch) << "note " << i;
      EXPECT_DOUBLE_EQ(parsed.melody->notes[i].Beats(), c.notes[i].beats) << "note " << i;
    }
  }
}

// Bar lines count as tokens and columns start at 1, so the last case fails at token 4, column 10.
// R is a rest when the slash follows it directly; with an octave it is refused as a note name.
TEST(Melody, ABadTokenIsNamedWithItsPosition) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"C4/4 H4/4", "melody token 2 at column 6 ('H4/4'): unknown note name 'H'"},
      {"C4", "melody token 1 at column 1 ('C4'): no length (write E4/4 for a quarter)"},
      {"C/4", "melody token 1 at column 1 ('C/4'): no octave after the note name (C4 is middle C)"},
      {"C4/0", "('C4/0'): length is not a whole number from 1 to 64 after '/'"},
      {"C4/65", "('C4/65'): length is not a whole number"},
      {"C4/4... ", "('C4/4...'): more than two dots"},
      {"C4/x", "('C4/x'): length is not a whole number"},
      {"G#9/4", "('G#9/4'): pitch out of the MIDI range C-1..G9"},
      {"Cb-1/4", "pitch out of the MIDI range"},
      {"c4/4", "unknown note name 'c'"},
      {"C4/4 @90", "melody token 2 at column 6 ('@90'): a tempo goes before the first note"},
      {"@0", "tempo is not a number"},
      {"@fast", "tempo is not a number"},
      {"C4/4 | | R4/4", "melody token 4 at column 10 ('R4/4'): unknown note name 'R'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseMelody(c.text);
    EXPECT_FALSE(parsed.melody);
    EXPECT_THAT(parsed.error, testing::HasSubstr(c.error));
  }
}

// A bar line separates groups of four beats but does not close the text: 3 + 0.5 + 0.5 beats end
// without one. Flats come back as sharps, and a tempo of 120 is left out because a text without
// '@' reads as 120.
TEST(Melody, WritesTheFormItReads) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"E4/4 E4/4 F4/4 G4/4 G4/4 F4/4 E4/4 D4/4", "E4/4 E4/4 F4/4 G4/4 | G4/4 F4/4 E4/4 D4/4"},
      {"@96 Bb3/2. R/8 C#4/8", "@96 A#3/2. R/8 C#4/8"},
      {"C4/1 | C4/1 |", "C4/1 | C4/1"},
      {"@140.25 G9/64 C-1/8..", "@140.25 G9/64 C-1/8.."},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseMelody(c.text);
    ASSERT_TRUE(parsed.melody) << parsed.error;
    std::string written = WriteMelody(*parsed.melody);
    EXPECT_EQ(written, c.written);
    auto again = ParseMelody(written);
    ASSERT_TRUE(again.melody) << again.error;
    EXPECT_EQ(*again.melody, *parsed.melody);
  }
}

TEST(Melody, EveryPitchAndLengthSurvivesTheRoundTrip) {
  Melody melody;
  melody.tempo = 77;
  // Takes a rest and the whole MIDI range through each length from 1 to 64, with 0, 1 or 2 dots.
  // Pitch 60 gets length 1 + 61 % 64 = 62 and 61 % 3 = 1 dot.
  for (int pitch = -1; pitch <= 127; ++pitch)
    melody.notes.push_back(MelodyNote{pitch, 1 + (pitch + 1) % 64, (pitch + 1) % 3});
  auto parsed = ParseMelody(WriteMelody(melody));
  ASSERT_TRUE(parsed.melody) << parsed.error;
  EXPECT_EQ(*parsed.melody, melody);
}


// A lone note name, as a bonus key stores its pitch: what reads, and what is refused with the
// reason, leaving the pitch as it was.
TEST(Melody, ANoteNameReadsAlone) {
  struct Case {
    const char* name;
    int pitch;             // -1: refused
    const char* problem;   // part of the reason when refused
  };
  const Case cases[] = {
      {"C4", 60, ""},          {"F#3", 54, ""},     {"Bb2", 46, ""},   {"G9", 127, ""},
      {"C-1", 0, ""},          {"H4", -1, "'H'"},   {"C", -1, "octave"}, {"R", -1, "rest"},
      {"C4/4", -1, "octave"},  {"", -1, "no note"}, {"G#9", -1, "range"}, {"c4", -1, "'c'"},
  };
  for (const Case& c : cases) {
    // No accepted case has this pitch, so a write on refusal would show.
    int pitch = 99;
    std::string problem = engine::midi::ParseNoteName(c.name, pitch);
    if (c.pitch >= 0) {
      EXPECT_EQ(problem, "") << c.name;
      EXPECT_EQ(pitch, c.pitch) << c.name;
    } else {
      EXPECT_THAT(problem, testing::HasSubstr(c.problem)) << c.name;
      EXPECT_EQ(pitch, 99) << c.name << ": a refused name leaves the pitch alone";
    }
  }
}

}  // namespace
