// The window itself, under a display (Xvfb in CI): its GL context, the frame loop's screen,
// drawers, screenshot, frame time and the events it acts on. Skipped without a display or GL 3.3.

#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/World.h"
#include "engine/services/SocialSdk.h"
#include "engine/window/ClearDrawer.h"
#include "engine/window/WindowedRun.h"
#include "support/TempDir.h"

namespace {

// Red over the lower half of the frame, so that a capture shows which way up it is.
class LowerHalfRed : public engine::FrameDrawer {
 public:
  // GL counts window rows from the bottom, so a scissor from 0 to half the height covers the lower
  // half. The scissor confines glClear, and is switched off again so that later clears reach the
  // whole frame.
  void Draw(const engine::World&, int width, int height) override {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
};

class WindowGlTest : public ::testing::Test {
 protected:
  // The skip returns from this helper only, not from the test that called it, so callers check
  // run_ before using it. The window size set here replaces whatever the options held.
  void Open(engine::WindowedRunOptions options = {}) {
    options.window.width = 540;
    options.window.height = 960;
    std::string error;
    run_ = engine::WindowedRun::Open(world_, options, error);
    if (!run_) GTEST_SKIP() << "no window to test: " << error;
  }

  void Push(Uint8 windowEvent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = windowEvent;
    // Addresses the event to the window under test. It waits in SDL's queue until the next
    // BeginFrame.
    e.window.windowID = SDL_GetWindowID(run_->window().sdlWindow());
    SDL_PushEvent(&e);
  }

  engine::AssetDatabase assets_{"/nonexistent-assets"};
  engine::World world_{assets_};
  // Declared last, so the run is destroyed before the world and assets it was opened with.
  std::unique_ptr<engine::WindowedRun> run_;
};

TEST_F(WindowGlTest, OpensUprightWithAGl33ContextAndSetsTheScreen) {
  Open();
  if (!run_) return;
  // epoxy reports the version as ten times the major plus the minor: 33 is GL 3.3.
  EXPECT_GE(epoxy_gl_version(), 33);
  EXPECT_EQ(run_->window().drawableWidth(), 540);
  EXPECT_EQ(run_->window().drawableHeight(), 960);
  // Open alone must fill in the world's screen, as no frame has begun yet.
  EXPECT_EQ(world_.screen.width, 540);
  EXPECT_EQ(world_.screen.height, 960);
}

// The caller's work runs once, on the caller's thread, while the window opens on another; the
// context is then the caller's to draw with, as when the window opens on the caller's thread.
TEST_F(WindowGlTest, WorkWhileTheWindowOpensRunsHereAndLeavesTheContextHere) {
  int calls = 0;
  std::thread::id thread;
  engine::WindowedRunOptions options;
  // Captures locals by reference, which works because the call happens before Open returns, as the
  // count checked right after it confirms.
  options.window.whileWindowOpens = [&] {
    ++calls;
    thread = std::this_thread::get_id();
  };
  Open(options);
  if (!run_) return;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
  // Drawn into and read back on this thread.
  glClearColor(0.2f, 0.6f, 0.4f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[4] = {};
  glReadPixels(270, 480, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Channels are stored as bytes: 0.2 * 255 = 51, 0.6 * 255 = 153 and 0.4 * 255 = 102, give or
  // take one for rounding.
  EXPECT_NEAR(pixel[0], 51, 1);
  EXPECT_NEAR(pixel[1], 153, 1);
  EXPECT_NEAR(pixel[2], 102, 1);
}

TEST_F(WindowGlTest, TheScreenshotIsTheDrawnFrameTopDown) {
  testsupport::TempDir dir;
  engine::WindowedRunOptions options;
  options.screenshot = dir.Path() / "frame.png";
  // Frames count from 1, so the loop below passes one frame before the capture, the capture
  // itself, and one after it.
  options.screenshotFrame = 2;
  options.fixedStep = true;
  Open(options);
  if (!run_) return;
  world_.renderSettings.fogColor = {0.2f, 0.6f, 0.4f, 1};  // no camera: the fog colour shows
  engine::ClearDrawer background;
  LowerHalfRed red;
  // Drawers run in the order they are added. The background covers the whole frame, so it must
  // come before the red or it would wipe it out.
  run_->AddDrawer(background);
  run_->AddDrawer(red);
  for (int frame = 1; frame <= 3; ++frame) {
    ASSERT_TRUE(run_->BeginFrame(world_));
    world_.Step(1.0f / 60);
    std::string error;
    ASSERT_TRUE(run_->EndFrame(world_, error)) << error;
    EXPECT_EQ(run_->screenshotWritten(), frame >= 2) << frame;
  }
  int width = 0, height = 0, channels = 0;
  // The final 3 makes stb deliver three bytes per pixel whatever the file holds, which the index
  // arithmetic below depends on; `channels` gets the file's own count.
  stbi_uc* png = stbi_load(options.screenshot.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(width, 540);
  EXPECT_EQ(height, 960);
  auto pixel = [&](int x, int y) {
    const stbi_uc* p = png + (static_cast<std::size_t>(y) * width + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(10, 10), (std::array<int, 3>{51, 153, 102}));  // the top: background
  // Row 950 of 960 lies in the lower half. Had the rows been written bottom-up, the red and the
  // background would change places and both checks would fail.
  EXPECT_EQ(pixel(530, 950), (std::array<int, 3>{255, 0, 0}));   // the bottom: red
  stbi_image_free(png);
}

TEST_F(WindowGlTest, TheScreenFollowsAResize) {
  Open();
  if (!run_) return;
  SDL_SetWindowSize(run_->window().sdlWindow(), 600, 800);
  // The display server takes its time to apply it.
  for (int tries = 0; tries < 100 && world_.screen.width != 600; ++tries) {
    // BeginFrame handles the pending events and so brings the new size into the world's screen.
    // The wait ends after 100 tries, about a second, and the checks below then report the old
    // size.
    ASSERT_TRUE(run_->BeginFrame(world_));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(world_.screen.width, 600);
  EXPECT_EQ(world_.screen.height, 800);
}

TEST_F(WindowGlTest, FrameTimeIsRealAndClampedOrFixed) {
  for (bool fixed : {false, true}) {
    engine::WindowedRunOptions options;
    options.fixedStep = fixed;
    // Closes the previous window before another is opened; assigning the new run directly would
    // keep both alive for a moment.
    run_.reset();
    Open(options);
    if (!run_) return;
    ASSERT_TRUE(run_->BeginFrame(world_));
    // Longer than the limit of 1/15 s, about 67 ms, so real time must come back clamped while the
    // fixed step stays at 1/60 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    std::optional<float> stalled = run_->BeginFrame(world_);
    ASSERT_TRUE(stalled);
    EXPECT_FLOAT_EQ(*stalled, fixed ? 1.0f / 60 : 1.0f / 15) << fixed;
  }
}

TEST_F(WindowGlTest, MinimiseAndFocusPauseTheGameThroughTheSocialService) {
  Open();
  if (!run_) return;
  engine::SocialSdk::ResetForTests();
  std::string told;
  // Writes one letter per notification, S for shown and H for hidden, so a single string checks
  // both their order and their number.
  engine::SocialSdk::Init(nullptr, [&](bool shown) { told += shown ? 'S' : 'H'; });
  Push(SDL_WINDOWEVENT_FOCUS_LOST);
  Push(SDL_WINDOWEVENT_MINIMIZED);
  ASSERT_TRUE(run_->BeginFrame(world_));
  // Losing focus and being minimised arrive together but count as one hiding; a second H would
  // mean the game was paused twice. Coming back likewise gives a single S.
  EXPECT_EQ(told, "H");
  Push(SDL_WINDOWEVENT_RESTORED);
  Push(SDL_WINDOWEVENT_FOCUS_GAINED);
  ASSERT_TRUE(run_->BeginFrame(world_));
  EXPECT_EQ(told, "HS");
  // The callback refers to the local string, so it is dropped before that string goes out of
  // scope.
  engine::SocialSdk::ResetForTests();
}

TEST_F(WindowGlTest, ARunThatPlaysByItselfIsNotPausedWhenHidden) {
  engine::WindowedRunOptions options;
  // Without player input the same events must pass unreported, so that a run nobody is steering
  // goes on while its window is hidden.
  options.playerInput = false;
  Open(options);
  if (!run_) return;
  engine::SocialSdk::ResetForTests();
  std::string told;
  engine::SocialSdk::Init(nullptr, [&](bool shown) { told += shown ? 'S' : 'H'; });
  Push(SDL_WINDOWEVENT_MINIMIZED);
  Push(SDL_WINDOWEVENT_RESTORED);
  ASSERT_TRUE(run_->BeginFrame(world_));
  EXPECT_EQ(told, "");
  engine::SocialSdk::ResetForTests();
}

TEST_F(WindowGlTest, F11TogglesFullscreenAndTheScreenFollows) {
  Open();
  if (!run_) return;
  auto pressF11 = [&] {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F11;
    SDL_PushEvent(&e);
  };
  // Runs frames until the screen reaches the given width, since the display server applies the
  // change in its own time. It gives up after 100 tries and leaves the verdict to the checks that
  // follow.
  auto settle = [&](int width) {
    for (int tries = 0; tries < 100 && world_.screen.width != width; ++tries) {
      ASSERT_TRUE(run_->BeginFrame(world_));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // Fullscreen is expected to take the desktop's own size, which differs between machines and so
  // is asked for here.
  SDL_DisplayMode display{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &display), 0) << SDL_GetError();
  pressF11();
  settle(display.w);
  EXPECT_TRUE(run_->window().fullscreen());
  EXPECT_EQ(world_.screen.width, display.w);
  EXPECT_EQ(world_.screen.height, display.h);
  pressF11();
  // The second press must restore the windowed size from before, not just leave fullscreen.
  settle(540);
  EXPECT_FALSE(run_->window().fullscreen());
  EXPECT_EQ(world_.screen.width, 540);
  EXPECT_EQ(world_.screen.height, 960);
}

TEST_F(WindowGlTest, EscapeAndTheCloseButtonQuit) {
  for (int way = 0; way < 3; ++way) {
    run_.reset();
    Open();
    if (!run_) return;
    // A first frame that goes on shows that the refusal below comes from the pushed event.
    ASSERT_TRUE(run_->BeginFrame(world_));
    SDL_Event e{};
    if (way == 0) {
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = SDLK_ESCAPE;
    } else if (way == 1) {
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
    } else {
      e.type = SDL_QUIT;
    }
    SDL_PushEvent(&e);
    // BeginFrame returns no frame time once asked to quit, which is how the frame loop learns to
    // stop.
    EXPECT_FALSE(run_->BeginFrame(world_)) << way;
  }
}

}  // namespace
