/*
 * Builds the audio system on a worker thread, for Take to hand over.
 */
#include "SoundOpening.h"

#include <utility>

SoundOpening::SoundOpening(engine::audio::AudioOptions options)
    : thread_([this, options = std::move(options)] {
        opened_ = std::make_unique<engine::audio::AudioSystem>(options);
        // Stored last, so that Take's acquire load sees opened_ fully written.
        done_.store(true, std::memory_order_release);
      }) {}

SoundOpening::~SoundOpening() {
  // The thread writes opened_ and done_, so it must end before they go.
  thread_.join();
}

std::unique_ptr<engine::audio::AudioSystem> SoundOpening::Take() {
  if (!done_.load(std::memory_order_acquire)) return nullptr;
  return std::move(opened_);
}
