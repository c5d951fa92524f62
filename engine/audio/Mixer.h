#pragma once

#include <array>
#include <cstdint>

#include "engine/audio/AudioCommand.h"
#include "engine/audio/ClipBank.h"
#include "engine/audio/SpscQueue.h"

namespace engine::audio {

class Synth;

// The voices that sound: one-shot clips with a volume and a pan, and synthesiser notes that
// end after their length. The game thread only posts commands; the thread that renders (the
// device's callback, the WAV writer, a test) drains them at the start of each block. Rendering
// never locks or allocates: voices come from a fixed pool, the oldest stolen when it is full.
class Mixer {
 public:
  static constexpr int kMaxVoices = 64;
  static constexpr std::size_t kQueueCapacity = 1024;
  // Notes end on a boundary of this many samples (1.3 ms), where the synthesiser's block ends.
  static constexpr int kChunk = 64;

  // Both outlive the mixer; `synth` may be null (notes then sound nowhere) and be handed over
  // later (AudioCommand::UseSynth).
  Mixer(const ClipBank& clips, Synth* synth);

  // Game thread. False when the queue is full: the command is dropped.
  bool Post(const AudioCommand& command);

  // Render thread: drains the queue, then writes `frames` interleaved stereo samples.
  void Render(float* interleaved, int frames);
  // Render thread, for a backend that renders nothing: applies the queued commands and lets
  // the clips and notes run their time (the synthesiser is not run), so the queue never fills
  // and nothing sounds for ever.
  void Skip(int frames);

  // Render thread.
  int ActiveVoices() const;
  std::uint64_t DroppedCommands() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  enum class Kind : std::uint8_t { Free, Clip, Note };
  struct Voice {
    Kind kind = Kind::Free;
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
    std::uint64_t order = 0;  // when it started: the smallest is stolen first
    ClipBank::Clip clip;
    std::uint32_t position = 0;  // frames of the clip played
    float gainLeft = 0, gainRight = 0;
    std::uint32_t remaining = 0;  // samples of the note left; 0 holds it
    bool held = false;
  };

  void Apply(const AudioCommand& command);
  void Drain();
  Voice& TakeVoice();
  void Release(Voice& voice);
  void Advance(float* out, int frames, bool render);

  const ClipBank& clips_;
  Synth* synth_;
  SpscQueue<AudioCommand, kQueueCapacity> queue_;
  std::atomic<std::uint64_t> dropped_{0};
  std::array<Voice, kMaxVoices> voices_{};
  std::uint64_t started_ = 0;
  float masterGain_ = 1.0f;
  bool muted_ = false;
  alignas(64) std::array<float, kChunk * kChannels> synthBlock_{};
};

}  // namespace engine::audio
