#pragma once

#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_voice_t;

namespace engine::audio {

struct FluidSynthLibrary;

// General MIDI notes through FluidSynth with a SoundFont. Made on the game thread, then played
// from the mixer's thread only. Its output depends only on the calls made: no reverb, no
// chorus, no dither, 48 kHz. Without a SoundFont it renders silence.
class Synth {
 public:
  static constexpr const char* kSoundFontFolder = "/usr/share/sounds/sf2";
  // FluidSynth's voices (a note takes one or two per layer of its instrument).
  static constexpr int kPolyphony = 128;

  // `soundFont` empty: the first of FluidR3_GM.sf2 and TimGM6mb.sf2 in `folder`. No
  // SoundFont, or a file that is not one: one warning naming it, then silent notes.
  explicit Synth(const std::string& soundFont = {}, const std::string& folder = kSoundFontFolder);
  ~Synth();
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  // The SoundFont in the Debian folder that an empty path picks, or an empty string.
  static std::string FindSoundFont(const std::string& folder = kSoundFontFolder);

  bool HasSoundFont() const { return synth_ != nullptr; }
  const std::string& SoundFont() const { return soundFont_; }

  // Mixer thread.
  // `volume` (0..1) and `pan` (-1..1) apply to this note's voices only, on top of the
  // instrument's own (a stereo sample keeps its spread).
  void NoteOn(int channel, int key, int velocity, float volume = 1.0f, float pan = 0.0f);
  void NoteOff(int channel, int key);
  void AllOff();
  void SetProgram(int channel, int program);
  // Writes `frames` interleaved stereo samples (it does not add to them).
  void Render(float* interleaved, int frames);

 private:
  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  const FluidSynthLibrary* fs_ = nullptr;  // loaded for a SoundFont that looks right
  std::string soundFont_;
  _fluid_voice_t* voices_[kPolyphony] = {};  // a note's voices, found after its note on
};

}  // namespace engine::audio
