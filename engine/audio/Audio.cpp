/*
 * Counts the clips and notes played and remembers the latest, then passes them to the sink if
 * there is one. All state is per thread, so a sink or a count set on one thread is not seen by
 * another.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/AudioClip.h"

namespace engine::Audio {

namespace {
thread_local int played = 0;
// Not owned: LastPlayed is only good while the clip lives.
thread_local const AudioClip* last = nullptr;
thread_local int notes = 0;
// Minus one means no note yet, as MIDI pitches start at 0.
thread_local int lastNote = -1;
thread_local AudioSink* sink = nullptr;
}  // namespace

void Preload(const AudioClip& clip) {
  if (sink) sink->Preload(clip);
}

void PlayClipAtPoint(const AudioClip& clip, Vector3 position, float volume) {
  ++played;
  last = &clip;
  if (sink) sink->PlayClip(clip, position, volume);
}

void PlayNote(int channel, int pitch, int velocity, float seconds) {
  ++notes;
  lastNote = pitch;
  if (sink) sink->PlayNote(channel, pitch, velocity, seconds);
}

void PlayNoteAtPoint(int channel, int pitch, int velocity, float seconds, Vector3 position) {
  ++notes;
  lastNote = pitch;
  if (sink) sink->PlayNoteAtPoint(channel, pitch, velocity, seconds, position);
}

void SetSink(AudioSink* s) { sink = s; }
AudioSink* Sink() { return sink; }

int PlayedCount() { return played; }
const AudioClip* LastPlayed() { return last; }
int NotesPlayed() { return notes; }
int LastNotePitch() { return lastNote; }
// The sink stays set.
void ResetForTests() {
  played = 0;
  last = nullptr;
  notes = 0;
  lastNote = -1;
}

}  // namespace engine::Audio
