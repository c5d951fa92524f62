#pragma once

#include "engine/math/Vector3.h"

// What the level sounds like: each call plays one moment's sound at a world position, when the
// player has the sound on (AudioManager::SoundsON, copied from the save's AudioOn). None of
// them allocates: the notes come from the level's song, read when the level loaded.
namespace game::sounds {

// The switch: the game's AudioManager says; a game without one has sound.
bool SoundOn();

// A white key: the next note of the level's melody on the piano (nothing without a melody).
void WhiteKey(engine::Vector3 position);
// A black key: a short cluster of three notes a semitone apart, by the melody's next note.
void BlackKey(engine::Vector3 position);
// A star: a bright chime on the glockenspiel.
void Star(engine::Vector3 position);
// A key of the bonus run: one step of a rising arpeggio, by its place in the run.
void BonusKey(int bonusPos, engine::Vector3 position);
// A key of a bonus level's keyboard: its own pitch on the piano, hit or miss.
void BonusLevelKey(int pitch, engine::Vector3 position);
// The finish: a closing chord on the melody's last note (C major without a melody).
void Finish(engine::Vector3 position);
// A death: the game-over clip.
void Death(engine::Vector3 position);
// Readies what a level may play, so that its first play allocates nothing: the game-over clip
// is decoded now rather than on the first death.
void PrepareLevel();

// The pitch of step `bonusPos` of the bonus arpeggio (C major, rising three octaves, again).
int BonusPitch(int bonusPos);

}  // namespace game::sounds
