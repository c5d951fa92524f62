#pragma once

#include <span>
#include <vector>

namespace game {

// One note of a song as the walk meets it: when it starts and how long it sounds, in seconds.
struct SongNote {
  double startSeconds = 0;
  double lengthSeconds = 0;
};

// Where a song's notes lie along a level's path, so that walking at the game's speed presses
// each white key as its note comes: the distance from each note's key to the next one's, and
// the notes that end a phrase, after which the level may put its hazards.
struct SongLayout {
  // The walk's limits on the distance between two keys' centres. Keys are 0.92 units long, so
  // closer centres overlap and the character's ray would take either; a gap longer than the
  // upper limit is a long walk with nothing to press, and is cut to it.
  static constexpr float MIN_GAP = 1.0f;
  static constexpr float MAX_GAP = 12.0f;
  // Without a rest or a long note, a phrase ends every this many notes.
  static constexpr int NOTES_A_PHRASE = 8;

  std::vector<float> gaps;        // from note i's key to note i+1's, world units (notes - 1)
  std::vector<int> phraseEnds;    // notes, by index, that end a phrase (never the last)
  int shortened = 0;              // gaps cut to MAX_GAP
  int lengthened = 0;             // gaps widened to MIN_GAP
};

// The layout of `notes` (at least two, in onset order) walked at `walkSpeed` units a second.
// A phrase ends at a note followed by a rest, or followed by a gap between onsets at least
// twice the song's middle one; a song with none is cut every NOTES_A_PHRASE notes.
SongLayout LayOutSong(std::span<const SongNote> notes, float walkSpeed);

}  // namespace game
