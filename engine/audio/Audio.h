#pragma once

#include "engine/math/Vector3.h"

namespace engine {

class AudioClip;

// Where the game's sounds go: the sound output the app opened (engine/audio's AudioSystem),
// or nothing. Called on the game thread.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Decodes a clip ahead of its first play, so that playing it later allocates nothing.
  virtual void Preload(const AudioClip& clip) = 0;
  virtual void PlayClip(const AudioClip& clip, Vector3 position, float volume) = 0;
  // A synthesiser note: MIDI channel (Audio::kPianoChannel, Audio::kBellsChannel), MIDI pitch
  // (60 is C4), velocity 1..127 and its length in seconds.
  virtual void PlayNote(int channel, int pitch, int velocity, float seconds) = 0;
  // The same, panned from where it sounds, as a clip is.
  virtual void PlayNoteAtPoint(int channel, int pitch, int velocity, float seconds,
                               Vector3 position) = 0;
};

// The game's sounds. Each is counted (tests read the counts), then handed to this thread's
// sink, when the app has set one: a headless run without --audio-out has none.
namespace Audio {
// The synthesiser's channels, each with its General MIDI instrument.
inline constexpr int kPianoChannel = 0;  // acoustic grand piano
inline constexpr int kBellsChannel = 1;  // glockenspiel, for stars

void Preload(const AudioClip& clip);
void PlayClipAtPoint(const AudioClip& clip, Vector3 position, float volume = 1.0f);
void PlayNote(int channel, int pitch, int velocity, float seconds);
void PlayNoteAtPoint(int channel, int pitch, int velocity, float seconds, Vector3 position);

// The sink of the calling thread (each game of --jobs runs on a thread of its own); null for
// none. The sink outlives its use.
void SetSink(AudioSink* sink);
AudioSink* Sink();

int PlayedCount();
const AudioClip* LastPlayed();
int NotesPlayed();
int LastNotePitch();
void ResetForTests();
}  // namespace Audio

}  // namespace engine
