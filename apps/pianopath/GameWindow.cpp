#include "GameWindow.h"

#include <ctime>
#include <future>
#include <string>

#include "engine/gl/ProgramCache.h"
#include "engine/gl/ui/SystemFonts.h"
#include "engine/platform/Storage.h"
#include "game/GameApp.h"

std::unique_ptr<GameWindow> GameWindow::Open(game::GameApp& app,
                                             const engine::WindowedRunOptions& options,
                                             std::string& error) {
  std::unique_ptr<GameWindow> window(new GameWindow());
  // The UI's typeface is looked for while the window opens: fontconfig takes a few
  // milliseconds to read its configuration and caches, which need neither the window nor GL.
  // SDL's video start must then not fork (D-Bus starting a session bus): a child forked while
  // another thread holds the allocator's lock hangs before it can run anything, as it does
  // under AddressSanitizer. Settled first, as it may set the environment.
  engine::LeaveNoSessionBusToStart();
  std::future<std::string> fontFile = std::async(std::launch::async, engine::gl::FindUiFontFile);
  window->run_ = engine::WindowedRun::Open(app.world(), options, error);
  if (!window->run_) return nullptr;
  // The programs' binaries, kept between starts in the cache folder rather than the data
  // folder: each start of a test or a benchmark has a data folder of its own.
  engine::gl::ProgramCache::SetFolder(engine::Storage::CacheFolder());
  // The scene, then the UI over it.
  window->scene_ = std::make_unique<engine::gl::SceneRenderer>();
  engine::gl::UiRendererOptions ui;
  ui.fontFile = fontFile.get();  // none found: the renderer looks again, and says so
  window->ui_ = std::make_unique<engine::gl::UiRenderer>(ui);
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
