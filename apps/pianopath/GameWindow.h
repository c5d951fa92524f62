#pragma once

// The game's window and what draws into it: the piece of the executable that knows the
// windowed run's drawers. Headless runs never make one.

#include <memory>
#include <string>

#include "engine/window/ClearDrawer.h"
#include "engine/window/WindowedRun.h"

namespace game {
class GameApp;
}

class GameWindow {
 public:
  // Opens the window over the app's world (its screen becomes the drawable's size) and sets
  // up the drawers. Null, with the reason in `error`, when there is no display or no OpenGL
  // 3.3 context.
  static std::unique_ptr<GameWindow> Open(game::GameApp& app,
                                          const engine::WindowedRunOptions& options,
                                          std::string& error);

  engine::WindowedRun& run() { return *run_; }

 private:
  // The run (and its GL context) goes last: the drawers below give their GL objects back first.
  std::unique_ptr<engine::WindowedRun> run_;
  // The frame's drawers, drawn in the order AddDrawer was called in Open. Until the scene
  // renderer comes, the frame shows the main camera's background colour.
  engine::ClearDrawer background_;
};
