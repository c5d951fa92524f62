/*
 * Builds the audio commands, each factory setting its type and the fields that type uses and
 * leaving the rest at their defaults. Numbers are forced into range here; non-finite floats are
 * replaced first, because a NaN would pass through std::clamp.
 */
#include "engine/audio/AudioCommand.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {
// Clamps before narrowing: 300 with a high of 127 gives 127, where a bare cast would give 44.
std::uint8_t Midi(int value, int low, int high) {
  return static_cast<std::uint8_t>(std::clamp(value, low, high));
}
}  // namespace

AudioCommand AudioCommand::PlayClip(ClipHandle clip, float volume, float pan) {
  AudioCommand c;
  c.type = Type::PlayClip;
  c.clip = clip;
  // No upper bound here, unlike a note's volume; a non-finite value falls to silence, not to full
  // volume.
  c.volume = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
  c.pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
  return c;
}

AudioCommand AudioCommand::NoteOn(int channel, int key, int velocity, float seconds, float volume,
                                  float pan) {
  AudioCommand c;
  c.type = Type::NoteOn;
  c.channel = Midi(channel, 0, kMidiChannels - 1);
  c.key = Midi(key, 0, 127);
  // At least 1, since MIDI reads a note-on of velocity 0 as a note-off.
  c.velocity = Midi(velocity, 1, 127);
  c.volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
  c.pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
  // At most ten minutes; a length that rounds to no sample still sounds for one.
  float clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, 600.0f) : 0.0f;
  // Zero, negative and non-finite lengths all give 0 samples.
  c.lengthSamples = static_cast<std::uint32_t>(std::lround(clamped * kSampleRate));
  if (clamped > 0 && c.lengthSamples == 0) c.lengthSamples = 1;
  return c;
}

AudioCommand AudioCommand::NoteOff(int channel, int key) {
  AudioCommand c;
  c.type = Type::NoteOff;
  c.channel = Midi(channel, 0, kMidiChannels - 1);
  c.key = Midi(key, 0, 127);
  return c;
}

AudioCommand AudioCommand::AllOff() {
  // Relies on a default-made command meaning all off.
  return AudioCommand{};
}

AudioCommand AudioCommand::MasterGain(float gain) {
  AudioCommand c;
  c.type = Type::SetMasterGain;
  c.volume = std::isfinite(gain) ? std::clamp(gain, 0.0f, 4.0f) : 1.0f;
  return c;
}

AudioCommand AudioCommand::Mute(bool mute) {
  AudioCommand c;
  c.type = Type::SetMute;
  c.mute = mute;
  return c;
}

AudioCommand AudioCommand::Program(int channel, int program) {
  AudioCommand c;
  c.type = Type::SetProgram;
  c.channel = Midi(channel, 0, kMidiChannels - 1);
  // The program number travels in the key field.
  c.key = Midi(program, 0, 127);
  return c;
}

AudioCommand AudioCommand::UseSynth(Synth* synth) {
  AudioCommand c;
  c.type = Type::UseSynth;
  c.synth = synth;
  return c;
}

}  // namespace engine::audio
