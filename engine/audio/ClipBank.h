#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioCommand.h"

namespace engine::audio {

// The one-shot sounds, decoded once to 48 kHz interleaved stereo float and kept until the
// bank goes away. The game thread loads; the mixer reads a clip by handle, without a lock:
// a clip's samples are written before its handle is published and never change after.
class ClipBank {
 public:
  static constexpr int kMaxClips = 256;

  struct Clip {
    const float* samples = nullptr;  // interleaved left, right
    std::uint32_t frames = 0;
  };

  // Game thread. Loads a 16-bit PCM WAV file (any rate, mono or stereo) and converts it; a file
  // loaded before gives its handle again. An error is logged once per file, naming it, and
  // gives an invalid handle.
  ClipHandle Load(const std::string& path);
  // Game thread: samples already decoded (48 kHz interleaved stereo).
  ClipHandle Add(std::string name, std::vector<float> interleavedStereo);

  // Any thread.
  Clip Get(ClipHandle handle) const;
  int Count() const { return count_.load(std::memory_order_acquire); }

 private:
  std::array<std::vector<float>, kMaxClips> samples_;
  std::array<std::string, kMaxClips> names_;
  std::vector<std::string> failed_;
  std::atomic<int> count_{0};
};

}  // namespace engine::audio
