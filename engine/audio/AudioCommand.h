#pragma once

#include <cstdint>

#include "engine/audio/Audio.h"

namespace engine::audio {

class Synth;

inline constexpr int kSampleRate = 48000;
inline constexpr int kChannels = 2;
// Samples (per channel) of one 1/60 s game frame at 48 kHz.
inline constexpr int kFrameSamples = kSampleRate / 60;

// A clip loaded into a ClipBank; an invalid handle plays nothing.
struct ClipHandle {
  std::int32_t index = -1;
  bool Valid() const { return index >= 0; }
};

// General MIDI programs the game uses, and the channels set up for them.
inline constexpr int kProgramAcousticGrandPiano = 0;
inline constexpr int kProgramGlockenspiel = 9;
inline constexpr int kProgramTubularBells = 14;
inline constexpr int kChannelPiano = Audio::kPianoChannel;  // acoustic grand piano
inline constexpr int kChannelBells = Audio::kBellsChannel;  // glockenspiel, for stars
inline constexpr int kMidiChannels = 16;

// One fixed-size message from the game thread to the mixer.
struct AudioCommand {
  enum class Type : std::uint8_t {
    PlayClip,
    NoteOn,
    NoteOff,
    AllOff,
    SetMasterGain,
    SetMute,
    SetProgram,
    UseSynth
  };

  Type type = Type::AllOff;
  std::uint8_t channel = 0;
  std::uint8_t key = 0;       // the note's MIDI pitch, or the program of SetProgram
  std::uint8_t velocity = 0;  // 1..127
  bool mute = false;
  ClipHandle clip;
  float volume = 1.0f;              // a clip's gain, or the master gain
  float pan = 0.0f;                 // -1 left .. 1 right
  std::uint32_t lengthSamples = 0;  // a note's length; 0 holds it until its NoteOff
  Synth* synth = nullptr;           // for UseSynth

  static AudioCommand PlayClip(ClipHandle clip, float volume = 1.0f, float pan = 0.0f);
  // A note of `seconds` (0: until NoteOff); the pitch and velocity are clamped to MIDI's range.
  // `volume` scales the note past its velocity; `pan` places it (-1 left .. 1 right).
  static AudioCommand NoteOn(int channel, int key, int velocity, float seconds, float volume = 1.0f,
                             float pan = 0.0f);
  static AudioCommand NoteOff(int channel, int key);
  static AudioCommand AllOff();
  static AudioCommand MasterGain(float gain);
  static AudioCommand Mute(bool mute);
  static AudioCommand Program(int channel, int program);
  // Hands the mixer a synthesiser loaded after it started; it must outlive the mixer.
  static AudioCommand UseSynth(Synth* synth);
};

}  // namespace engine::audio
