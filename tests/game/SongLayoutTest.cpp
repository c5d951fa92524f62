// How a song's notes become distances along a level's path and phrases: the walk between two
// keys is the time between their notes' onsets, clamped to what the walk allows, and phrases
// end at rests and long notes.

#include "game/levelgen/SongLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using game::SongLayout;
using game::SongNote;
using testing::ElementsAreArray;

// Notes written as beats at 120 a minute (half a second a beat): each note's onset gap to the
// next, and how long it sounds when shorter than that (a rest follows).
struct Written {
  double beats;
  double sounds = 0;  // 0: to the next onset
};

std::vector<SongNote> Song(const std::vector<Written>& written) {
  std::vector<SongNote> notes;
  double at = 0;
  for (const Written& w : written) {
    notes.push_back({at, (w.sounds > 0 ? w.sounds : w.beats) * 0.5});
    at += w.beats * 0.5;
  }
  return notes;
}

TEST(SongLayout, KeysLieAsFarApartAsTheWalkGoesBetweenOnsets) {
  struct Case {
    const char* name;
    std::vector<Written> song;
    std::vector<float> gaps;  // at 8 units a second
    int lengthened, shortened;
  };
  const Case cases[] = {
      {"quarters, eighths and a dotted quarter", {{1}, {0.5}, {0.5}, {1.5}, {1}}, {4, 2, 2, 6}, 0, 0},
      {"a 32nd note is widened to a key's length", {{1}, {0.125}, {1}}, {4, 1}, 1, 0},
      {"a long rest is cut to the longest walk", {{1}, {8, 1}, {1}}, {4, 12}, 0, 1},
      {"a gap of exactly the longest walk is kept", {{3, 2}, {1}}, {12}, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<SongNote> notes = Song(c.song);
    SongLayout layout = game::LayOutSong(notes, 8.0f);
    EXPECT_THAT(layout.gaps, ElementsAreArray(c.gaps)) << c.name;
    EXPECT_EQ(layout.lengthened, c.lengthened) << c.name;
    EXPECT_EQ(layout.shortened, c.shortened) << c.name;
  }
}

TEST(SongLayout, PhrasesEndAtRestsAndLongNotesElseEveryFewNotes) {
  struct Case {
    const char* name;
    std::vector<Written> song;
    std::vector<int> ends;
  };
  const std::vector<Written> twenty(20, Written{1});
  const Case cases[] = {
      {"a rest after the third note", {{1}, {1}, {1, 0.5}, {1}, {1}}, {2}},
      {"a half note among quarters", {{1}, {1}, {2}, {1}, {1}, {1}}, {2}},
      {"a dotted quarter among quarters is no end", {{1}, {1.5}, {0.5}, {1}, {1}}, {}},
      {"a detached note is no rest", {{1}, {1, 0.9}, {1}, {1}}, {}},
      {"too short a song for a phrase of eight has one", {{1}, {1}, {1}, {4, 1}}, {}},
      {"even quarters: every eight notes", twenty, {7, 15}},
  };
  for (const Case& c : cases) {
    const std::vector<SongNote> notes = Song(c.song);
    SongLayout layout = game::LayOutSong(notes, 8.0f);
    EXPECT_THAT(layout.phraseEnds, ElementsAreArray(c.ends)) << c.name;
  }
  EXPECT_THAT(game::LayOutSong(Song({{1}}), 8.0f).gaps, testing::IsEmpty()) << "one note has no gap";
}

}  // namespace
