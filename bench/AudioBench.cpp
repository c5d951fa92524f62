// Audio mixing: what one 10 ms block (480 samples at 48 kHz) costs the rendering thread with
// 32 voices sounding, half clips and half synthesiser notes through FluidSynth, in the thread's
// CPU time and as a share of one core; and the heap allocations made while mixing (the
// posting of commands included), which must be none.
//
//   build/bench/pianopath_bench --benchmark_filter=AudioMix

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchGame.h"
#include "Figures.h"
#include "HeapCounter.h"
#include "engine/audio/ClipBank.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Synth.h"
#include "engine/platform/Log.h"

namespace {

using namespace engine::audio;

constexpr int kBlock = kSampleRate / 100;
constexpr int kBlocks = 3000;        // 30 s of sound
constexpr int kRestrikeEvery = 200;  // blocks (2 s): every voice starts again
constexpr int kVoices = 32;

// Three seconds of a decaying tone, different for each clip.
std::vector<float> Tone(int index) {
  std::vector<float> samples(static_cast<std::size_t>(3 * kSampleRate) * kChannels);
  double step = 2 * 3.14159265358979 * (220.0 + 30.0 * index) / kSampleRate;
  for (std::size_t i = 0; i < samples.size() / 2; ++i) {
    float v =
        static_cast<float>(0.2 * std::sin(step * double(i)) * std::exp(-double(i) / kSampleRate));
    samples[2 * i] = v;
    samples[2 * i + 1] = v;
  }
  return samples;
}

void StrikeAll(Mixer& mixer, const std::vector<ClipHandle>& clips) {
  for (int i = 0; i < kVoices / 2; ++i) {
    mixer.Post(AudioCommand::PlayClip(clips[static_cast<std::size_t>(i)], 0.5f,
                                      -1.0f + 2.0f * float(i) / 15.0f));
    // Notes panned as the game's are, from where they sound.
    mixer.Post(AudioCommand::NoteOn(i % 2 == 0 ? kChannelPiano : kChannelBells, 48 + 2 * i, 90,
                                    2.5f, 0.8f, 1.0f - 2.0f * float(i) / 15.0f));
  }
}

void AudioMix(benchmark::State& state) {
  engine::LogCapture quiet;
  ClipBank bank;
  std::vector<ClipHandle> clips;
  for (int i = 0; i < kVoices / 2; ++i) clips.push_back(bank.Add("tone", Tone(i)));
  Synth synth;
  if (!synth.HasSoundFont()) {
    state.SkipWithError("no SoundFont installed (scripts/deps installs timgm6mb-soundfont)");
    return;
  }
  Mixer mixer(bank, &synth);
  std::vector<float> out(static_cast<std::size_t>(kBlock) * kChannels);
  // Warm-up: the first notes of each program and pitch, outside the count.
  StrikeAll(mixer, clips);
  for (int i = 0; i < kRestrikeEvery; ++i) mixer.Render(out.data(), kBlock);

  std::vector<double> cpu, wall;
  cpu.reserve(kBlocks);
  wall.reserve(kBlocks);
  std::uint64_t allocations = 0;
  int voices = 0;
  for (auto _ : state) {
    for (int block = 0; block < kBlocks; ++block) {
      const std::uint64_t before = bench::Heap().allocations;
      if (block % kRestrikeEvery == 0) StrikeAll(mixer, clips);
      const auto start = std::chrono::steady_clock::now();
      const std::chrono::nanoseconds cpuStart = bench::ThreadCpuTime();
      mixer.Render(out.data(), kBlock);
      const std::chrono::nanoseconds cpuEnd = bench::ThreadCpuTime();
      const auto end = std::chrono::steady_clock::now();
      allocations += bench::Heap().allocations - before;
      cpu.push_back(std::chrono::duration<double, std::micro>(cpuEnd - cpuStart).count());
      wall.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      if (block == kRestrikeEvery / 2) voices = mixer.ActiveVoices();
      benchmark::DoNotOptimize(out.data());
    }
  }
  const double median = bench::Percentile(cpu, 0.5);
  const double p99 = bench::Percentile(cpu, 0.99);
  const double blockMicroseconds = 1e6 * kBlock / kSampleRate;
  state.counters["block_cpu_median_us"] = median;
  state.counters["block_cpu_p99_us"] = p99;
  state.counters["block_wall_median_us"] = bench::Percentile(wall, 0.5);
  state.counters["core_share_percent"] = 100.0 * median / blockMicroseconds;
  state.counters["voices"] = voices;
  bench::Record("audio_block_cpu_us", median);
  bench::Record("audio_block_cpu_p99_us", p99);
  bench::Record("audio_block_us", bench::Percentile(wall, 0.5));
  bench::Record("audio_core_percent", 100.0 * median / blockMicroseconds);
  if (bench::HeapCounting()) {
    state.counters["allocations"] = static_cast<double>(allocations);
    bench::Record("audio_allocations", static_cast<double>(allocations));
  }
}

BENCHMARK(AudioMix)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
