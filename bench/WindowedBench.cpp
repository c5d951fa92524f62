// The game in its window, as a player runs it: the longest shipped level played by the bot at
// 1080 × 1920, each frame stepped, drawn by the scene and UI renderers and shown (on this
// machine Mesa's software renderer under Xvfb). Per frame: the wall time from one shown frame
// to the next (frames a second), the game's step in CPU time (the bot's share taken out), the
// drawing and showing on a steady clock (the software rasteriser works on threads of its own,
// which the swap waits for), draw calls, and heap allocations of the step and of the drawing
// apart (the driver's are in the drawing's). And the start-up of a new windowed process to its
// first frame shown. And the same play with each renderer's pass timed apart, a glFinish before
// and after it, on the wall clock and in the CPU time of the whole process (the rasteriser's
// threads included), which tells which pass to make cheaper. Without a display the cases are
// skipped with the reason.
//
//   xvfb-run -a -s "-screen 0 1080x1920x24" build/bench/pianopath_bench --benchmark_filter=Windowed

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "Figures.h"
#include "HeapCounter.h"
#include "engine/core/World.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/gl/ui/UiRenderer.h"
#include "engine/window/FrameDrawer.h"
#include "engine/window/WindowedRun.h"

namespace {

constexpr int WIDTH = 1080;
constexpr int HEIGHT = 1920;
constexpr int FRAMES = 600;
constexpr int STARTS = 5;

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double ProcessCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Draws with another drawer between two glFinish calls: all that was queued before is done when
// the clock starts, all the pass queued when it stops.
class TimedPass final : public engine::FrameDrawer {
 public:
  explicit TimedPass(engine::FrameDrawer& inner) : inner_(inner) {
    wallMs_.reserve(FRAMES);
    cpuMs_.reserve(FRAMES);
  }
  void Draw(const engine::World& world, int widthPx, int heightPx) override {
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuMilliseconds();
    inner_.Draw(world, widthPx, heightPx);
    glFinish();
    if (timing_) {
      wallMs_.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
      cpuMs_.push_back(ProcessCpuMilliseconds() - cpuStart);
    }
  }
  void SetTiming(bool timing) { timing_ = timing; }
  double wallMs() { return bench::Percentile(wallMs_, 0.5); }
  double cpuMs() { return bench::Percentile(cpuMs_, 0.5); }

 private:
  engine::FrameDrawer& inner_;
  bool timing_ = false;
  std::vector<double> wallMs_;
  std::vector<double> cpuMs_;
};

// The bench's window, the bot's play frame for frame as in the headless cases; null (the case
// skipped with the reason) without a display or a window.
std::unique_ptr<engine::WindowedRun> OpenWindow(benchmark::State& state, bench::BenchGame& game) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run it under xvfb-run)");
    return nullptr;
  }
  engine::WindowedRunOptions options;
  options.window.width = WIDTH;
  options.window.height = HEIGHT;
  options.fixedStep = true;
  options.playerInput = false;
  std::string error;
  std::unique_ptr<engine::WindowedRun> run =
      engine::WindowedRun::Open(game.app().world(), options, error);
  if (!run) state.SkipWithError(("no window: " + error).c_str());
  return run;
}

// The bench's game in its window with the game's two renderers, made in the window's context;
// `run` is null without a display or a window. Members go in the reverse of their order: the
// renderers' GL objects while the window's context is still there.
struct WindowedGame {
  explicit WindowedGame(benchmark::State& state) : run(OpenWindow(state, game)) {
    if (!run) return;
    scene.emplace();
    ui.emplace();
  }
  bench::BenchGame game{bench::LevelChoice{}};
  std::unique_ptr<engine::WindowedRun> run;
  std::optional<engine::gl::SceneRenderer> scene;
  std::optional<engine::gl::UiRenderer> ui;
};

void WindowedFrame(benchmark::State& state) {
  WindowedGame windowed(state);
  if (!windowed.run) return;
  bench::BenchGame& game = windowed.game;
  engine::WindowedRun* run = windowed.run.get();
  run->AddDrawer(*windowed.scene);
  run->AddDrawer(*windowed.ui);

  std::vector<double> frameMs, stepCpuUs, drawMs, drawCalls;
  for (auto* list : {&frameMs, &stepCpuUs, &drawMs, &drawCalls}) list->reserve(FRAMES);
  std::uint64_t stepAllocations = 0, drawAllocations = 0;
  int stepFramesAllocating = 0;
  std::optional<std::chrono::steady_clock::time_point> lastShown;
  for (auto _ : state) {
    for (int frame = 0; frame < FRAMES + 60; ++frame) {
      if (!game.Playing()) game.Restart();
      std::optional<float> frameTime = run->BeginFrame(game.app().world());
      if (!frameTime) break;
      const std::uint64_t beforeStep = bench::Heap().allocations;
      const std::chrono::nanoseconds cpuStart = bench::ThreadCpuTime();
      game.app().Step(*frameTime);
      const std::chrono::nanoseconds cpuEnd = bench::ThreadCpuTime();
      const bench::TimedInput::Spent polled = game.bot().Take();
      const std::uint64_t stepMade = bench::Heap().allocations - beforeStep - polled.allocations;

      const std::uint64_t beforeDraw = bench::Heap().allocations;
      const auto drawStart = std::chrono::steady_clock::now();
      if (std::string why; !run->EndFrame(game.app().world(), why)) {
        state.SkipWithError(why.c_str());
        return;
      }
      const auto shown = std::chrono::steady_clock::now();
      const std::uint64_t drawMade = bench::Heap().allocations - beforeDraw;
      const bool steady = frame >= 60;  // the first second fills caches, glyphs and uploads
      if (steady) {
        stepCpuUs.push_back(
            std::chrono::duration<double, std::micro>(cpuEnd - cpuStart - polled.cpu).count());
        drawMs.push_back(Milliseconds(shown - drawStart));
        drawCalls.push_back(windowed.scene->lastFrame().drawCalls +
                            static_cast<double>(windowed.ui->lastFrame().drawCalls));
        if (lastShown) frameMs.push_back(Milliseconds(shown - *lastShown));
        stepAllocations += stepMade;
        drawAllocations += drawMade;
        if (stepMade) ++stepFramesAllocating;
      }
      lastShown = shown;
    }
  }
  const double frame = bench::Percentile(frameMs, 0.5);
  state.counters["fps"] = frame > 0 ? 1000.0 / frame : 0;
  state.counters["frame_ms"] = frame;
  state.counters["step_cpu_us"] = bench::Percentile(stepCpuUs, 0.5);
  state.counters["draw_ms"] = bench::Percentile(drawMs, 0.5);
  state.counters["draw_calls"] = bench::Percentile(drawCalls, 0.5);
  bench::Record("windowed_fps", frame > 0 ? 1000.0 / frame : 0);
  bench::Record("windowed_frame_p99_ms", bench::Percentile(frameMs, 0.99));
  bench::Record("windowed_step_cpu_us", bench::Percentile(stepCpuUs, 0.5));
  bench::Record("windowed_draw_ms", bench::Percentile(drawMs, 0.5));
  bench::Record("windowed_draw_calls", bench::Percentile(drawCalls, 0.5));
  bench::Record("windowed_step_frames_allocating", stepFramesAllocating);
  bench::Record("windowed_draw_allocations_per_frame",
                frameMs.empty() ? 0 : static_cast<double>(drawAllocations) / frameMs.size());
  state.SetLabel(game.levelName());
}
BENCHMARK(WindowedFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same play, each renderer's pass timed on its own (the glFinish calls serialise the frame,
// so the frames a second here are not the game's).
void WindowedPasses(benchmark::State& state) {
  WindowedGame windowed(state);
  if (!windowed.run) return;
  bench::BenchGame& game = windowed.game;
  engine::WindowedRun* run = windowed.run.get();
  TimedPass scenePass(*windowed.scene);
  TimedPass uiPass(*windowed.ui);
  run->AddDrawer(scenePass);
  run->AddDrawer(uiPass);
  std::vector<double> endFrameMs;  // both passes and the swap
  endFrameMs.reserve(FRAMES);
  for (auto _ : state) {
    for (int frame = 0; frame < FRAMES + 60; ++frame) {
      if (!game.Playing()) game.Restart();
      std::optional<float> frameTime = run->BeginFrame(game.app().world());
      if (!frameTime) break;
      game.app().Step(*frameTime);
      game.bot().Take();
      const bool steady = frame >= 60;
      scenePass.SetTiming(steady);
      uiPass.SetTiming(steady);
      const auto start = std::chrono::steady_clock::now();
      if (std::string why; !run->EndFrame(game.app().world(), why)) {
        state.SkipWithError(why.c_str());
        return;
      }
      if (steady) endFrameMs.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    }
  }
  state.counters["scene_ms"] = scenePass.wallMs();
  state.counters["scene_cpu_ms"] = scenePass.cpuMs();
  state.counters["ui_ms"] = uiPass.wallMs();
  state.counters["ui_cpu_ms"] = uiPass.cpuMs();
  state.counters["end_frame_ms"] = bench::Percentile(endFrameMs, 0.5);
  state.SetLabel(game.levelName());
}
BENCHMARK(WindowedPasses)->Iterations(1)->Unit(benchmark::kMillisecond);

// `pianopath --fixed-step --frames 1` in a 1080 × 1920 window, a new process each time, timed
// from the spawn to the end of its first frame shown.
void WindowedStartUp(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run it under xvfb-run)");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    for (int i = 0; i < STARTS; ++i) {
      double toFirstFrame = 0, toExit = 0;
      if (!bench::StartGameProcess({"--fixed-step", "--resolution", "1080x1920"}, toFirstFrame,
                                   toExit)) {
        state.SkipWithError("the windowed game did not show its first frame and exit cleanly");
        return;
      }
      times.push_back(toFirstFrame);
    }
  }
  const double median = bench::Percentile(times, 0.5);
  state.counters["first_frame_ms"] = median;
  bench::Record("windowed_startup_ms", median);
}
BENCHMARK(WindowedStartUp)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
