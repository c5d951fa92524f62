// Drawing a frame of the 3D scene: the longest shipped level and a generated level of 20000
// keys, each played by the bot and drawn by the GL scene renderer at the game's 1080 × 1920
// into an offscreen framebuffer of a hidden SDL window's context (Mesa's software renderer
// under Xvfb). Each frame's draw is timed to the end of glFinish, so the rasterising is in it;
// the game's own step is not timed. Heap allocations are counted at malloc over the draw, the
// driver's included. Built only with the GL library; without a display the case is skipped
// with the reason.
//
// Mesa's software rasteriser allocates inside glDrawElementsInstanced (its binning of each
// draw), so the draw's count holds the driver's allocations. The renderer's own per-frame
// work without GL, building the batches from the world's lists, is counted and timed apart:
// it must allocate nothing.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/pianopath_bench
//   --benchmark_filter=SceneDraw
//   ... --benchmark_filter=SceneDraw/shipped    the longest shipped level only

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "Figures.h"
#include "HeapCounter.h"
#include "engine/core/World.h"
#include "engine/gl/SceneBatches.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/MeshRenderer.h"

namespace {

constexpr int WIDTH = 1080;
constexpr int HEIGHT = 1920;
constexpr int FRAMES = 300;

// A hidden window's GL 3.3 core context with a 1080 × 1920 framebuffer of colour and depth.
class Context {
 public:
  Context() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      reason_ = std::string("no display: ") + SDL_GetError();
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    context_ = window_ ? SDL_GL_CreateContext(window_) : nullptr;
    if (!context_) {
      reason_ = std::string("no GL 3.3 core context: ") + SDL_GetError();
      return;
    }
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(2, buffers_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers_[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, WIDTH, HEIGHT);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers_[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      reason_ = "no 1080x1920 framebuffer";
      return;
    }
    ok_ = true;
  }
  ~Context() {
    if (context_) {
      glDeleteFramebuffers(1, &framebuffer_);
      glDeleteRenderbuffers(2, buffers_);
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  bool ok() const { return ok_; }
  const std::string& reason() const { return reason_; }
  std::string renderer() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "unknown";
  }

 private:
  bool ok_ = false;
  std::string reason_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint framebuffer_ = 0;
  GLuint buffers_[2] = {0, 0};
};

void SceneDraw(benchmark::State& state, bench::LevelChoice choice, const std::string& tag) {
  Context context;
  if (!context.ok()) {
    state.SkipWithError(("scene draw skipped: " + context.reason()).c_str());
    return;
  }
  bench::BenchGame game(choice);
  game.app().world().screen = {WIDTH, HEIGHT};
  engine::gl::SceneRenderer renderer;
  if (!renderer.ready()) {
    state.SkipWithError("scene draw skipped: the renderer's shaders did not build");
    return;
  }
  // The same batching as the renderer's, on the same view, for its own figures.
  engine::gl::SceneBatches batching;
  const engine::World& world = game.app().world();
  // The first frames upload the meshes and size the buffers.
  for (int i = 0; i < 60; ++i) {
    game.app().Step();
    renderer.Draw(world, WIDTH, HEIGHT);
    batching.Build(world.Active<engine::MeshRenderer>().members(), renderer.lastView());
    batching.BuildParticles(world.Active<engine::ParticleSystem>().members(), renderer.lastView());
  }
  glFinish();

  std::vector<double> times, batchTimes;
  times.reserve(FRAMES);
  batchTimes.reserve(FRAMES);
  std::uint64_t allocations = 0, batchAllocations = 0;
  int framesAllocating = 0, drawCalls = 0, restarts = 0;
  for (auto _ : state) {
    if (!game.Playing()) {
      game.Restart();
      ++restarts;
    }
    game.app().Step();
    const std::uint64_t before = bench::Heap().allocations;
    const auto start = std::chrono::steady_clock::now();
    renderer.Draw(game.app().world(), WIDTH, HEIGHT);
    glFinish();
    const auto end = std::chrono::steady_clock::now();
    const std::uint64_t made = bench::Heap().allocations - before;

    const engine::gl::BatchView view = renderer.lastView();
    const std::uint64_t batchBefore = bench::Heap().allocations;
    const auto batchStart = std::chrono::steady_clock::now();
    batching.Build(world.Active<engine::MeshRenderer>().members(), view);
    batching.BuildParticles(world.Active<engine::ParticleSystem>().members(), view);
    const auto batchEnd = std::chrono::steady_clock::now();
    batchAllocations += bench::Heap().allocations - batchBefore;
    batchTimes.push_back(std::chrono::duration<double, std::micro>(batchEnd - batchStart).count());

    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1e3);
    allocations += made;
    framesAllocating += made > 0;
    drawCalls = std::max(drawCalls, renderer.lastFrame().drawCalls);
  }
  const double median = bench::Percentile(times, 0.5), p99 = bench::Percentile(times, 0.99);
  state.counters["draw_median_ms"] = median;
  state.counters["draw_p99_ms"] = p99;
  state.counters["draw_calls"] = drawCalls;
  state.counters["instances"] = renderer.lastFrame().instances;
  state.counters["restarts"] = restarts;
  bench::Record("scene_draw_ms/" + tag, median);
  bench::Record("scene_draw_p99_ms/" + tag, p99);
  bench::Record("scene_draw_calls/" + tag, drawCalls);
  state.counters["batch_median_us"] = bench::Percentile(batchTimes, 0.5);
  bench::Record("scene_batch_us/" + tag, bench::Percentile(batchTimes, 0.5));
  if (bench::HeapCounting()) {
    state.counters["batch_allocations"] = static_cast<double>(batchAllocations);
    bench::Record("scene_batch_allocations/" + tag, static_cast<double>(batchAllocations));
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["frames_allocating"] = framesAllocating;
    bench::Record("scene_draw_allocations/" + tag, static_cast<double>(allocations));
    bench::Record("scene_draw_frames_allocating/" + tag, framesAllocating);
  }
  state.SetLabel(game.levelName() + ", " + context.renderer());
}

BENCHMARK_CAPTURE(SceneDraw, shipped, bench::LevelChoice{}, "shipped")
    ->UseManualTime()
    ->Iterations(FRAMES)
    ->Unit(benchmark::kMillisecond);
// A level of 20000 keys: the draw follows what is in view; the batching still visits every
// enabled renderer.
BENCHMARK_CAPTURE(SceneDraw, 20000, bench::LevelChoice{.generatedKeys = 20000}, "20000")
    ->UseManualTime()
    ->Iterations(FRAMES)
    ->Unit(benchmark::kMillisecond);

}  // namespace
