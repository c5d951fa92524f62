#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/audio/AudioCommand.h"
#include "engine/audio/AudioLibraries.h"
#include "engine/platform/Log.h"

namespace engine::audio {

namespace {

// FluidSynth prints its own errors to stderr; ours name the file instead.
void QuietFluidSynth(const FluidSynthLibrary& fs) {
  static std::once_flag once;
  std::call_once(once, [&fs] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fs.set_log_function(level, nullptr, nullptr);
  });
}

// A SoundFont 2 file is a RIFF file of form "sfbk". Checked here rather than with
// fluid_is_soundfont, which hands other files to libinstpatch (and it keeps some memory).
bool LooksLikeSoundFont(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  if (!in.read(head, sizeof head)) return false;
  return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "sfbk", 4) == 0;
}

// FluidSynth's own default gain (0.2) leaves a level's loudest moments (the five-note finish
// chord, a black key's cluster over a sounding note) near -23 dBFS. 1.4 lifts level 1 to about
// -5.5 dBFS and the loudest moment of twelve levels to about -2.5: loud, with headroom left for a
// louder SoundFont before the output clips.
constexpr double kGain = 1.4;

}  // namespace

std::string Synth::FindSoundFont(const std::string& folder) {
  for (const char* name : {"FluidR3_GM.sf2", "TimGM6mb.sf2"}) {
    std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path.string();
  }
  return {};
}

Synth::Synth(const std::string& soundFont, const std::string& folder) {
  std::string path = soundFont.empty() ? FindSoundFont(folder) : soundFont;
  if (path.empty()) {
    Log::Warning("audio: no SoundFont (FluidR3_GM.sf2 or TimGM6mb.sf2) in " + folder +
                 " and none given with --soundfont; notes will be silent");
    return;
  }
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    Log::Warning("audio: the SoundFont '" + path + "' does not exist; notes will be silent");
    return;
  }
  if (!std::filesystem::is_regular_file(path, ec) || !LooksLikeSoundFont(path)) {
    Log::Warning("audio: '" + path + "' is not a SoundFont file; notes will be silent");
    return;
  }
  std::string error;
  const FluidSynthLibrary* fs = FluidSynthLibrary::Load(error);
  if (!fs) {
    Log::Warning("audio: " + error + "; notes will be silent");
    return;
  }
  fs_ = fs;
  QuietFluidSynth(*fs);
  settings_ = fs->new_settings();
  if (!settings_) return;
  fs->settings_setnum(settings_, "synth.sample-rate", kSampleRate);
  fs->settings_setint(settings_, "synth.reverb.active", 0);
  fs->settings_setint(settings_, "synth.chorus.active", 0);
  fs->settings_setint(settings_, "synth.cpu-cores", 1);
  fs->settings_setint(settings_, "synth.threadsafe-api", 0);
  fs->settings_setint(settings_, "synth.dynamic-sample-loading", 0);
  fs->settings_setint(settings_, "synth.lock-memory", 0);
  fs->settings_setint(settings_, "synth.polyphony", kPolyphony);
  fs->settings_setnum(settings_, "synth.gain", kGain);
  synth_ = fs->new_synth(settings_);
  if (!synth_ || fs->sfload(synth_, path.c_str(), 1) == FLUID_FAILED) {
    Log::Warning("audio: cannot load the SoundFont '" + path + "'; notes will be silent");
    if (synth_) fs->delete_synth(synth_);
    synth_ = nullptr;
    return;
  }
  soundFont_ = path;
  for (int channel = 0; channel < kMidiChannels; ++channel)
    if (channel != 9) fs_->program_change(synth_, channel, kProgramAcousticGrandPiano);
  fs_->program_change(synth_, kChannelBells, kProgramGlockenspiel);
}

Synth::~Synth() {
  if (synth_) fs_->delete_synth(synth_);
  if (settings_) fs_->delete_settings(settings_);
}

void Synth::NoteOn(int channel, int key, int velocity, float volume, float pan) {
  if (!synth_ || fs_->noteon(synth_, channel, key, velocity) != FLUID_OK) return;
  if (volume >= 1.0f && pan == 0.0f) return;
  // The voices the note on just started: the ones of this channel and key still on (the
  // mixer released any earlier note of that key first).
  fs_->get_voicelist(synth_, voices_, kPolyphony, -1);
  // Centibels of attenuation (an amplitude of 10^(-cB/200)), at most 144 dB.
  float attenuation = volume > 0 ? std::min(-200.0f * std::log10(volume), 1440.0f) : 1440.0f;
  for (int i = 0; i < kPolyphony && voices_[i]; ++i) {
    fluid_voice_t* voice = voices_[i];
    if (!fs_->voice_is_on(voice) || fs_->voice_get_channel(voice) != channel ||
        fs_->voice_get_key(voice) != key)
      continue;
    if (pan != 0.0f) {
      fs_->voice_gen_incr(voice, GEN_PAN, 500.0f * pan);  // tenths of a percent
      fs_->voice_update_param(voice, GEN_PAN);
    }
    if (volume < 1.0f) {
      fs_->voice_gen_incr(voice, GEN_ATTENUATION, attenuation);
      fs_->voice_update_param(voice, GEN_ATTENUATION);
    }
  }
  // A voice's new parameters are queued for the rendering voices; the queue is handed over
  // when a call of the synth's own API ends, and this one does nothing else.
  fs_->get_gain(synth_);
}

void Synth::NoteOff(int channel, int key) {
  if (synth_) fs_->noteoff(synth_, channel, key);
}

void Synth::AllOff() {
  if (!synth_) return;
  for (int channel = 0; channel < kMidiChannels; ++channel) fs_->all_notes_off(synth_, channel);
}

void Synth::SetProgram(int channel, int program) {
  if (synth_) fs_->program_change(synth_, channel, program);
}

void Synth::Render(float* interleaved, int frames) {
  if (!synth_) {
    std::memset(interleaved, 0, sizeof(float) * static_cast<std::size_t>(frames) * kChannels);
    return;
  }
  fs_->write_float(synth_, frames, interleaved, 0, 2, interleaved, 1, 2);
}

}  // namespace engine::audio
