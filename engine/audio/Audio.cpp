/*
 * Counts the clips played and remembers the latest, separately for each thread; the position is
 * ignored, and the remembered clip is not owned.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/AudioClip.h"

namespace engine::Audio {

namespace {
thread_local int played = 0;
thread_local const AudioClip* last = nullptr;
}  // namespace

void PlayClipAtPoint(const AudioClip& clip, Vector3) {
  ++played;
  last = &clip;
}

int PlayedCount() { return played; }
const AudioClip* LastPlayed() { return last; }
void ResetForTests() {
  played = 0;
  last = nullptr;
}

}  // namespace engine::Audio
