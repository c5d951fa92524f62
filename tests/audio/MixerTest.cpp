/*
 * Checks the sound path from panning through mixing to clip loading, without an audio device.
 * Tests post commands to a Mixer, and these take effect when Render or Skip next runs, so voice
 * counts are read after a render. Clips of one constant value make each output sample a sum that
 * can be worked out by hand. Output is interleaved: frame f has its left sample at 2 * f and its
 * right one just after. The ClipBank must outlive the Mixer that plays from it.
 */
#include "engine/audio/Mixer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "engine/audio/ClipBank.h"
#include "engine/audio/Pan.h"
#include "engine/platform/Log.h"
#include "support/TempDir.h"

namespace {

using namespace engine::audio;

// A clip of one constant value on both channels.
ClipHandle Constant(ClipBank& bank, float value, int frames) {
  return bank.Add("constant",
                  std::vector<float>(static_cast<std::size_t>(frames) * kChannels, value));
}

std::vector<float> Render(Mixer& mixer, int frames) {
  // Filled with a value no mix here produces, so samples that Render leaves unwritten stand out.
  std::vector<float> out(static_cast<std::size_t>(frames) * kChannels, 123.0f);
  mixer.Render(out.data(), frames);
  return out;
}

TEST(Pan, FollowsTheBearingFromTheListener) {
  engine::Vector3 at{1, 2, 3};
  engine::Vector3 right{1, 0, 0};
  // The pan is the sine of the angle away from straight ahead, so ahead and behind both give 0 and
  // 45 degrees gives the square root of 0.5. A source on the listener has no direction and is
  // centred.
  struct Case {
    engine::Vector3 source;
    float pan;
  } cases[] = {
      {{11, 2, 3}, 1.0f},            // right
      {{-4, 2, 3}, -1.0f},           // left
      {{1, 2, 50}, 0.0f},            // ahead
      {{1, 2, -50}, 0.0f},           // behind
      {{2, 2, 4}, std::sqrt(0.5f)},  // 45 degrees right
      {{1, 2, 3}, 0.0f},             // on the listener
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.x << "," << c.source.y << "," << c.source.z);
    EXPECT_NEAR(PanFromPosition(c.source, at, right), c.pan, 1e-6f);
  }
  // A turned camera: its right is +Z.
  EXPECT_NEAR(PanFromPosition({1, 2, 9}, at, {0, 0, 2}), 1.0f, 1e-6f);
  // With no right vector there is no side to choose, so the result is the centre and not NaN.
  EXPECT_EQ(PanFromPosition({5, 0, 0}, {}, {0, 0, 0}), 0.0f) << "no right vector";
}

TEST(Pan, EqualPowerGainsKeepTheLoudness) {
  // Pans beyond -1 and 1, and NaN, must still give gains whose squares add up to 1.
  for (float pan : {-2.0f, -1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 7.0f, NAN}) {
    StereoGains g = EqualPowerGains(pan);
    EXPECT_NEAR(g.left * g.left + g.right * g.right, 1.0f, 1e-6f) << pan;
  }
  EXPECT_NEAR(EqualPowerGains(0).left, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(EqualPowerGains(-1).right, 0.0f, 1e-6f);
  EXPECT_NEAR(EqualPowerGains(1).left, 0.0f, 1e-6f);
}

TEST(Mixer, ClipsMixWithTheirVolumeAndPanAndEnd) {
  ClipBank bank;
  ClipHandle a = Constant(bank, 0.5f, 100);
  ClipHandle b = Constant(bank, 0.25f, 300);
  Mixer mixer(bank, nullptr);
  // Clip a gives 0.5 * 0.5 = 0.25 on the left and clip b gives 0.25 on the right, so each side
  // shows one clip.
  mixer.Post(AudioCommand::PlayClip(a, 0.5f, -1.0f));  // left only
  mixer.Post(AudioCommand::PlayClip(b, 1.0f, 1.0f));   // right only
  std::vector<float> out = Render(mixer, 200);
  EXPECT_NEAR(out[0], 0.25f, 1e-6f);
  EXPECT_NEAR(out[1], 0.25f, 1e-6f);
  // Frame 99 is the last of clip a.
  EXPECT_NEAR(out[2 * 99], 0.25f, 1e-6f);
  EXPECT_NEAR(out[2 * 100], 0.0f, 1e-6f) << "clip a has ended";
  EXPECT_NEAR(out[2 * 100 + 1], 0.25f, 1e-6f);
  EXPECT_EQ(mixer.ActiveVoices(), 1);
  // Uses up the 100 frames that clip b has left.
  Render(mixer, 100);
  EXPECT_EQ(mixer.ActiveVoices(), 0);
  EXPECT_THAT(Render(mixer, 64), testing::Each(0.0f)) << "silence is written, not left";
}

TEST(Mixer, AFullPoolStealsTheOldestVoice) {
  ClipBank bank;
  std::vector<ClipHandle> clips;
  // Each clip has its own level, so the sum shows which one was dropped. The total is 2144 / 4096,
  // about 0.52, and stays below full scale. The expected sum below is written for 64 voices and
  // must change with kMaxVoices.
  for (int i = 0; i < Mixer::kMaxVoices + 1; ++i)
    clips.push_back(Constant(bank, float(i + 1) / 4096.0f, 1000));
  Mixer mixer(bank, nullptr);
  for (ClipHandle clip : clips) mixer.Post(AudioCommand::PlayClip(clip, 1.0f, -1.0f));
  std::vector<float> out = Render(mixer, 1);
  EXPECT_EQ(mixer.ActiveVoices(), Mixer::kMaxVoices);
  // Every clip but the first sounds: 2 + 3 + ... + 65 parts.
  float expected = float((65 * 66) / 2 - 1) / 4096.0f;
  EXPECT_NEAR(out[0], expected, 1e-5f);
}

TEST(Mixer, MasterGainMuteAndAllOff) {
  ClipBank bank;
  // Far longer than the frames rendered here, so silence after AllOff cannot come from the clip
  // running out.
  ClipHandle clip = Constant(bank, 0.5f, 10000);
  Mixer mixer(bank, nullptr);
  mixer.Post(AudioCommand::PlayClip(clip, 1.0f, -1.0f));
  mixer.Post(AudioCommand::MasterGain(0.5f));
  EXPECT_NEAR(Render(mixer, 1)[0], 0.25f, 1e-6f);
  mixer.Post(AudioCommand::Mute(true));
  EXPECT_THAT(Render(mixer, 300), testing::Each(0.0f));
  mixer.Post(AudioCommand::Mute(false));
  EXPECT_NEAR(Render(mixer, 1)[0], 0.25f, 1e-6f) << "the clip ran on while muted";
  mixer.Post(AudioCommand::AllOff());
  EXPECT_THAT(Render(mixer, 10), testing::Each(0.0f));
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST(Mixer, NotesEndAfterTheirLengthOrTheirNoteOff) {
  ClipBank bank;
  Mixer mixer(bank, nullptr);
  mixer.Post(AudioCommand::NoteOn(0, 60, 100, 0.01f));  // 480 samples
  mixer.Post(AudioCommand::NoteOn(0, 64, 100, 0.0f));   // held
  // The same key as the first note but on another channel, so it is a separate voice.
  mixer.Post(AudioCommand::NoteOn(1, 60, 100, 1.0f));
  // 0.01 s at 48 kHz is 480 frames: 448 falls short of it, and the next 64 reach 512 and pass it.
  Render(mixer, 448);
  EXPECT_EQ(mixer.ActiveVoices(), 3);
  Render(mixer, 64);
  EXPECT_EQ(mixer.ActiveVoices(), 2) << "the short note ends in the chunk its length runs out";
  mixer.Post(AudioCommand::NoteOff(0, 64));
  Render(mixer, 64);
  EXPECT_EQ(mixer.ActiveVoices(), 1);
  mixer.Post(AudioCommand::NoteOn(1, 60, 90, 1.0f));
  Render(mixer, 64);
  EXPECT_EQ(mixer.ActiveVoices(), 1) << "a key struck again reuses its voice";
}

TEST(Mixer, CommandsPastTheQueueAreDroppedAndCounted) {
  ClipBank bank;
  Mixer mixer(bank, nullptr);
  // Nothing is rendered in between, so the queue fills to exactly its capacity.
  for (std::size_t i = 0; i < Mixer::kQueueCapacity; ++i)
    ASSERT_TRUE(mixer.Post(AudioCommand::Mute(false)));
  EXPECT_FALSE(mixer.Post(AudioCommand::Mute(false)));
  EXPECT_EQ(mixer.DroppedCommands(), 1u);
  mixer.Skip(800);
  EXPECT_TRUE(mixer.Post(AudioCommand::Mute(false))) << "skipping drains the queue";
}

TEST(ClipBank, LoadsA16BitWavTo48kStereo) {
  testsupport::TempDir dir("pianopath-audio");
  std::string path = (dir / "tone.wav").string();
  // 2205 samples at 22050 Hz are 0.1 s, or 4800 frames at 48 kHz. The level changes at sample
  // 1000, near output frame 2177, so frames 100 and 4000 lie well clear of the step and of any
  // ripple from resampling.
  std::vector<std::int16_t> mono(2205);
  // 16384 / 32768 = 0.5 of full scale.
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = i < 1000 ? 16384 : -16384;
  audiotest::WriteWav(path, 22050, 1, mono);
  ClipBank bank;
  ClipHandle handle = bank.Load(path);
  ASSERT_TRUE(handle.Valid());
  EXPECT_EQ(bank.Load(path).index, handle.index) << "loaded once";
  ClipBank::Clip clip = bank.Get(handle);
  EXPECT_NEAR(clip.frames, 4800.0, 48.0) << "0.1 s at 48 kHz";
  EXPECT_NEAR(clip.samples[200], 0.5f, 0.02f);
  EXPECT_NEAR(clip.samples[201], 0.5f, 0.02f) << "mono to both channels";
  EXPECT_NEAR(clip.samples[2 * 4000], -0.5f, 0.02f);
}

TEST(ClipBank, ABadFileIsNamedOnceAndGivesNoClip) {
  testsupport::TempDir dir("pianopath-audio");
  std::string garbage = (dir / "garbage.wav").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before Load
  // reads it.
  std::ofstream(garbage) << "not a sound at all";
  ClipBank bank;
  engine::LogCapture log;
  EXPECT_FALSE(bank.Load(garbage).Valid());
  EXPECT_FALSE(bank.Load(garbage).Valid());
  EXPECT_FALSE(bank.Load((dir / "missing.wav").string()).Valid());
  // Three failed loads give two warnings, since the second try at the same path stays silent.
  ASSERT_EQ(log.CountLevel(engine::LogLevel::Warning), 2);
  EXPECT_THAT(log.Entries()[0].message, testing::HasSubstr("'" + garbage + "'"));
  EXPECT_THAT(log.Entries()[1].message, testing::HasSubstr("missing.wav"));
  EXPECT_EQ(bank.Count(), 0);
}

}  // namespace
