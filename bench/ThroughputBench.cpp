// Whole levels one after another in one process, as `pianopath --headless --autoplay
// --levels 12` plays them from a new record: levels a second, the median of three runs, the
// game's creation and boot included. Then the same with `--jobs`: a game per core (at most
// eight), each on its own thread from its own seed, counted together over the wall time.
//
//   build/bench/pianopath_bench --benchmark_filter=AutoplayLevels

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "BenchGame.h"
#include "Figures.h"
#include "engine/platform/Log.h"
#include "game/app/PlaySession.h"
#include "game/autoplay/AutoplayBot.h"

namespace {

constexpr int LEVELS = 12;
constexpr int RUNS = 3;
constexpr long FRAME_LIMIT = 60L * 60 * 30;  // half an hour of play: a stuck run ends
constexpr unsigned MAX_JOBS = 8;

// One game from a new record until LEVELS levels have ended; the levels that did.
int PlayLevels(const std::filesystem::path& data, std::uint32_t seed) {
  game::GameAppOptions options = bench::BenchOptions(data);
  options.seed = seed;
  game::GameApp app(options);
  app.world().input.AddSource(
      std::make_shared<game::AutoplayBot>(game::AutoplayBot::Kind::Smart, seed));
  app.Boot();
  game::PlaySession session(app.world());
  for (long frame = 0; frame < FRAME_LIMIT && session.levelEnds() < LEVELS; ++frame) {
    app.Step();
    session.AfterFrame();
  }
  return session.levelEnds();
}

void AutoplayLevels(benchmark::State& state) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  std::vector<double> rates;
  for (auto _ : state) {
    for (int run = 0; run < RUNS; ++run) {
      bench::TempDataFolder data;
      auto start = std::chrono::steady_clock::now();
      int ended = PlayLevels(data.path(), *bench::BenchOptions({}).seed);
      double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      rates.push_back(ended / seconds);
    }
  }
  std::sort(rates.begin(), rates.end());
  double median = rates[rates.size() / 2];
  state.counters["levels_per_second"] = median;
  bench::Record("levels_per_second", median);
}
BENCHMARK(AutoplayLevels)->Iterations(1)->Unit(benchmark::kMillisecond);

void AutoplayLevelsInParallel(benchmark::State& state) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  const unsigned jobs = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_JOBS);
  std::vector<double> rates;
  for (auto _ : state) {
    for (int run = 0; run < RUNS; ++run) {
      std::vector<bench::TempDataFolder> folders(jobs);
      std::vector<int> ended(jobs, 0);
      auto start = std::chrono::steady_clock::now();
      std::vector<std::thread> threads;
      for (unsigned k = 0; k < jobs; ++k) {
        threads.emplace_back([&, k] {
          ended[k] = PlayLevels(folders[k].path(), *bench::BenchOptions({}).seed + k);
        });
      }
      for (std::thread& thread : threads) thread.join();
      double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      int levels = 0;
      for (int count : ended) levels += count;
      rates.push_back(levels / seconds);
    }
  }
  std::sort(rates.begin(), rates.end());
  double median = rates[rates.size() / 2];
  state.counters["jobs"] = jobs;
  state.counters["levels_per_second"] = median;
  bench::Record("jobs", jobs);
  bench::Record("levels_per_second_jobs", median);
}
BENCHMARK(AutoplayLevelsInParallel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
