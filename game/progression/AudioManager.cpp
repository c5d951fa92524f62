/*
 * Plays the game-over clip at a position unless sound is off or no clip is set.
 */
#include "game/progression/AudioManager.h"

#include "engine/audio/Audio.h"

namespace game {

void AudioManager::GameOverSound(engine::Vector3 position) const {
  if (!SoundsON || !gameOver) return;
  engine::Audio::PlayClipAtPoint(*gameOver, position);
}

}  // namespace game
