// Frame cost of play, without rendering, on the longest shipped level; heap allocations per
// frame in steady play; and how many levels a second the headless autoplay gets through.
//
//   build/bench/pianopath_bench                      all three
//   build/bench/pianopath_bench --benchmark_filter=Frame

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"
#include "game/GameApp.h"
#include "game/app/PlaySession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/level/Key.h"
#include "game/level/LevelLogic.h"
#include "game/level/Player.h"
#include "game/progression/GameplaySettings.h"

// Every heap allocation of the process is counted. (GCC takes the malloc/free pairs of a
// replaced global operator new for mismatched calls.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> allocations{0};
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::filesystem::path TempData() {
  auto folder = std::filesystem::temp_directory_path() / ("pianopath-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The shipped standard level with the most keys, played by the bot from the start.
struct LongestLevel {
  explicit LongestLevel() : data(TempData()) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Error);
    game::GameAppOptions options;
    options.assetsFolder = PIANOPATH_ASSETS_DIR;
    options.dataFolder = data;
    options.seed = 11;
    app = std::make_unique<game::GameApp>(options);
    auto* settings = app->assets().Load<game::GameplaySettings>("settings/gameplay.asset.json");
    std::vector<engine::Ref<game::LevelLogic>> all = settings->GetMainLevelsList();
    for (const auto& level : settings->GetRandomLevelsList()) all.push_back(level);
    auto keys = [](const engine::Ref<game::LevelLogic>& level) {
      std::vector<game::Key*> found;
      level->GetComponentsInChildren<game::Key>(found, true);
      return found.size();
    };
    auto longest = *std::max_element(all.begin(), all.end(), [&](auto& a, auto& b) { return keys(a) < keys(b); });
    name = longest->gameObject().name();
    keyCount = keys(longest);
    settings->MainLevelsList = {longest};
    settings->bonusLevelEvery = 0;
    app->world().input.AddSource(std::make_shared<game::AutoplayBot>());
    Restart();
  }
  ~LongestLevel() {
    app.reset();
    std::filesystem::remove_all(data);
  }
  // Loads the level afresh and plays ten seconds into it: by then the copies that play reuses
  // (flying notes, pooled effects) exist and play is steady.
  void Restart() {
    std::filesystem::remove(data / "savesData.json");
    app->Boot();
    app->RunFrames(600);
  }
  bool Playing() {
    game::Player* player = game::LevelLogic::Instance ? game::LevelLogic::Instance->mainPlayer() : nullptr;
    return player && player->_state == game::Player::State::Walk;
  }

  std::filesystem::path data;
  std::unique_ptr<game::GameApp> app;
  std::string name;
  std::size_t keyCount = 0;
};

void BM_FrameOfPlay(benchmark::State& state) {
  LongestLevel level;
  std::vector<long> perFrame;
  perFrame.reserve(1 << 16);
  for (auto _ : state) {
    if (!level.Playing()) {
      state.PauseTiming();
      level.Restart();
      state.ResumeTiming();
    }
    long before = allocations.load(std::memory_order_relaxed);
    level.app->Step();
    perFrame.push_back(allocations.load(std::memory_order_relaxed) - before);
  }
  std::vector<long> sorted = perFrame;
  std::sort(sorted.begin(), sorted.end());
  long total = 0;
  for (long n : perFrame) total += n;
  state.counters["allocs_median"] = sorted.empty() ? 0 : static_cast<double>(sorted[sorted.size() / 2]);
  state.counters["allocs_mean"] = perFrame.empty() ? 0 : static_cast<double>(total) / perFrame.size();
  state.counters["frames_allocating"] =
      static_cast<double>(std::count_if(perFrame.begin(), perFrame.end(), [](long n) { return n > 0; }));
  state.counters["keys"] = static_cast<double>(level.keyCount);
  state.SetLabel(level.name);
}
BENCHMARK(BM_FrameOfPlay)->Unit(benchmark::kMicrosecond)->Iterations(1200)->Repetitions(5)->ReportAggregatesOnly(true);

// Whole levels, as `pianopath --headless --autoplay --levels N` plays them (12 from a new record).
void BM_AutoplayLevels(benchmark::State& state) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  long levels = 0;
  for (auto _ : state) {
    std::filesystem::path data = TempData();
    game::GameAppOptions options;
    options.assetsFolder = PIANOPATH_ASSETS_DIR;
    options.dataFolder = data;
    options.seed = 11;
    game::GameApp app(options);
    app.world().input.AddSource(std::make_shared<game::AutoplayBot>());
    app.Boot();
    game::PlaySession session(app.world());
    for (long frame = 0; frame < 60L * 60 * 30 && session.levelEnds() < 12; ++frame) {
      app.Step();
      session.AfterFrame();
    }
    levels += session.levelEnds();
    std::filesystem::remove_all(data);
  }
  state.counters["levels_per_second"] = benchmark::Counter(static_cast<double>(levels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoplayLevels)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
