#pragma once

#include <vector>

#include "engine/audio/Audio.h"

namespace testsupport {

// The sound output, as a list of what reached it: set it as the thread's sink
// (engine::Audio::SetSink) and read what the game played.
class RecordingSink final : public engine::AudioSink {
 public:
  struct Played {
    int channel, pitch;
    float seconds;
    bool operator==(const Played&) const = default;
  };

  std::vector<Played> notes;
  int clips = 0;
  int preloads = 0;

  void Preload(const engine::AudioClip&) override { ++preloads; }
  void PlayClip(const engine::AudioClip&, engine::Vector3, float) override { ++clips; }
  void PlayNote(int channel, int pitch, int, float seconds) override {
    notes.push_back({channel, pitch, seconds});
  }
  void PlayNoteAtPoint(int channel, int pitch, int velocity, float seconds, engine::Vector3) override {
    PlayNote(channel, pitch, velocity, seconds);
  }
  std::vector<int> Pitches() const {
    std::vector<int> out;
    for (const Played& n : notes) out.push_back(n.pitch);
    return out;
  }
};

}  // namespace testsupport
