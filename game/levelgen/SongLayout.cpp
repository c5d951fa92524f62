#include "game/levelgen/SongLayout.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
// A silence this long between a note's end and the next onset is a rest: a sixteenth at 160
// a minute, shorter than any rest a song writes and longer than a player's detached touch.
constexpr double REST_SECONDS = 0.09;
// A gap this many times the middle one ends a phrase: a half note among quarters does, a
// dotted quarter does not.
constexpr double LONG_GAP = 2.0;
}  // namespace

SongLayout LayOutSong(std::span<const SongNote> notes, float walkSpeed) {
  SongLayout layout;
  if (notes.size() < 2) return layout;
  std::vector<double> onsetGaps;
  onsetGaps.reserve(notes.size() - 1);
  for (std::size_t i = 1; i < notes.size(); ++i) {
    onsetGaps.push_back(notes[i].startSeconds - notes[i - 1].startSeconds);
  }
  std::vector<double> sorted = onsetGaps;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const double middle = sorted[sorted.size() / 2];

  for (std::size_t i = 0; i < onsetGaps.size(); ++i) {
    const float wanted = static_cast<float>(onsetGaps[i]) * walkSpeed;
    const float gap = std::clamp(wanted, SongLayout::MIN_GAP, SongLayout::MAX_GAP);
    layout.lengthened += gap > wanted ? 1 : 0;
    layout.shortened += gap < wanted ? 1 : 0;
    layout.gaps.push_back(gap);

    const double silence = notes[i + 1].startSeconds - (notes[i].startSeconds + notes[i].lengthSeconds);
    if (silence >= REST_SECONDS || onsetGaps[i] >= LONG_GAP * middle) {
      layout.phraseEnds.push_back(static_cast<int>(i));
    }
  }
  if (layout.phraseEnds.empty()) {
    for (int i = SongLayout::NOTES_A_PHRASE - 1; i + 1 < static_cast<int>(notes.size()); i += SongLayout::NOTES_A_PHRASE) {
      layout.phraseEnds.push_back(i);
    }
  }
  return layout;
}

}  // namespace game
