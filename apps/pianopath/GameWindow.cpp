#include "GameWindow.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <string>

#include "engine/gl/ProgramCache.h"
#include "engine/gl/ui/SystemFonts.h"
#include "engine/platform/Storage.h"
#include "engine/window/GlDriverPreload.h"
#include "game/GameApp.h"

namespace {

// Where the renderers keep their programs' binaries between starts: the system's folder for
// caches ($XDG_CACHE_HOME when set and absolute, else ~/.cache), not the data folder, as
// nothing in it is the player's and each start of a test or a benchmark has a data folder of
// its own. Empty (no cache) when neither is known.
std::filesystem::path ProgramCacheFolder() {
  auto absolute = [](const char* name) -> std::filesystem::path {
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/') return {};
    return value;
  };
  if (std::filesystem::path cache = absolute("XDG_CACHE_HOME"); !cache.empty()) {
    return cache / "pianopath";
  }
  if (std::filesystem::path home = absolute("HOME"); !home.empty()) {
    return home / ".cache" / "pianopath";
  }
  return {};
}

}  // namespace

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
  engine::gl::ProgramCache::SetFolder(ProgramCacheFolder());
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
