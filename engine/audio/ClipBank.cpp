/*
 * Decodes WAV files through SDL into the one format the mixer uses, and keeps the samples in fixed
 * slots whose index is the handle. Load looks for the path among the loaded and the failed ones,
 * decodes it if it is new and passes the samples to Add. Add fills the next slot and only then
 * raises the count, which is what lets Get read from another thread without a lock. Slots are
 * never reused or freed while the bank lives.
 */
#include "engine/audio/ClipBank.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/AudioLibraries.h"
#include "engine/platform/Log.h"

namespace engine::audio {

namespace {

// Decodes a WAV file to 48 kHz interleaved stereo float; empty with `error` set on failure.
std::vector<float> DecodeWav(const std::string& path, std::string& error) {
  const SdlAudio* sdl = SdlAudio::Load(error);
  if (!sdl) return {};
  SDL_AudioSpec spec{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // The 1 makes SDL close the file itself, whether or not the load succeeds.
  if (!sdl->LoadWAV_RW(sdl->RWFromFile(path.c_str(), "rb"), 1, &spec, &buffer, &length)) {
    error = sdl->GetError();
    return {};
  }
  std::vector<float> out;
  if (spec.format != AUDIO_S16LSB) {
    error = "not a 16-bit PCM WAV file";
  } else if (spec.channels < 1 || spec.channels > 2) {
    error = "has " + std::to_string(spec.channels) + " channels, expected mono or stereo";
  } else {
    SDL_AudioCVT cvt;
    if (sdl->BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, kChannels,
                           kSampleRate) < 0) {
      error = sdl->GetError();
    } else {
      // SDL converts in place, so the buffer must hold the largest intermediate size, which is
      // `len_mult` times the input. One second of 24 kHz mono is 48000 bytes and becomes 384000
      // bytes of 48 kHz stereo float.
      std::vector<Uint8> work(static_cast<std::size_t>(length) *
                              static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
      std::memcpy(work.data(), buffer, length);
      cvt.buf = work.data();
      cvt.len = static_cast<int>(length);
      if (cvt.needed && sdl->ConvertAudio(&cvt) < 0) {
        error = sdl->GetError();
      } else {
        std::size_t bytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
        // Only whole stereo frames are kept: 20 bytes give 2 frames of 8 bytes, and the last 4
        // bytes are dropped.
        std::size_t frames = bytes / (sizeof(float) * kChannels);
        out.resize(frames * kChannels);
        std::memcpy(out.data(), work.data(), frames * kChannels * sizeof(float));
        if (out.empty()) error = "has no samples";
      }
    }
  }
  // Reached by every path after a successful load, including the rejected formats, since SDL owns
  // this buffer.
  sdl->FreeWAV(buffer);
  return out;
}

}  // namespace

ClipHandle ClipBank::Load(const std::string& path) {
  // Relaxed is enough here, because the game thread that reads the count is also the only one that
  // changes it.
  int count = count_.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i)
    if (names_[static_cast<std::size_t>(i)] == path) return ClipHandle{i};
  if (std::find(failed_.begin(), failed_.end(), path) != failed_.end()) return {};
  std::string error;
  std::vector<float> samples = DecodeWav(path, error);
  if (samples.empty()) {
    failed_.push_back(path);
    Log::Warning("audio: cannot load the sound '" + path + "': " + error);
    return {};
  }
  return Add(path, std::move(samples));
}

// Does not look for the name among the earlier ones, so adding a name twice takes two slots.
ClipHandle ClipBank::Add(std::string name, std::vector<float> interleavedStereo) {
  int count = count_.load(std::memory_order_relaxed);
  if (count >= kMaxClips) {
    Log::Warning("audio: more than " + std::to_string(kMaxClips) + " sounds; '" + name +
                 "' is not loaded");
    return {};
  }
  // An odd count would leave half a frame at the end: 5 values become 4, or 2 frames.
  if (interleavedStereo.size() % kChannels) interleavedStereo.pop_back();
  samples_[static_cast<std::size_t>(count)] = std::move(interleavedStereo);
  names_[static_cast<std::size_t>(count)] = std::move(name);
  // Must stay last. The release makes the slot's samples visible to a thread that reads the new
  // count with acquire.
  count_.store(count + 1, std::memory_order_release);
  return ClipHandle{count};
}

// An invalid or unknown handle gives null samples and 0 frames, which the mixer skips. The pointer
// stays good as long as the bank does, since a filled slot is not changed.
ClipBank::Clip ClipBank::Get(ClipHandle handle) const {
  if (handle.index < 0 || handle.index >= count_.load(std::memory_order_acquire)) return {};
  const std::vector<float>& samples = samples_[static_cast<std::size_t>(handle.index)];
  return {samples.data(), static_cast<std::uint32_t>(samples.size() / kChannels)};
}

}  // namespace engine::audio
