#include "GameWindow.h"

#include "game/GameApp.h"

std::unique_ptr<GameWindow> GameWindow::Open(game::GameApp& app,
                                             const engine::WindowedRunOptions& options,
                                             std::string& error) {
  std::unique_ptr<GameWindow> window(new GameWindow());
  window->run_ = engine::WindowedRun::Open(app.world(), options, error);
  if (!window->run_) return nullptr;
  // The scene, then the UI over it.
  window->scene_ = std::make_unique<engine::gl::SceneRenderer>();
  window->ui_ = std::make_unique<engine::gl::UiRenderer>();
  window->run_->AddDrawer(*window->scene_);
  window->run_->AddDrawer(*window->ui_);
  return window;
}
