#include "GameWindow.h"

#include "game/GameApp.h"

std::unique_ptr<GameWindow> GameWindow::Open(game::GameApp& app,
                                             const engine::WindowedRunOptions& options,
                                             std::string& error) {
  std::unique_ptr<GameWindow> window(new GameWindow());
  window->run_ = engine::WindowedRun::Open(app.world(), options, error);
  if (!window->run_) return nullptr;
  // The scene, then the UI over it.
  window->run_->AddDrawer(window->background_);
  return window;
}
