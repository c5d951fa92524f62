#pragma once

#include "engine/math/Vector3.h"

namespace engine {

class AudioClip;

// One-shot sounds. There is no sound output yet: a played clip is counted, not heard.
namespace Audio {
void PlayClipAtPoint(const AudioClip& clip, Vector3 position);
int PlayedCount();
const AudioClip* LastPlayed();
void ResetForTests();
}  // namespace Audio

}  // namespace engine
