// What it costs to get to play: starting the game, reloading a level, and the heap a key takes.
//
//   build/bench/pianopath_bench --benchmark_filter=StartUp      new processes (to the first frame
//                                                               and to the exit), and in process
//   build/bench/pianopath_bench --benchmark_filter=Reload       at 360 and at 5000 keys
//   build/bench/pianopath_bench --benchmark_filter=HeapPerKey   5000 and 20000 keys loaded

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "BenchGame.h"
#include "Figures.h"
#include "HeapCounter.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace {

constexpr int STARTS = 10;
constexpr int RELOADS = 10;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void StartUpProcess(benchmark::State& state) {
  std::vector<double> toFirstFrame, toExit;
  for (auto _ : state) {
    for (int i = 0; i < STARTS; ++i) {
      double firstFrame = 0, exit = 0;
      if (!bench::StartGameProcess({"--headless"}, firstFrame, exit)) {
        state.SkipWithError("the game did not start cleanly: " PIANOPATH_GAME);
        return;
      }
      toFirstFrame.push_back(firstFrame);
      toExit.push_back(exit);
    }
    state.SetIterationTime(Median(toFirstFrame) / 1e3);
  }
  state.counters["startup_median_ms"] = Median(toFirstFrame);
  state.counters["lifetime_median_ms"] = Median(toExit);
  bench::Record("startup_process_ms", Median(toFirstFrame));
  bench::Record("lifetime_process_ms", Median(toExit));
}
BENCHMARK(StartUpProcess)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same inside this process, from creating the game to the end of its first frame: a new
// record and fresh assets each time, but code and files already warm.
void StartUpInProcess(benchmark::State& state) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  std::vector<double> times;
  for (auto _ : state) {
    for (int i = 0; i < STARTS; ++i) {
      bench::TempDataFolder data;
      auto start = std::chrono::steady_clock::now();
      {
        game::GameApp app(bench::BenchOptions(data.path()));
        app.Boot();
        app.Step();
        times.push_back(MillisecondsSince(start));
      }
    }
    state.SetIterationTime(Median(times) / 1e3);
  }
  state.counters["startup_median_ms"] = Median(times);
  bench::Record("startup_in_process_ms", Median(times));
}
BENCHMARK(StartUpInProcess)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// As the game goes on after a level: the scene asked to load again, which it does at the end
// of that frame, then the next level's first frame. The asking frame is a frame of play and is
// counted in, as it is in the game. A second of play between reloads.
void Reload(benchmark::State& state, bench::LevelChoice choice, const std::string& tag) {
  bench::BenchGame game(choice);
  engine::World& world = game.app().world();
  std::vector<double> times;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    world.LoadScene(world.activeSceneBuildIndex());
    game.app().Step();
    game.app().Step();
    double ms = MillisecondsSince(start);
    state.SetIterationTime(ms / 1e3);
    times.push_back(ms);
    game.app().RunFrames(60);
  }
  state.counters["reload_median_ms"] = Median(times);
  state.counters["keys"] = static_cast<double>(game.keyCount());
  bench::Record("reload_ms/" + tag, Median(times));
  state.SetLabel(game.levelName());
}
BENCHMARK_CAPTURE(Reload, shipped, bench::LevelChoice{}, "shipped")
    ->UseManualTime()
    ->Iterations(RELOADS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reload, 5000, bench::LevelChoice{.generatedKeys = 5000}, "5000")
    ->UseManualTime()
    ->Iterations(RELOADS)
    ->Unit(benchmark::kMillisecond);

// Live heap with a game a second into a level of 5000 keys and one of 20000, each counted
// from before its game was made: the difference over the 15000 keys between them is what a key
// costs (its template, its copy in the scene, its collider), with the fixed costs cancelled.
void HeapPerKey(benchmark::State& state) {
  if (!bench::HeapCounting()) {
    state.SkipWithError("heap counting is off in sanitizer builds");
    return;
  }
  auto heldWhilePlaying = [](int keys) {
    bench::GeneratedLevelText(
        keys);  // made before counting: the text is the bench's, not the level's
    std::int64_t before = bench::Heap().liveBytes;
    bench::BenchGame game(bench::LevelChoice{.generatedKeys = keys}, 60);
    return static_cast<double>(bench::Heap().liveBytes - before);
  };
  double small = 0, large = 0;
  for (auto _ : state) {
    { bench::BenchGame warm(bench::LevelChoice{}, 60); }  // first-use caches of the process
    small = heldWhilePlaying(5000);
    large = heldWhilePlaying(20000);
  }
  double perKey = (large - small) / 15000.0;
  state.counters["heap_5000_MB"] = small / 1e6;
  state.counters["heap_20000_MB"] = large / 1e6;
  state.counters["bytes_per_key"] = perKey;
  bench::Record("bytes_per_key", perKey);
}
BENCHMARK(HeapPerKey)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
