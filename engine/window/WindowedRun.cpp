/*
 * Ties a window to a world's frame loop. BeginFrame pumps events into the shared WindowInput,
 * updates the world's screen and measures the frame's time; EndFrame runs the drawers, takes
 * captures and swaps. The world and the drawers are held by plain pointer, so they must outlive
 * their use here.
 */
#include "engine/window/WindowedRun.h"

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/window/Screenshot.h"

namespace engine {

std::unique_ptr<WindowedRun> WindowedRun::Open(World& world, const WindowedRunOptions& options,
                                               std::string& error) {
  std::unique_ptr<Window> window = Window::Open(options.window, error);
  if (!window) return nullptr;
  std::unique_ptr<WindowedRun> run(new WindowedRun());
  run->options_ = options;
  run->world_ = &world;
  run->window_ = std::move(window);
  run->window_->SetPauseWhenHidden(options.playerInput);
  if (options.playerInput) {
    run->input_ = std::make_shared<WindowInput>();
    world.input.AddSource(run->input_);
  }
  // Pumped once before the first frame, so that the input source knows the window's sizes and the
  // screen is set from the current drawable.
  run->window_->PumpEvents(run->input_.get());
  run->FollowDrawable(world);
  return run;
}

WindowedRun::~WindowedRun() {
  if (input_ && world_) world_->input.RemoveSource(input_.get());
}

void WindowedRun::AddDrawer(FrameDrawer& drawer) {
  drawers_.push_back(&drawer);
}

void WindowedRun::FollowDrawable(World& world) {
  // An empty drawable leaves the world's last screen in place.
  if (window_->drawableWidth() > 0 && window_->drawableHeight() > 0) {
    world.screen = Screen{window_->drawableWidth(), window_->drawableHeight()};
  }
}

std::optional<float> WindowedRun::BeginFrame(World& world) {
  if (!window_->PumpEvents(input_.get())) return std::nullopt;
  FollowDrawable(world);
  const auto now = std::chrono::steady_clock::now();
  float frameTime = options_.fixedFrameTime;
  // The first frame has no earlier one to measure from, so it takes fixedFrameTime even in a
  // real-time run.
  if (!options_.fixedStep && lastFrame_) {
    frameTime = ClampFrameTime(std::chrono::duration<double>(now - *lastFrame_).count());
  }
  lastFrame_ = now;
  return frameTime;
}

bool WindowedRun::EndFrame(const World& world, std::string& error) {
  const int width = window_->drawableWidth();
  const int height = window_->drawableHeight();
  for (FrameDrawer* drawer : drawers_) drawer->Draw(world, width, height);
  bool ok = true;
  // Captures read the back buffer, so they belong after the drawers and before the swap, which
  // leaves its contents undefined.
  if (!options_.screenshot.empty() && world.time.frameCount == options_.screenshotFrame) {
    ok = SaveBackBufferPng(options_.screenshot, width, height, error);
    screenshotWritten_ = ok;
  }
  if (!requested_.empty()) {
    std::string why;
    if (SaveBackBufferPng(requested_, width, height, why)) {
      Log::Info("screenshot: " + requested_.string());
    } else {
      Log::Warning("screenshot: " + why);
    }
    // Cleared after a failure too, so a request is tried once and does not affect the result.
    requested_.clear();
  }
  window_->Swap();
  return ok;
}

}  // namespace engine
