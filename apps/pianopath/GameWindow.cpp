#include "GameWindow.h"

#include <ctime>
#include <string>

#include "engine/platform/Storage.h"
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
  // The screenshot key writes the next frame into the data folder, named by the time.
  engine::WindowedRun* run = window->run_.get();
  app.SetScreenshotKeyAction([run] {
    const std::time_t now = std::time(nullptr);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    run->RequestScreenshot(engine::Storage::DataFolder() / ("screenshot-" + std::string(stamp) + ".png"));
  });
  return window;
}
