// Frame of play: the bot plays a level from its start, and every frame is timed on its own
// (restarts and their warm-up are not timed), in the thread's CPU time and on a steady clock.
// The bot's Poll is timed apart inside the same frames, so the figures held to the aims are the
// game's CPU time: the frame minus the bot. Wall time is reported beside it: on the shared
// machine it also holds whatever other work took from the thread. Heap allocations are counted
// per frame at malloc, the bot's apart.
//
//   build/bench/pianopath_bench --benchmark_filter=FrameOfPlay            all three levels
//   build/bench/pianopath_bench --benchmark_filter=FrameOfPlay/shipped    the longest shipped one
//   build/bench/pianopath_bench --benchmark_filter=FrameOfPlay/20000      a generated 20000 keys

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "Figures.h"
#include "HeapCounter.h"

namespace {

// Thirty seconds of play at 60 frames a second.
constexpr int FRAMES = 1800;

void FrameOfPlay(benchmark::State& state, bench::LevelChoice choice, const std::string& tag) {
  bench::BenchGame game(choice);
  std::vector<double> whole, bot, own;  // microseconds a frame: all of it, the bot's, the rest
  std::vector<double> ownCpu;           // the rest in CPU time
  whole.reserve(FRAMES);
  bot.reserve(FRAMES);
  own.reserve(FRAMES);
  ownCpu.reserve(FRAMES);
  std::uint64_t allocations = 0, botAllocations = 0;
  int framesAllocating = 0, restarts = 0;
  for (auto _ : state) {
    if (!game.Playing()) {
      game.Restart();
      ++restarts;
    }
    const std::uint64_t before = bench::Heap().allocations;
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds cpuStart = bench::ThreadCpuTime();
    game.app().Step();
    const std::chrono::nanoseconds cpuEnd = bench::ThreadCpuTime();
    const auto end = std::chrono::steady_clock::now();
    const bench::TimedInput::Spent polled = game.bot().Take();
    const std::uint64_t made = bench::Heap().allocations - before - polled.allocations;

    const double seconds = std::chrono::duration<double>(end - start).count();
    const double botSeconds = std::chrono::duration<double>(polled.time).count();
    state.SetIterationTime(seconds);
    whole.push_back(seconds * 1e6);
    bot.push_back(botSeconds * 1e6);
    own.push_back((seconds - botSeconds) * 1e6);
    ownCpu.push_back(std::chrono::duration<double, std::micro>(cpuEnd - cpuStart - polled.cpu).count());
    allocations += made;
    botAllocations += polled.allocations;
    framesAllocating += made > 0;
  }

  const double median = bench::Percentile(own, 0.5), p99 = bench::Percentile(own, 0.99);
  const double cpuMedian = bench::Percentile(ownCpu, 0.5), cpuP99 = bench::Percentile(ownCpu, 0.99);
  state.counters["frame_median_us"] = median;
  state.counters["frame_p99_us"] = p99;
  state.counters["frame_cpu_median_us"] = cpuMedian;
  state.counters["frame_cpu_p99_us"] = cpuP99;
  state.counters["with_bot_median_us"] = bench::Percentile(whole, 0.5);
  state.counters["bot_median_us"] = bench::Percentile(bot, 0.5);
  state.counters["keys"] = static_cast<double>(game.keyCount());
  state.counters["restarts"] = restarts;
  bench::Record("frame_cpu_us/" + tag, cpuMedian);
  bench::Record("frame_cpu_p99_us/" + tag, cpuP99);
  bench::Record("frame_us/" + tag, median);
  bench::Record("frame_p99_us/" + tag, p99);
  bench::Record("bot_us/" + tag, bench::Percentile(bot, 0.5));
  bench::Record("frame_with_bot_us/" + tag, bench::Percentile(whole, 0.5));
  if (bench::HeapCounting()) {
    state.counters["frames_allocating"] = framesAllocating;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["bot_allocations"] = static_cast<double>(botAllocations);
    bench::Record("frames_allocating/" + tag, framesAllocating);
    bench::Record("allocations/" + tag, static_cast<double>(allocations));
  }
  state.SetLabel(game.levelName());
}

BENCHMARK_CAPTURE(FrameOfPlay, shipped, bench::LevelChoice{}, "shipped")
    ->UseManualTime()
    ->Iterations(FRAMES)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfPlay, 5000, bench::LevelChoice{.generatedKeys = 5000}, "5000")
    ->UseManualTime()
    ->Iterations(FRAMES)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfPlay, 20000, bench::LevelChoice{.generatedKeys = 20000}, "20000")
    ->UseManualTime()
    ->Iterations(FRAMES)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
