/*
 * Runs the audio system as a game would and judges it by the sound it leaves behind. Most tests
 * post commands frame by frame through RenderToWav, then measure the samples read back from the
 * WAV file, with Rms for loudness and FundamentalHz for pitch. Tests that need audible notes are
 * skipped when no SoundFont is installed. The failure tests capture the log and check that the
 * game carries on after a warning. The device tests choose SDL's driver through environment
 * variables, which must be set before the AudioSystem is made.
 */
#include "engine/audio/AudioSystem.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "engine/platform/Log.h"
#include "support/TempDir.h"

namespace {

using namespace engine::audio;
using testing::HasSubstr;

// Commands to post before the frame of that number is rendered.
using Script = std::function<void(AudioSystem&, int frame)>;

// Renders `frames` game frames to a WAV file and gives its samples.
std::vector<std::int16_t> RenderToWav(const std::string& path, int frames, const Script& script,
                                      const std::string& soundFont = {}) {
  AudioOptions options = AudioOptions::FromFlags(true, path, soundFont, {});
  {
    // The system lives only in this block, so it is destroyed before its file is read back.
    AudioSystem system(options);
    EXPECT_EQ(system.Backend(), AudioBackend::WavFile);
    for (int frame = 0; frame < frames; ++frame) {
      // The script runs before the render, so a command posted for frame 3 can already sound in
      // the samples of frame 3.
      script(system, frame);
      system.RenderFrame();
    }
  }
  return audiotest::WavSamples(path);
}

bool HaveSoundFont() {
  return !Synth::FindSoundFont().empty();
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper, and the test would run on.
#define REQUIRE_SOUNDFONT()                                                  \
  if (!HaveSoundFont())                                                      \
  GTEST_SKIP() << "no General MIDI SoundFont in " << Synth::kSoundFontFolder \
               << " (install timgm6mb-soundfont: scripts/deps)"

// The strongest period of `signal` between the lags of 2000 Hz and 30 Hz, as a frequency,
// refined between samples by a parabola through the peak.
double FundamentalHz(const std::vector<double>& signal) {
  // A lag is a period counted in samples, so the higher frequency gives the shorter lag.
  int minLag = kSampleRate / 2000, maxLag = kSampleRate / 30;
  // Indexes run from 0 to maxLag + 1: the peak search and the parabola also read the neighbour
  // after maxLag.
  std::vector<double> r(static_cast<std::size_t>(maxLag + 2), 0.0);
  // Every lag sums the same number of products, so the sums can be compared, and i + lag stays
  // inside the signal. The signal must be longer than maxLag + 2 samples, as this unsigned
  // subtraction would otherwise wrap.
  std::size_t n = signal.size() - static_cast<std::size_t>(maxLag) - 2;
  for (int lag = 0; lag <= maxLag + 1; ++lag) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
      sum += signal[i] * signal[i + static_cast<std::size_t>(lag)];
    r[static_cast<std::size_t>(lag)] = sum;
  }
  // The first peak that comes within 90% of the highest, so that a multiple of the period
  // does not win by a hair.
  double best = 0;
  for (int lag = minLag; lag <= maxLag; ++lag)
    best = std::max(best, r[static_cast<std::size_t>(lag)]);
  // Stays the answer when no later lag qualifies as a peak.
  int peak = minLag;
  for (int lag = minLag + 1; lag <= maxLag; ++lag) {
    auto at = [&](int l) { return r[static_cast<std::size_t>(l)]; };
    if (at(lag) >= 0.9 * best && at(lag) >= at(lag - 1) && at(lag) >= at(lag + 1)) {
      peak = lag;
      break;
    }
  }
  double a = r[static_cast<std::size_t>(peak - 1)], b = r[static_cast<std::size_t>(peak)],
         c = r[static_cast<std::size_t>(peak + 1)];
  // Gives the offset of the parabola's top from the middle point. With a = 8, b = 10 and c = 9 it
  // is 0.5 * -1 / -3, about 0.17 of a sample towards the higher neighbour. Three points on a
  // straight line have no top, hence the test for zero.
  double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
  return kSampleRate / (peak + shift);
}

class AudioSystemTest : public ::testing::Test {
 protected:
  std::string Wav(const std::string& name) const { return (dir_ / name).string(); }
  // GoogleTest builds a new fixture for each test, so each test has a dir_ of its own.
  testsupport::TempDir dir_{"pianopath-audio"};
};

TEST_F(AudioSystemTest, TheFlagsPickTheBackend) {
  struct Case {
    bool headless;
    const char* audioOut;
    AudioBackend backend;
  } cases[] = {
      {true, "", AudioBackend::Null},
      {true, "run.wav", AudioBackend::WavFile},
      {false, "run.wav", AudioBackend::WavFile},
      {false, "", AudioBackend::Device},
  };
  // An output path outranks the headless flag: with a path the backend is WavFile either way, and
  // the flag decides between Null and Device only when the path is empty.
  for (const Case& c : cases) {
    AudioOptions options = AudioOptions::FromFlags(c.headless, c.audioOut, "my.sf2", "assets");
    EXPECT_EQ(options.backend, c.backend) << c.headless << " " << c.audioOut;
    EXPECT_EQ(options.wavPath, c.audioOut);
    EXPECT_EQ(options.soundFont, "my.sf2");
  }
}

TEST_F(AudioSystemTest, ANoteStartsInTheFrameItWasPlayedIn) {
  REQUIRE_SOUNDFONT();
  for (int startFrame : {0, 3, 7}) {
    SCOPED_TRACE(startFrame);
    std::vector<std::int16_t> samples =
        RenderToWav(Wav("start.wav"), 12, [&](AudioSystem& system, int frame) {
          if (frame == startFrame) system.Post(AudioCommand::NoteOn(kChannelPiano, 60, 110, 0.1f));
        });
    ASSERT_EQ(samples.size(), 12u * kFrameSamples * kChannels);
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0) ++first;
    ASSERT_LT(first, samples.size()) << "the note sounds";
    // Channels are interleaved, so the first division gives the moment and the second the frame,
    // dropping the offset within it. For start frame 3, the first sound must come at least 3 and
    // less than 4 frame lengths into the file.
    std::size_t frameOfFirst = first / kChannels / kFrameSamples;
    EXPECT_EQ(frameOfFirst, static_cast<std::size_t>(startFrame));
  }
}

TEST_F(AudioSystemTest, ARenderedNoteHasItsPitch) {
  REQUIRE_SOUNDFONT();
  for (int pitch : {48, 57, 60, 69, 76}) {
    SCOPED_TRACE("MIDI pitch " + std::to_string(pitch));
    std::vector<std::int16_t> samples =
        RenderToWav(Wav("pitch.wav"), 60, [&](AudioSystem& system, int frame) {
          if (frame == 0) system.Post(AudioCommand::NoteOn(kChannelPiano, pitch, 100, 1.0f));
        });
    // The left channel from 0.1 s to 0.6 s, past the attack.
    std::vector<double> left;
    // Only the even indexes are taken, which hold the left channel of the interleaved pairs.
    for (std::size_t i = kSampleRate / 10; i < kSampleRate * 6 / 10; ++i)
      left.push_back(samples[2 * i]);
    double heard = FundamentalHz(left);
    // Equal temperament from A at 440 Hz, MIDI pitch 69: pitch 57 is 12 semitones lower and gives
    // 220 Hz. The check below turns the ratio back into semitones, so a note may be off by less
    // than one, and an octave error of 12 fails.
    double expected = 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
    EXPECT_LT(std::abs(12.0 * std::log2(heard / expected)), 1.0)
        << "heard " << heard << " Hz, expected " << expected;
  }
}

// The root mean square of one channel. Starting at the channel's number and stepping by kChannels
// visits, with two channels, 1, 3, 5 and so on for the right one. A recording without samples
// gives 0 instead of dividing by zero.
double Rms(const std::vector<std::int16_t>& samples, int channel) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size(); i += kChannels, ++n)
    sum += double(samples[i]) * samples[i];
  return n ? std::sqrt(sum / double(n)) : 0;
}

TEST_F(AudioSystemTest, ANoteHasItsOwnVolumeAndPan) {
  REQUIRE_SOUNDFONT();
  auto render = [&](float volume, float pan) {
    return RenderToWav(Wav("note.wav"), 30, [&](AudioSystem& system, int frame) {
      if (frame == 0) system.Post(AudioCommand::NoteOn(kChannelPiano, 64, 100, 0.4f, volume, pan));
    });
  };
  std::vector<std::int16_t> centre = render(1.0f, 0.0f);
  std::vector<std::int16_t> left = render(1.0f, -1.0f);
  std::vector<std::int16_t> right = render(1.0f, 1.0f);
  std::vector<std::int16_t> quiet = render(0.25f, 0.0f);
  // A note panned fully to one side need only be more than twice as loud there, so some sound may
  // remain on the other side.
  EXPECT_GT(Rms(left, 0), 2 * Rms(left, 1));
  EXPECT_GT(Rms(right, 1), 2 * Rms(right, 0));
  // The volume must scale the amplitude itself: a quarter of the volume has to give between 0.20
  // and 0.30 of the centred note's level.
  EXPECT_NEAR(Rms(quiet, 0) / Rms(centre, 0), 0.25, 0.05);
  EXPECT_NEAR(Rms(centre, 0) / Rms(centre, 1), 1.0, 0.2) << "centred";

  // Through the game's entry: a note to the listener's right sounds on the right.
  std::string out = Wav("point.wav");
  {
    AudioSystem system(AudioOptions::FromFlags(true, out, {}, {}));
    engine::Audio::SetSink(&system);
    // The second vector points to the listener's right. The note at z = -5 lies 5 units along it,
    // so it belongs on the right.
    system.SetListener({0, 0, 0}, {0, 0, -1});  // a camera turned to face +X
    engine::Audio::PlayNoteAtPoint(engine::Audio::kPianoChannel, 64, 100, 0.4f, {0, 0, -5});
    for (int frame = 0; frame < 30; ++frame) system.RenderFrame();
    // The sink is a pointer to the local system, so it is taken away while that system still
    // exists.
    engine::Audio::SetSink(nullptr);
  }
  std::vector<std::int16_t> heard = audiotest::WavSamples(out);
  EXPECT_GT(Rms(heard, 1), 2 * Rms(heard, 0));
}

TEST_F(AudioSystemTest, MuteGivesAllZeroSamples) {
  std::string tone = Wav("tone.wav");
  // A constant level of 9000 has no zero crossings, so any part of the clip that leaked through
  // the mute would show up as non-zero samples, even where no SoundFont makes the note audible.
  audiotest::WriteWav(tone, kSampleRate, 2, std::vector<std::int16_t>(20000, 9000));
  std::vector<std::int16_t> samples =
      RenderToWav(Wav("muted.wav"), 20, [&](AudioSystem& system, int frame) {
        if (frame == 0) {
          system.SetMuted(true);
          system.Post(AudioCommand::PlayClip(system.LoadClip(tone)));
          system.Post(AudioCommand::NoteOn(kChannelPiano, 60, 127, 0.2f));
        }
      });
  // The size is checked first because Each also passes on an empty list.
  ASSERT_EQ(samples.size(), 20u * kFrameSamples * kChannels);
  EXPECT_THAT(samples, testing::Each(0));
}

TEST_F(AudioSystemTest, TheSameCommandsWriteTheSameFile) {
  std::string tone = Wav("tone.wav");
  std::vector<std::int16_t> wave(4410);
  // A tenth of a second of a sine: 0.05 radians a sample at 44100 Hz is about 351 Hz.
  for (std::size_t i = 0; i < wave.size(); ++i)
    wave[i] = static_cast<std::int16_t>(8000 * std::sin(0.05 * double(i)));
  audiotest::WriteWav(tone, 44100, 1, wave);
  // Notes fall on frames 0, 9, 18 and so on, clips on 5, 18, 31 and so on, so frame 18 posts both.
  // Channel, pitch and pan vary by remainders of the frame number, which are the same in both
  // runs, where random values would not be.
  auto script = [&](AudioSystem& system, int frame) {
    if (frame == 0) system.Post(AudioCommand::Program(kChannelBells, kProgramGlockenspiel));
    if (frame % 9 == 0)
      system.Post(AudioCommand::NoteOn(frame % 2, 55 + frame % 17, 60 + frame, 0.3f));
    if (frame % 13 == 5) {
      system.SetListener({0, 0, 0}, {1, 0, 0});
      system.Post(AudioCommand::PlayClip(system.LoadClip(tone), 0.8f, frame % 2 ? -0.5f : 0.7f));
    }
  };
  std::vector<std::uint8_t> first, second;
  RenderToWav(Wav("a.wav"), 90, script);
  RenderToWav(Wav("b.wav"), 90, script);
  first = audiotest::ReadBytes(Wav("a.wav"));
  second = audiotest::ReadBytes(Wav("b.wav"));
  // The header takes 44 bytes, and each sample after it takes two.
  ASSERT_EQ(first.size(), 44u + 90u * kFrameSamples * kChannels * 2);
  // Comparing inside EXPECT_TRUE makes a failure print this message and not the contents of the
  // files.
  EXPECT_TRUE(first == second) << "the two renders differ";
  // Two silent files would be equal too, so one of them must also contain sound.
  std::vector<std::int16_t> samples = audiotest::WavSamples(Wav("a.wav"));
  EXPECT_THAT(samples, testing::Contains(testing::Ne(0))) << "something sounds";
}

TEST_F(AudioSystemTest, AMissingOrBadSoundFontWarnsOnceAndNotesAreSilent) {
  std::string notSoundFont = Wav("notes.sf2");
  std::ofstream(notSoundFont) << "RIFF but not really";
  std::string brokenSoundFont = Wav("broken.sf2");
  // The length of 24 is given because the text holds zero bytes, and a string built without it
  // would end at the first one. The file opens like a SoundFont but has no instruments, so it is
  // expected to fail at loading and not at the file type check.
  std::ofstream(brokenSoundFont, std::ios::binary)
      << std::string("RIFF\x10\0\0\0sfbkLIST\x04\0\0\0INFO", 24);
  struct Case {
    std::string soundFont;
    std::string warning;
  } cases[] = {
      {Wav("missing.sf2"), "the SoundFont '" + Wav("missing.sf2") + "' does not exist"},
      {dir_.Path().string(), "'" + dir_.Path().string() + "' is not a SoundFont file"},
      {notSoundFont, "'" + notSoundFont + "' is not a SoundFont file"},
      {brokenSoundFont, "cannot load the SoundFont '" + brokenSoundFont + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soundFont);
    // Made before the system, so warnings from its creation are caught, and made anew for each
    // case, so the count starts at zero.
    engine::LogCapture log;
    std::vector<std::int16_t> samples = RenderToWav(
        Wav("silent.wav"), 30,
        [&](AudioSystem& system, int frame) {
          system.Post(AudioCommand::NoteOn(frame % 2, 60 + frame, 100, 0.2f));
        },
        c.soundFont);
    // Thirty notes were posted on two channels, yet the warning must not be repeated for each of
    // them.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(c.warning)) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    ASSERT_EQ(samples.size(), 30u * kFrameSamples * kChannels);
    EXPECT_THAT(samples, testing::Each(0));
  }
}

TEST_F(AudioSystemTest, TheSoundFontFolderIsSearchedInOrderOfPreference) {
  std::string folder = dir_.Path().string();
  {
    engine::LogCapture log;
    Synth synth({}, folder);
    EXPECT_FALSE(synth.HasSoundFont());
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("no SoundFont (FluidR3_GM.sf2 or TimGM6mb.sf2) in " + folder));
  }
  EXPECT_EQ(Synth::FindSoundFont(folder), "");
  // One letter is enough as content, since FindSoundFont is expected to go by the file's name.
  std::ofstream(dir_ / "TimGM6mb.sf2") << "x";
  EXPECT_EQ(Synth::FindSoundFont(folder), (dir_ / "TimGM6mb.sf2").string());
  // Added second and still expected first, so the result can't come from the order in which the
  // files were made.
  std::ofstream(dir_ / "FluidR3_GM.sf2") << "x";
  EXPECT_EQ(Synth::FindSoundFont(folder), (dir_ / "FluidR3_GM.sf2").string()) << "preferred";
}

TEST_F(AudioSystemTest, AnUnwritableWavFileIsNamedOnceAndTheRunGoesOn) {
  engine::LogCapture log;
  // The folder is never created, so the file can't be opened, and the system has to fall back to
  // the Null backend.
  std::string path = Wav("no-such-folder/run.wav");
  AudioSystem system(AudioOptions::FromFlags(true, path, {}, {}));
  EXPECT_EQ(system.Backend(), AudioBackend::Null);
  for (int frame = 0; frame < 1200; ++frame) {
    // Every post must be accepted through the whole run, so the fallback has to keep taking
    // commands off the queue.
    ASSERT_TRUE(system.Post(AudioCommand::NoteOn(0, 60, 100, 0.05f))) << "frame " << frame;
    system.RenderFrame();
  }
  // Finishing before the count includes any warning that closing might add.
  system.Finish();
  ASSERT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
  EXPECT_THAT(log.Entries()[0].message, HasSubstr("'" + path + "'"));
}

TEST_F(AudioSystemTest, TheWavFileIsWholeAfterEveryFrame) {
  std::string path = Wav("running.wav");
  AudioSystem system(AudioOptions::FromFlags(true, path, {}, {}));
  // Counts from 1, so that frame is also the number of frames already in the file, which is read
  // while the system still has it in use.
  for (int frame = 1; frame <= 3; ++frame) {
    system.RenderFrame();
    std::vector<std::uint8_t> bytes = audiotest::ReadBytes(path);
    auto u32 = [&](std::size_t at) {
      // Puts four bytes together, lowest first: 36, 1, 0, 0 gives 36 + 256 = 292. Each is widened
      // to unsigned before the shift, because a byte of 128 or more moved up by 24 bits doesn't
      // fit a signed int.
      return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
             std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
    };
    // Stops the test on a short file, before u32 reads from its header.
    ASSERT_EQ(bytes.size(), 44u + std::size_t(frame) * kFrameSamples * kChannels * 2);
    // The RIFF size leaves out the 8 bytes up to and including itself, and the data size leaves
    // out the whole 44-byte header.
    EXPECT_EQ(u32(4), bytes.size() - 8) << "the RIFF size, frame " << frame;
    EXPECT_EQ(u32(40), bytes.size() - 44) << "the data size, frame " << frame;
  }
}

TEST_F(AudioSystemTest, AFullDiskIsReportedOnceAndTheRunGoesOn) {
  // On Linux this device opens normally, but every write to it fails as on a full disk. So the
  // error comes while rendering, and not at opening as with the missing folder.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  engine::LogCapture log;
  AudioSystem system(AudioOptions::FromFlags(true, "/dev/full", {}, {}));
  for (int frame = 0; frame < 1200; ++frame) {
    ASSERT_TRUE(system.Post(AudioCommand::NoteOn(0, 60, 100, 0.05f))) << "frame " << frame;
    system.RenderFrame();
  }
  system.Finish();
  ASSERT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
  EXPECT_THAT(log.Entries()[0].message, HasSubstr("'/dev/full'"));
  EXPECT_THAT(log.Entries()[0].message, HasSubstr("No space left"));
}

TEST_F(AudioSystemTest, TheNullBackendDrainsTheQueueEachFrameAndLoadsNothing) {
  engine::LogCapture log;
  AudioSystem system(AudioOptions::FromFlags(true, {}, {}, {}));
  EXPECT_EQ(system.Backend(), AudioBackend::Null);
  EXPECT_FALSE(system.HasSoundFont());
  // The handle is invalid and the file doesn't exist, yet the empty log at the end shows that this
  // backend doesn't complain about it.
  EXPECT_FALSE(system.LoadClip(Wav("whatever.wav")).Valid());
  for (int frame = 0; frame < 100; ++frame) {
    // Adds up to 10000 commands, all of which must be accepted.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(system.Post(AudioCommand::NoteOn(0, 60, 100, 1.0f)));
    system.RenderFrame();
  }
  EXPECT_EQ(log.Entries().size(), 0u) << "no SoundFont is looked for";
}

// A run without sound must not load SDL or FluidSynth (and the libraries they bring): checked
// in a fresh process, as the other tests here load both.
TEST(AudioLibraries, AHeadlessRunLoadsNeitherSdlNorFluidSynth) {
  // In this style the child process starts the test program afresh and runs only this test. A
  // plain fork would inherit the libraries that earlier tests had loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // RTLD_NOLOAD makes dlopen return a handle only for a library already in the process, so asking
  // doesn't load it. The child reports both answers on stderr and exits with 1 if either library
  // is present.
  EXPECT_EXIT(
      {
        {
          AudioSystem system(AudioOptions::FromFlags(true, {}, {}, {}));
          engine::AudioClip clip;
          clip.sourcePath = "whatever.wav";
          engine::Audio::SetSink(&system);
          engine::Audio::Preload(clip);
          engine::Audio::PlayClipAtPoint(clip, {});
          engine::Audio::PlayNote(engine::Audio::kPianoChannel, 60, 100, 0.5f);
          for (int frame = 0; frame < 10; ++frame) system.RenderFrame();
          engine::Audio::SetSink(nullptr);
        }
        bool sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr;
        bool fluidsynth = ::dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_NOLOAD) != nullptr;
        std::fprintf(stderr, "sdl %d fluidsynth %d\n", sdl, fluidsynth);
        std::exit(sdl || fluidsynth ? 1 : 0);
      },
      testing::ExitedWithCode(0), "sdl 0 fluidsynth 0");
}

TEST_F(AudioSystemTest, TheGamesSoundsReachTheSinkPannedFromTheListener) {
  std::string tone = Wav("tone.wav");
  audiotest::WriteWav(tone, kSampleRate, 1, std::vector<std::int16_t>(4800, 16000));
  engine::AudioClip clip;
  clip.sourcePath = "tone.wav";
  std::string out = Wav("sink.wav");
  {
    // The temporary folder is passed as the assets folder, and the clips' relative source paths
    // are looked up there.
    AudioOptions options = AudioOptions::FromFlags(true, out, {}, dir_.Path().string());
    AudioSystem system(options);
    engine::Audio::SetSink(&system);
    system.SetListener({0, 0, 0}, {1, 0, 0});
    engine::Audio::Preload(clip);
    engine::Audio::PlayClipAtPoint(clip, {-10, 0, 0});  // fully left
    // A clip that does not load is reported when it is preloaded, and only then.
    engine::AudioClip missing;
    missing.sourcePath = "missing.wav";
    engine::LogCapture log;
    engine::Audio::Preload(missing);
    engine::Audio::PlayClipAtPoint(missing, {});
    engine::Audio::PlayClipAtPoint(missing, {});
    // One preload and two plays of the missing clip must leave a single warning.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("missing.wav"));
    system.RenderFrame();
    engine::Audio::SetSink(nullptr);
  }
  std::vector<std::int16_t> samples = audiotest::WavSamples(out);
  ASSERT_EQ(samples.size(), std::size_t{kFrameSamples} * kChannels);
  // Index 100 is the left sample of moment 50, and 101 the right one of the same moment. A mono
  // clip panned fully left keeps its level of 16000 there, within 2 for rounding.
  EXPECT_NEAR(samples[100], 16000, 2);
  EXPECT_EQ(samples[101], 0) << "nothing on the right";
}

// SDL's disk driver stands in for a sound card: it calls the callback from its own thread in
// real time and writes what it gets to a file.
class DeviceTest : public AudioSystemTest {
 protected:
  // The final 1 replaces a value already in the environment.
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", Wav("device.raw").c_str(), 1);
  }
  // The variables belong to the whole process, so they are removed before other tests open a
  // device. GoogleTest calls this after a skipped or failed test too.
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

TEST_F(DeviceTest, TheDeviceCallbackPlaysWhatTheGameThreadPosts) {
  std::string tone = Wav("tone.wav");
  // One second in stereo. As a float, 16384 of 32768 is the 0.5 expected on the left below.
  audiotest::WriteWav(tone, kSampleRate, 2, std::vector<std::int16_t>(2 * kSampleRate, 16384));
  {
    engine::LogCapture log;
    AudioSystem system(AudioOptions::FromFlags(false, {}, {}, {}));
    if (system.Backend() != AudioBackend::Device)
      GTEST_SKIP() << "SDL's disk audio driver did not open";
    // The game thread posts frame after frame while the device's thread drains.
    for (int frame = 0; frame < 20; ++frame) {
      if (frame == 0) system.Post(AudioCommand::PlayClip(system.LoadClip(tone), 1.0f, -1.0f));
      // Setting the gain to 1 changes nothing that can be heard, but keeps the queue busy while
      // the device's thread reads from it.
      for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(system.Post(AudioCommand::MasterGain(1.0f))) << frame;
      system.RenderFrame();
      // The device plays in real time, so the loop must last: 20 frames of 16 ms give it about a
      // third of a second.
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  // Read only after the block has destroyed the system. The file is raw 32-bit floats without a
  // header.
  std::vector<std::uint8_t> bytes = audiotest::ReadBytes(Wav("device.raw"));
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  // The device starts before the clip is posted: it plays silence until then.
  std::size_t first = 0;
  while (first < samples.size() && samples[first] == 0.0f) ++first;
  // Leaves room for 512 left and right pairs from the first sound on, so the loop below stays
  // inside the samples.
  ASSERT_LT(first + 2 * 512, samples.size()) << "the clip and a buffer after it were played";
  EXPECT_EQ(first % 2, 0u) << "the clip starts on the left";
  for (std::size_t i = first; i < first + 2 * 512; i += 2) {
    ASSERT_NEAR(samples[i], 0.5f, 1e-3f) << "the clip, left, sample " << i;
    ASSERT_EQ(samples[i + 1], 0.0f) << "nothing right, sample " << i;
  }
}

TEST_F(DeviceTest, NotesSoundOnceTheSoundFontHasLoadedBesideTheGame) {
  REQUIRE_SOUNDFONT();
  {
    AudioSystem system(AudioOptions::FromFlags(false, {}, {}, {}));
    if (system.Backend() != AudioBackend::Device)
      GTEST_SKIP() << "SDL's disk audio driver did not open";
    int frame = 0;
    // The SoundFont loads in the background, so the test polls for it: at most 600 times 5 ms,
    // which is 3 seconds.
    for (; frame < 600 && !system.HasSoundFont(); ++frame) {
      system.RenderFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(system.HasSoundFont()) << "the SoundFont loads within 3 s";
    system.Post(AudioCommand::NoteOn(kChannelPiano, 60, 110, 0.2f));
    // Gives the device time to play the note before the system is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  std::vector<std::uint8_t> bytes = audiotest::ReadBytes(Wav("device.raw"));
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  // When the note starts depends on the device's thread, so one sample above 0.01 anywhere is
  // enough.
  EXPECT_THAT(samples, testing::Contains(testing::Gt(0.01f))) << "the note was heard";
}

TEST_F(DeviceTest, NoSoundDeviceIsReportedAndTheGamePlaysOnSilent) {
  // Replaces the disk driver chosen in SetUp, and must come before the system is made.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  engine::LogCapture log;
  AudioSystem system(AudioOptions::FromFlags(false, {}, {}, {}));
  EXPECT_EQ(system.Backend(), AudioBackend::Null);
  ASSERT_GE(log.CountLevel(engine::LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("playing on without sound"));
  for (int frame = 0; frame < 100; ++frame) {
    // After the failed opening no device takes commands, so RenderFrame has to keep the queue from
    // filling up.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(system.Post(AudioCommand::NoteOn(0, 60, 90, 0.1f)));
    system.RenderFrame();
  }
}

}  // namespace
