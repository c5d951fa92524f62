// A key copied into a level and destroyed again, over and over, a frame after each, in steady
// play: what the copy and its destruction cost in heap allocations and in time. Once the
// world's lists and pools have room, the one allocation left is the copy's name, which with
// "(Clone)" is too long to be kept inside the string.
//
//   build/bench/pianopath_bench --benchmark_filter=KeyInAndOut

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchGame.h"
#include "Figures.h"
#include "HeapCounter.h"
#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/GameApp.h"
#include "game/level/LevelLogic.h"

namespace {

constexpr int WARM_UP = 100;
constexpr int CYCLES = 400;

void KeyInAndOut(benchmark::State& state) {
  bench::BenchGame game(bench::LevelChoice{}, 120);
  engine::World& world = game.app().world();
  auto* key = game.app().assets().Load<engine::Prefab>("prefabs/key_white.prefab.json");
  game::LevelLogic* level = game::LevelLogic::Instance.get();
  engine::Transform* keys = level ? level->transform().Find("Keys") : nullptr;
  if (!key || !keys) {
    state.SkipWithError("no key template or no Keys object in the level");
    return;
  }
  std::vector<double> micros;
  micros.reserve(CYCLES);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    for (int i = 0; i < WARM_UP + CYCLES; ++i) {
      const std::uint64_t before = bench::Heap().allocations;
      const auto start = std::chrono::steady_clock::now();
      // Below the path, out of the character's way.
      engine::GameObject* copy = world.Instantiate(
          *key->root(), engine::Vector3{static_cast<float>(i % 7), -50.0f, static_cast<float>(i)},
          engine::Quaternion{}, keys);
      world.Destroy(copy);
      const auto end = std::chrono::steady_clock::now();
      game.app().Step();  // the destruction happens at the frame's end
      if (i < WARM_UP) continue;
      allocations += bench::Heap().allocations - before - game.bot().Take().allocations;
      micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
  }
  std::sort(micros.begin(), micros.end());
  const double median = micros.empty() ? 0 : micros[micros.size() / 2];
  state.counters["allocations_per_key"] = static_cast<double>(allocations) / CYCLES;
  state.counters["copy_us"] = median;
  bench::Record("key_in_and_out_allocations", static_cast<double>(allocations) / CYCLES);
  bench::Record("key_copy_us", median);
}
BENCHMARK(KeyInAndOut)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
