/*
 * Mixes clips and synthesiser notes into interleaved stereo, driven by commands from a queue. Post
 * is the game thread's side; Render and Skip first apply all that is queued and then move the
 * voices forward in chunks. The voice table is the mixer's own record of what sounds: it holds the
 * playing position of a clip, but for a note only the key and the time left, as the synthesiser
 * makes the sound. Only the rendering thread touches the voices, gain, mute and synthesiser
 * pointer, so any change to them has to travel as a command.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/Pan.h"
#include "engine/audio/Synth.h"

namespace engine::audio {

Mixer::Mixer(const ClipBank& clips, Synth* synth) : clips_(clips), synth_(synth) {}

bool Mixer::Post(const AudioCommand& command) {
  if (queue_.TryPush(command)) return true;
  // The counter guards no other data, so relaxed order is enough.
  dropped_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

int Mixer::ActiveVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [](const Voice& v) { return v.kind != Kind::Free; }));
}

// Gives the first free voice, or frees the one with the smallest `order`. The caller must
// overwrite the whole voice, as it still holds the old sound's values.
Mixer::Voice& Mixer::TakeVoice() {
  Voice* oldest = &voices_[0];
  for (Voice& voice : voices_) {
    if (voice.kind == Kind::Free) return voice;
    if (voice.order < oldest->order) oldest = &voice;
  }
  Release(*oldest);
  return *oldest;
}

void Mixer::Release(Voice& voice) {
  // The synthesiser has to be told, or a stolen or finished note would go on sounding with no
  // voice left to end it.
  if (voice.kind == Kind::Note && synth_) synth_->NoteOff(voice.channel, voice.key);
  voice.kind = Kind::Free;
}

void Mixer::Apply(const AudioCommand& c) {
  switch (c.type) {
    case AudioCommand::Type::PlayClip: {
      ClipBank::Clip clip = clips_.Get(c.clip);
      // Tested before a voice is taken, so a clip without samples never steals one from a sound
      // that is playing.
      if (!clip.samples || clip.frames == 0) return;
      Voice& voice = TakeVoice();
      StereoGains gains = EqualPowerGains(c.pan);
      voice = Voice{};
      voice.kind = Kind::Clip;
      // The count goes up with each start, so a smaller `order` means an older voice.
      voice.order = ++started_;
      voice.clip = clip;
      voice.gainLeft = gains.left * c.volume;
      voice.gainRight = gains.right * c.volume;
      return;
    }
    case AudioCommand::Type::NoteOn: {
      // The same key struck again on its channel restarts its voice.
      Voice* voice = nullptr;
      // Reusing the voice keeps at most one per channel and key. With two, the older one's end
      // would cut off the newer note.
      for (Voice& v : voices_)
        if (v.kind == Kind::Note && v.channel == c.channel && v.key == c.key) voice = &v;
      if (voice) {
        if (synth_) synth_->NoteOff(c.channel, c.key);
      } else {
        voice = &TakeVoice();
      }
      *voice = Voice{};
      voice->kind = Kind::Note;
      voice->channel = c.channel;
      voice->key = c.key;
      voice->order = ++started_;
      // The voice is set up and timed even without a synthesiser, so notes take up voices while
      // they are silent.
      voice->remaining = c.lengthSamples;
      voice->held = c.lengthSamples == 0;
      if (synth_) synth_->NoteOn(c.channel, c.key, c.velocity, c.volume, c.pan);
      return;
    }
    case AudioCommand::Type::NoteOff:
      for (Voice& v : voices_)
        if (v.kind == Kind::Note && v.channel == c.channel && v.key == c.key) Release(v);
      return;
    case AudioCommand::Type::AllOff:
      // Freed directly and not through Release, because the one AllOff below ends all the notes in
      // the synthesiser.
      for (Voice& v : voices_) v.kind = Kind::Free;
      if (synth_) synth_->AllOff();
      return;
    case AudioCommand::Type::SetMasterGain:
      masterGain_ = c.volume;
      return;
    case AudioCommand::Type::SetMute:
      muted_ = c.mute;
      return;
    case AudioCommand::Type::SetProgram:
      if (synth_) synth_->SetProgram(c.channel, c.key);
      return;
    case AudioCommand::Type::UseSynth:
      // The old synthesiser is silenced while its pointer is still held. Running note voices stay
      // in the table, but the new synthesiser is not told to start them; it sounds from the next
      // NoteOn.
      if (synth_) synth_->AllOff();
      synth_ = c.synth;
      return;
  }
}

void Mixer::Drain() {
  AudioCommand command;
  while (queue_.TryPop(command)) Apply(command);
}

void Mixer::Advance(float* out, int frames, bool render) {
  // A frame of 800 samples runs as 12 chunks of 64 and one of 32; `n` is the size of the current
  // one.
  for (int done = 0; done < frames; done += kChunk) {
    int n = std::min(kChunk, frames - done);
    // Stays null when nothing is rendered, so each use of `block` must be under `render`.
    float* block = render ? out + static_cast<std::ptrdiff_t>(done) * kChannels : nullptr;
    if (render) {
      if (synth_) {
        synth_->Render(synthBlock_.data(), n);
        // This copy overwrites the block and the clips are added to it below, so it has to come
        // first.
        std::memcpy(block, synthBlock_.data(),
                    sizeof(float) * static_cast<std::size_t>(n) * kChannels);
      } else {
        std::memset(block, 0, sizeof(float) * static_cast<std::size_t>(n) * kChannels);
      }
    }
    for (Voice& voice : voices_) {
      if (voice.kind == Kind::Clip) {
        std::uint32_t left = voice.clip.frames - voice.position;
        // A clip of 100 frames gives 64 in its first chunk and 36 in its second, and is then
        // freed.
        std::uint32_t count = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(n));
        if (render) {
          const float* source =
              voice.clip.samples + static_cast<std::size_t>(voice.position) * kChannels;
          for (std::uint32_t i = 0; i < count; ++i) {
            block[2 * i] += source[2 * i] * voice.gainLeft;
            block[2 * i + 1] += source[2 * i + 1] * voice.gainRight;
          }
        }
        voice.position += count;
        if (voice.position >= voice.clip.frames) voice.kind = Kind::Free;
      } else if (voice.kind == Kind::Note && !voice.held) {
        // The note ends at the end of the chunk in which its length runs out.
        if (voice.remaining <= static_cast<std::uint32_t>(n)) {
          // A note of 100 samples has 36 left after one chunk and is released in the second. That
          // chunk is already rendered, so the note sounds for 128 samples before its release.
          Release(voice);
        } else {
          voice.remaining -= static_cast<std::uint32_t>(n);
        }
      }
    }
    if (render) {
      std::size_t samples = static_cast<std::size_t>(n) * kChannels;
      // Muting clears the output only after the voices have moved on, so sounds keep their time
      // and are heard from the right place when unmuted.
      if (muted_) {
        std::memset(block, 0, sizeof(float) * samples);
      } else if (masterGain_ != 1.0f) {
        for (std::size_t i = 0; i < samples; ++i) block[i] *= masterGain_;
      }
    }
  }
}

void Mixer::Render(float* interleaved, int frames) {
  Drain();
  Advance(interleaved, frames, true);
}

// Follows the same steps as Render, so voices are freed after the same number of frames with or
// without sound.
void Mixer::Skip(int frames) {
  Drain();
  Advance(nullptr, frames, false);
}

}  // namespace engine::audio
