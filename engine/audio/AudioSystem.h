#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioCommand.h"
#include "engine/audio/ClipBank.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/WavWriter.h"

namespace engine::audio {

class Synth;
struct SdlAudio;

enum class AudioBackend {
  Null,     // renders nothing; the commands are drained each frame (headless)
  WavFile,  // renders each game frame's 800 samples into a WAV file (--audio-out)
  Device,   // an SDL2 sound device at 48 kHz (windowed play)
};

struct AudioOptions {
  AudioBackend backend = AudioBackend::Null;
  std::string wavPath;       // for WavFile
  std::string soundFont;     // empty: the Debian SoundFont folder
  std::string assetsFolder;  // AudioClip::sourcePath is relative to it

  // The app's flags: --audio-out FILE records to FILE (in a window too: the run is recorded,
  // not heard); otherwise --headless has no sound and a window plays on the device.
  static AudioOptions FromFlags(bool headless, std::string audioOut, std::string soundFont,
                                std::string assetsFolder);
};

// The sound output of one game: the clips, the synthesiser, the mixer and a backend. Made,
// fed and stepped on the game thread; the device's callback renders on SDL's audio thread.
// For the device, the SoundFont loads on a thread of its own, so the window does not wait
// for it: notes are silent until it is there (clips play at once). The WAV file waits for
// it, so that every run writes the same file.
class AudioSystem final : public AudioSink {
 public:
  explicit AudioSystem(const AudioOptions& options);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // What runs: a device that cannot open, or a WAV file that cannot be written, is reported
  // once and runs as Null.
  AudioBackend Backend() const { return backend_; }
  // For the device, true from the first frame after its SoundFont has loaded.
  bool HasSoundFont() const;

  // Game thread.
  ClipHandle LoadClip(const std::string& path);  // a path of the file system
  void Preload(const AudioClip& clip) override;  // an asset under the assets folder
  bool Post(const AudioCommand& command) { return mixer_.Post(command); }
  void SetListener(Vector3 position, Vector3 right);
  void SetMuted(bool muted) { Post(AudioCommand::Mute(muted)); }
  // Once per game frame, after the frame's sounds were posted: the WAV writer renders the
  // frame's 800 samples, the null backend drains the commands, the device takes its
  // SoundFont once it has loaded (the device's own thread renders).
  void RenderFrame();
  // Ends the WAV file (the destructor does it too).
  void Finish();

  // AudioSink, for engine::Audio.
  void PlayClip(const AudioClip& clip, Vector3 position, float volume) override;
  void PlayNote(int channel, int pitch, int velocity, float seconds) override;
  void PlayNoteAtPoint(int channel, int pitch, int velocity, float seconds,
                       Vector3 position) override;

  Mixer& GetMixer() { return mixer_; }

 private:
  static void DeviceCallback(void* self, std::uint8_t* stream, int bytes);
  bool OpenDevice();

  AudioOptions options_;
  AudioBackend backend_;
  ClipBank clips_;
  std::unique_ptr<Synth> synth_;
  Mixer mixer_;
  WavWriter wav_;
  const SdlAudio* sdl_ = nullptr;  // loaded for the device
  std::uint32_t device_ = 0;
  Vector3 listener_ = {};
  Vector3 listenerRight_ = Vector3::right();
  std::unordered_map<const AudioClip*, ClipHandle> assetClips_;
  std::array<float, kFrameSamples * kChannels> frame_{};
  std::thread loader_;  // the device's SoundFont
  std::unique_ptr<Synth> loaded_;
  std::atomic<bool> synthLoaded_{false};
  bool synthHandedOver_ = false;
};

}  // namespace engine::audio
