#pragma once

// The sound device of a windowed game, opened on a thread of its own while the window shows its
// first frames. Where there is no sound card, SDL gives up on one only after its device watcher
// has run for a tenth of a second; a player would wait through that before the first frame.
// The game plays without a sound output until the device is open, then takes it between two
// frames, as it takes the device's SoundFont once that has loaded: the launch screen, where
// this happens, plays no sound before the player's first tap.

#include <atomic>
#include <memory>
#include <thread>

#include "engine/audio/AudioSystem.h"

class SoundOpening {
 public:
  // Starts opening. SDL's video must be up already, so that its subsystems do not start on
  // two threads at once.
  explicit SoundOpening(engine::audio::AudioOptions options);
  // Waits for the opening to end; an output not taken closes with it.
  ~SoundOpening();
  SoundOpening(const SoundOpening&) = delete;
  SoundOpening& operator=(const SoundOpening&) = delete;

  // The output once it is open, to the first caller after that; null before, and after.
  // Never waits.
  std::unique_ptr<engine::audio::AudioSystem> Take();

 private:
  std::unique_ptr<engine::audio::AudioSystem> opened_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};
