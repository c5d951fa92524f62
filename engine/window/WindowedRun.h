#pragma once

// A game's frames in a window. The caller's loop stays its own (the same loop as a headless
// run's); around each world step it asks this for the frame's time and, after the step, has it
// draw, capture and show the frame:
//
//   std::optional<float> frameTime = run->BeginFrame(world);  // nothing: the player quit
//   world.Step(*frameTime);
//   run->EndFrame(world);  // drawers in order, the screenshot when due, the swap
//
// The world's screen follows the drawable, so the UI lays itself out again after a resize.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/window/FrameDrawer.h"
#include "engine/window/Window.h"
#include "engine/window/WindowInput.h"

namespace engine {

class World;

struct WindowedRunOptions {
  WindowOptions window;
  // Every frame advances by fixedFrameTime (repeatable runs), instead of by the real time
  // (clamped to MAX_WINDOWED_FRAME_TIME).
  bool fixedStep = false;
  float fixedFrameTime = 1.0f / 60.0f;
  // The player's mouse, touch and keys feed the world's input, and hiding the window pauses
  // the game. Off for scripted and autoplayed runs, which a stray mouse move or a pause would
  // make unrepeatable. The window's own keys (Escape, F11) and its close button work either way.
  bool playerInput = true;
  // Written after frame `screenshotFrame` (the world's frame count) is drawn.
  std::filesystem::path screenshot;
  int screenshotFrame = 0;
};

class WindowedRun {
 public:
  // Null with the reason when no window can be opened (see Window::Open). Sets the world's
  // screen to the drawable's size and, with playerInput, adds the window's input source.
  static std::unique_ptr<WindowedRun> Open(World& world, const WindowedRunOptions& options,
                                           std::string& error);
  ~WindowedRun();

  // Drawers run in the order they were added (the scene, then the UI); the run does not own them.
  void AddDrawer(FrameDrawer& drawer);

  // The window's events, then the time this frame advances by; nothing once the player quit.
  std::optional<float> BeginFrame(World& world);
  // Draws the frame, writes the screenshot when this is its frame, shows the frame. False when
  // the screenshot could not be written (the reason in `error`).
  bool EndFrame(const World& world, std::string& error);

  bool screenshotWritten() const { return screenshotWritten_; }
  // Writes the next frame drawn to `path` as a PNG (the game's screenshot key); a failure is
  // logged, and play goes on.
  void RequestScreenshot(std::filesystem::path path) { requested_ = std::move(path); }
  Window& window() { return *window_; }

 private:
  WindowedRun() = default;
  void FollowDrawable(World& world);

  WindowedRunOptions options_;
  World* world_ = nullptr;
  std::unique_ptr<Window> window_;
  std::shared_ptr<WindowInput> input_;
  std::vector<FrameDrawer*> drawers_;
  std::optional<std::chrono::steady_clock::time_point> lastFrame_;
  bool screenshotWritten_ = false;
  std::filesystem::path requested_;
};

}  // namespace engine
