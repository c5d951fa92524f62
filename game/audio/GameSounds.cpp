/*
 * Turns game moments into piano and bell notes or the game-over clip. The note sounds first ask
 * SoundOn, then take their pitch from the level's song, from the caller or from a fixed value.
 * Settings and song are looked up afresh on each call, so a changed switch counts from the next
 * sound.
 */
#include "game/audio/GameSounds.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "game/level/LevelSong.h"
#include "game/progression/AudioManager.h"
#include "game/progression/GameManager.h"

namespace game::sounds {

namespace {
constexpr int kDefaultPitch = 60;  // C4, for a level without a melody

// Null both without a GameManager and with one that has no audio settings; SoundOn treats either
// as on.
const AudioManager* Settings() {
  GameManager* manager = GameManager::Instance.get();
  return manager ? manager->audioManagerData.get() : nullptr;
}

const LevelSong::Note* NextMelodyNote() {
  LevelSong* song = LevelSong::Instance.get();
  return song ? song->NextNote() : nullptr;
}
}  // namespace

bool SoundOn() {
  const AudioManager* audio = Settings();
  return !audio || audio->SoundsON;
}

void WhiteKey(engine::Vector3 position) {
  // Checked before the melody is asked, so a muted key never calls NextNote.
  if (!SoundOn()) return;
  if (const LevelSong::Note* note = NextMelodyNote()) {
    engine::Audio::PlayNoteAtPoint(engine::Audio::kPianoChannel, note->pitch, 100, note->seconds,
                                   position);
  }
}

void BlackKey(engine::Vector3 position) {
  if (!SoundOn()) return;
  const LevelSong* song = LevelSong::Instance.get();
  const LevelSong::Note* near = song ? song->PeekNote() : nullptr;
  // The cluster surrounds the coming note: pitch 60 gives 59, 60, 61. The cap of 125 keeps the
  // third note within 127.
  const int low = std::clamp(near ? near->pitch - 1 : kDefaultPitch, 0, 125);
  for (int step = 0; step < 3; ++step) {
    engine::Audio::PlayNoteAtPoint(engine::Audio::kPianoChannel, low + step, 110, 0.25f,
                                   position);
  }
}

void Star(engine::Vector3 position) {
  if (!SoundOn()) return;
  engine::Audio::PlayNoteAtPoint(engine::Audio::kBellsChannel, 84, 110, 0.8f, position);  // C6
  engine::Audio::PlayNoteAtPoint(engine::Audio::kBellsChannel, 91, 90, 0.8f, position);   // G6
}

int BonusPitch(int bonusPos) {
  constexpr int kChord[] = {0, 4, 7};
  const int step = std::max(0, bonusPos) % 9;  // three octaves, then again from the bottom
  // Position 4 gives 60 + 12 + 4 = 76, position 8 gives 91, and 9 is back at 60. Negative
  // positions count as 0.
  return 60 + 12 * (step / 3) + kChord[step % 3];
}

void BonusKey(int bonusPos, engine::Vector3 position) {
  if (!SoundOn()) return;
  engine::Audio::PlayNoteAtPoint(engine::Audio::kPianoChannel, BonusPitch(bonusPos), 100, 0.4f,
                                 position);
}

void BonusLevelKey(int pitch, engine::Vector3 position) {
  if (!SoundOn()) return;
  engine::Audio::PlayNoteAtPoint(engine::Audio::kPianoChannel, std::clamp(pitch, 0, 127), 100, 0.6f,
                                 position);
}

void Finish(engine::Vector3 position) {
  if (!SoundOn()) return;
  const LevelSong* song = LevelSong::Instance.get();
  const LevelSong::Note* last = song ? song->LastNote() : nullptr;
  // The limits leave an octave of room on both sides, so root - 12 and root + 12 stay within 0 to
  // 127.
  const int root = std::clamp(last ? last->pitch : kDefaultPitch, 12, 115);
  for (int interval : {-12, 0, 4, 7, 12}) {
    engine::Audio::PlayNoteAtPoint(engine::Audio::kPianoChannel, root + interval, 105, 2.5f,
                                   position);
  }
}

void Death(engine::Vector3 position) {
  // Without audio settings a death is silent, whereas the note sounds still play.
  if (const AudioManager* audio = Settings()) audio->GameOverSound(position);
}

void PrepareLevel() {
  const AudioManager* audio = Settings();
  // Does not look at the sound switch, so the clip is ready even if sound is turned on mid-level.
  if (audio && audio->gameOver) engine::Audio::Preload(*audio->gameOver);
}

}  // namespace game::sounds
