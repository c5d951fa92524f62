/*
 * Connects the game's sound calls to a mixer and steps one of three outputs: a sound device, a WAV
 * file or silence. Plays and notes become commands posted to the mixer, with the pan worked out
 * from the listener at that moment. The mixer applies them when it is next rendered, by SDL's
 * callback for a device and by RenderFrame otherwise. A device or file that cannot be opened turns
 * into the silent output, so callers need no special case. With a device, the SoundFont is loaded
 * by a second thread and handed over by RenderFrame, which therefore has to be called every frame
 * there too.
 */
#include "engine/audio/AudioSystem.h"

#include <string>

#include <filesystem>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLibraries.h"
#include "engine/audio/Pan.h"
#include "engine/audio/Synth.h"
#include "engine/platform/Log.h"
#include "engine/platform/SharedLibrary.h"

namespace engine::audio {

namespace {
// 512 samples at 48 kHz are about 10.7 ms of sound for each callback.
constexpr int kDeviceBufferSamples = 512;

// Called while the members are being initialised, before the mixer, which takes the resulting
// pointer. Null is a normal result and leaves the mixer without a synthesiser.
std::unique_ptr<Synth> SynthFor(const AudioOptions& options) {
  // A run without sound loads no SoundFont; the device loads it on a thread.
  if (options.backend != AudioBackend::WavFile) return nullptr;
  return std::make_unique<Synth>(options.soundFont);
}
}  // namespace

AudioOptions AudioOptions::FromFlags(bool headless, std::string audioOut, std::string soundFont,
                                     std::string assetsFolder) {
  AudioOptions options;
  // The file name is tested first, so it wins over `headless`.
  options.backend = !audioOut.empty() ? AudioBackend::WavFile
                    : headless        ? AudioBackend::Null
                                      : AudioBackend::Device;
  options.wavPath = std::move(audioOut);
  options.soundFont = std::move(soundFont);
  options.assetsFolder = std::move(assetsFolder);
  return options;
}

// The mixer keeps a reference to the clips and the synthesiser's pointer, so `clips_` and `synth_`
// must stay declared before `mixer_`: they are then built before it and destroyed after it.
AudioSystem::AudioSystem(const AudioOptions& options)
    : options_(options),
      backend_(options.backend),
      synth_(SynthFor(options)),
      mixer_(clips_, synth_.get()) {
  // From here on `backend_` says what really runs, while `options_.backend` keeps what was asked
  // for.
  if (backend_ == AudioBackend::WavFile && !wav_.Open(options_.wavPath))
    backend_ = AudioBackend::Null;
  if (backend_ == AudioBackend::Device && !OpenDevice()) backend_ = AudioBackend::Null;
  if (backend_ == AudioBackend::Device) {
    // Started only once the device is open, so a failed device loads no SoundFont. The thread
    // writes `loaded_` first and the flag last; the game thread must not touch `loaded_` until it
    // has seen the flag.
    loader_ = std::thread([this] {
      loaded_ = std::make_unique<Synth>(options_.soundFont);
      synthLoaded_.store(true, std::memory_order_release);
    });
  }
}

AudioSystem::~AudioSystem() {
  // The device goes first: once it is closed the callback no longer runs, and the mixer and
  // synthesiser can be destroyed. A nonzero `device_` also means that `sdl_` is set and the audio
  // subsystem was started.
  if (device_) {
    sdl_->CloseAudioDevice(device_);
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Destroying a thread that is still joinable ends the program. A SoundFont that is still loading
  // is waited for here.
  if (loader_.joinable()) loader_.join();
  Finish();
}

bool AudioSystem::HasSoundFont() const {
  return synth_ && synth_->HasSoundFont();
}

namespace {

// ALSA writes its own lines to stderr when it finds no sound card (about eight, before SDL
// reports the one failure the game then warns of). SDL opens libasound itself; opened here
// first, the same library takes a handler that keeps those lines to itself. Nothing when ALSA
// is not installed.
void Silent(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  // The static makes this run once per process, however many systems are made.
  static const bool done = [] {
    constexpr const char* kName = "libasound.so.2";
    std::string ignored;
    void* alsa = shared_library::Open(kName, ignored, true);
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    int (*set)(Handler) = nullptr;
    if (!alsa || !shared_library::Resolve(alsa, kName, "snd_lib_error_set_handler", set, ignored)) {
      return false;
    }
    set(&Silent);
    return true;
  }();
  (void)done;
}

}  // namespace

bool AudioSystem::OpenDevice() {
  // Has to come before InitSubSystem, which can already make SDL look for ALSA devices.
  QuietAlsa();
  std::string error;
  sdl_ = SdlAudio::Load(error);
  if (!sdl_) {
    Log::Warning("audio: no sound device (" + error + "); playing on without sound");
    return false;
  }
  if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("audio: no sound device (") + sdl_->GetError() +
                 "); playing on without sound");
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = kDeviceBufferSamples;
  want.callback = &AudioSystem::DeviceCallback;
  // The callback gets this object back as `self`, so the object must stay where it is while the
  // device is open.
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device takes.
  device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    Log::Warning(std::string("audio: cannot open the sound device (") + sdl_->GetError() +
                 "); playing on without sound");
    // Undone here because the destructor quits the subsystem only when a device was opened.
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // SDL opens a device paused; this starts the callbacks, so from here the mixer is rendered on
  // another thread.
  sdl_->PauseAudioDevice(device_, 0);
  return true;
}

// Runs on SDL's audio thread and touches only the mixer. SDL gives the size in bytes: 4096 bytes /
// (4 bytes * 2 channels) = 512 frames.
void AudioSystem::DeviceCallback(void* self, std::uint8_t* stream, int bytes) {
  auto* system = static_cast<AudioSystem*>(self);
  system->mixer_.Render(reinterpret_cast<float*>(stream),
                        bytes / static_cast<int>(sizeof(float) * kChannels));
}

ClipHandle AudioSystem::LoadClip(const std::string& path) {
  // Nothing is decoded for a run without sound.
  if (backend_ == AudioBackend::Null) return {};
  return clips_.Load(path);
}

void AudioSystem::Preload(const AudioClip& clip) {
  // Clips are known by their address, not by their path, so a clip must keep its address while
  // this system is in use.
  if (assetClips_.contains(&clip)) return;
  std::filesystem::path path = options_.assetsFolder.empty()
                                   ? std::filesystem::path(clip.sourcePath)
                                   : std::filesystem::path(options_.assetsFolder) / clip.sourcePath;
  // An invalid handle is stored as well, so a clip that failed to load, or a run without sound,
  // costs one attempt and not one for each play.
  assetClips_.emplace(&clip, LoadClip(path.string()));
}

void AudioSystem::SetListener(Vector3 position, Vector3 right) {
  listener_ = position;
  listenerRight_ = right;
}

void AudioSystem::RenderFrame() {
  switch (backend_) {
    case AudioBackend::Device:
      // The acquire pairs with the loader's release, which makes the finished `loaded_` visible to
      // this thread.
      if (!synthHandedOver_ && synthLoaded_.load(std::memory_order_acquire)) {
        // The move happens once, but the post may find the queue full. The flag then stays false
        // and the next frame posts the same pointer again.
        if (!synth_) synth_ = std::move(loaded_);
        synthHandedOver_ = Post(AudioCommand::UseSynth(synth_.get()));
      }
      return;
    case AudioBackend::WavFile:
      if (wav_.IsOpen()) {
        mixer_.Render(frame_.data(), kFrameSamples);
        wav_.Write(frame_.data(), kFrameSamples);
        return;
      }
      [[fallthrough]];  // the file failed: the rest of the run is silent
    case AudioBackend::Null:
      // Nothing is written, but commands still have to be drained and voices must run out, or the
      // queue would fill up.
      mixer_.Skip(kFrameSamples);
      return;
  }
}

void AudioSystem::Finish() {
  wav_.Close();
}

void AudioSystem::PlayClip(const AudioClip& clip, Vector3 position, float volume) {
  auto found = assetClips_.find(&clip);
  if (found == assetClips_.end()) {
    Preload(clip);  // the first play of a clip not preloaded
    // Found for certain now, since Preload adds an entry even when loading fails.
    found = assetClips_.find(&clip);
  }
  if (!found->second.Valid()) return;
  // The pan is fixed at the start of the sound; moving the listener later does not change a clip
  // that is already playing.
  Post(AudioCommand::PlayClip(found->second, volume,
                              PanFromPosition(position, listener_, listenerRight_)));
}

void AudioSystem::PlayNote(int channel, int pitch, int velocity, float seconds) {
  Post(AudioCommand::NoteOn(channel, pitch, velocity, seconds));
}

void AudioSystem::PlayNoteAtPoint(int channel, int pitch, int velocity, float seconds,
                                  Vector3 position) {
  float pan = PanFromPosition(position, listener_, listenerRight_);
  Post(AudioCommand::NoteOn(channel, pitch, velocity, seconds, 1.0f, pan));
}

}  // namespace engine::audio
