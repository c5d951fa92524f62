#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/audio/AudioCommand.h"

namespace engine::audio {

// Writes 48 kHz stereo 16-bit PCM to a WAV file as it is rendered. The header is brought up
// to date after every write, so the file is whole at any moment, even when the process ends
// without closing it. A file that cannot be written is reported once, naming it, and what
// follows is dropped.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { Close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // Interleaved stereo floats, clamped to -1..1 and rounded to 16 bits.
  void Write(const float* interleaved, int frames);
  void Close();
  std::uint64_t FramesWritten() const { return frames_; }

 private:
  void Fail(const char* what, int error);
  bool WriteHeader();

  int fd_ = -1;
  std::string path_;
  std::uint64_t frames_ = 0;
  std::array<std::uint8_t, kFrameSamples * kChannels * 2> bytes_{};
};

}  // namespace engine::audio
