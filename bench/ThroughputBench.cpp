// Whole levels one after another in one process, as `pianopath --headless --autoplay
// --levels 12` plays them from a new record: levels a second, the median of three runs, the
// game's creation and boot included.
//
//   build/bench/pianopath_bench --benchmark_filter=AutoplayLevels

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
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

void AutoplayLevels(benchmark::State& state) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  std::vector<double> rates;
  for (auto _ : state) {
    for (int run = 0; run < RUNS; ++run) {
      bench::TempDataFolder data;
      auto start = std::chrono::steady_clock::now();
      game::GameApp app(bench::BenchOptions(data.path()));
      app.world().input.AddSource(std::make_shared<game::AutoplayBot>());
      app.Boot();
      game::PlaySession session(app.world());
      for (long frame = 0; frame < FRAME_LIMIT && session.levelEnds() < LEVELS; ++frame) {
        app.Step();
        session.AfterFrame();
      }
      double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      rates.push_back(session.levelEnds() / seconds);
    }
  }
  std::sort(rates.begin(), rates.end());
  double median = rates[rates.size() / 2];
  state.counters["levels_per_second"] = median;
  bench::Record("levels_per_second", median);
}
BENCHMARK(AutoplayLevels)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
