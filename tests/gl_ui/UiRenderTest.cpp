// The UI drawn by GL into an offscreen target of a hidden SDL window (GL 3.3 core), from the
// real game booted on the shipped assets. Skips, with the reason, where no display or no GL
// 3.3 context can be had. PIANOPATH_UI_SHOTS=DIR writes what each case drew as PNGs there.

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/gl/ui/UiRenderer.h"
#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"
#include "engine/services/Analytics.h"
#include "engine/services/SocialSdk.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "game/GameApp.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/ui/UIManager.h"
#include "support/ShippedGame.h"
#include "support/TempDir.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "gl_ui/AllocationCount.h"

namespace {

constexpr int WIDTH = 720;
constexpr int HEIGHT = 1280;

struct Rgba {
  int r, g, b, a;
};

// A hidden window's context, drawing into a framebuffer object of the test's size.
class GlContext {
 public:
  // GL 3.3 core, or (es) OpenGL ES 3.0; made once each and made current. They are kept for
  // the whole run: closing SDL unloads the GL driver, whose leftovers the leak checker could
  // then no longer tell apart.
  static GlContext* Get(std::string& why, bool es = false) {
    static std::string reason[2];
    static bool tried[2] = {};
    if (!tried[es]) {
      tried[es] = true;
      auto context = std::make_unique<GlContext>();
      if (context->Open(reason[es], es)) made[es] = context.release();
    }
    why = reason[es];
    if (made[es]) SDL_GL_MakeCurrent(made[es]->window_, made[es]->context_);
    return made[es];
  }

  bool Open(std::string& why, bool es) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      why = std::string("no display: ") + SDL_GetError();
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow("ui test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
      why = std::string("no window: ") + SDL_GetError();
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      why =
          std::string(es ? "no GL ES 3.0 context: " : "no GL 3.3 core context: ") + SDL_GetError();
      return false;
    }
    if (epoxy_is_desktop_gl() == es || epoxy_gl_version() < (es ? 30 : 33)) {
      why = es ? "the context is not GL ES 3.0" : "the GL context is older than 3.3";
      return false;
    }
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, WIDTH, HEIGHT);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      why = "no offscreen target";
      return false;
    }
    renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return true;
  }

  // Clears to the scene's sky, as the 3D pass would leave it behind the UI; `depth` stands
  // for the scene's nearest surface everywhere (1: nothing drawn, 0: the near plane).
  void Clear(float depth = 1) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, WIDTH, HEIGHT);
    glClearColor(0.42f, 0.66f, 0.93f, 1);
    if (epoxy_is_desktop_gl()) {
      glClearDepth(depth);
    } else {
      glClearDepthf(depth);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Rows from the bottom, as GL reads them.
  void Read(std::vector<unsigned char>& out) {
    out.resize(WIDTH * HEIGHT * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  }
  const std::string& renderer() const { return renderer_; }

 private:
  static inline GlContext* made[2] = {};
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint fbo_ = 0;
  GLuint colour_ = 0;
  GLuint depth_ = 0;
  std::string renderer_;
};

class UiRenderTest : public ::testing::Test {
 protected:
  virtual bool es() const { return false; }
  void SetUp() override {
    std::string why;
    gl_ = GlContext::Get(why, es());
    if (!gl_) GTEST_SKIP() << why;
    app_ = testsupport::MakeShippedGame(data_.Path(), 5);
    app_->world().screen = {WIDTH, HEIGHT};
    engine::LogCapture quiet;
    ASSERT_TRUE(app_->Boot());
    renderer_ = std::make_unique<engine::gl::UiRenderer>();
    ASSERT_TRUE(renderer_->ready());
    ASSERT_TRUE(renderer_->hasFont()) << "fonts-comfortaa or fonts-dejavu-core is needed";
  }
  void TearDown() override {
    renderer_.reset();
    app_.reset();
    engine::AnalyticsClient::Shared().ResetForTests();
    engine::SocialSdk::ResetForTests();
    engine::Storage::ResetDataFolderForTests();
  }

  void Frames(int n) { app_->RunFrames(n); }
  void StartPlaying() {
    game::UIManager::Instance->StartGameplayButtonPressed();
    Frames(90);
  }

  void DrawUi(const std::string& shot = {}, float sceneDepth = 1) {
    gl_->Clear(sceneDepth);
    renderer_->Draw(app_->world(), WIDTH, HEIGHT);
    gl_->Read(pixels_);
    if (const char* folder = std::getenv("PIANOPATH_UI_SHOTS"); folder && !shot.empty()) {
      const std::string path = std::string(folder) + "/" + shot + ".png";
      stbi_flip_vertically_on_write(1);
      if (!stbi_write_png(path.c_str(), WIDTH, HEIGHT, 4, pixels_.data(), WIDTH * 4)) {
        ADD_FAILURE() << "cannot write " << path;
      }
    }
  }

  Rgba At(int x, int y) const {
    const unsigned char* p = &pixels_[(static_cast<std::size_t>(y) * WIDTH + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  // The object's rectangle on the drawable (world.screen is the drawable here).
  engine::Rect Where(const std::string& path) {
    engine::GameObject* object = app_->world().Find(path);
    EXPECT_NE(object, nullptr) << path;
    if (!object) return {};
    engine::Vector3 c[4];
    object->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
  }

  // Pixels of the rectangle near white (text), and near the cleared sky.
  int CountWhite(engine::Rect r) const {
    int count = 0;
    for (int y = std::max(0, int(r.y)); y < std::min(HEIGHT, int(r.y + r.height)); ++y) {
      for (int x = std::max(0, int(r.x)); x < std::min(WIDTH, int(r.x + r.width)); ++x) {
        const Rgba p = At(x, y);
        if (p.r > 235 && p.g > 235 && p.b > 235) ++count;
      }
    }
    return count;
  }

  // A level being played: the score's white digits, and the energy bar's fill in its colour
  // (#FFD23F) a little inside its filled left end.
  void ExpectInLevelDisplay(const std::string& shot) {
    Frames(30);
    StartPlaying();
    DrawUi(shot);
    const engine::Rect score = Where("UI(Clone)/Gameplay Screen/Score");
    EXPECT_GT(CountWhite(score), 150) << "the score's digits";
    auto* fill = app_->world()
                     .Find("UI(Clone)/Gameplay Screen/Energy Bar/Fill")
                     ->GetComponent<engine::Image>();
    ASSERT_GT(fill->shownFillAmount(), 0.1f);
    const engine::Rect bar = Where("UI(Clone)/Gameplay Screen/Energy Bar/Fill");
    const Rgba p = At(int(bar.x + bar.width * 0.1f * fill->shownFillAmount() + 8),
                      int(bar.y + bar.height / 2));
    EXPECT_NEAR(p.r, 0xFF, 6);
    EXPECT_NEAR(p.g, 0xD2, 6);
    EXPECT_NEAR(p.b, 0x3F, 6);
  }

  GlContext* gl_ = nullptr;
  testsupport::TempDir data_;
  std::unique_ptr<game::GameApp> app_;
  std::unique_ptr<engine::gl::UiRenderer> renderer_;
  std::vector<unsigned char> pixels_;
};

TEST_F(UiRenderTest, LaunchScreenShowsTheTitle) {
  Frames(60);
  DrawUi("launch");
  const engine::Rect title = Where("UI(Clone)/Launch Screen/Title");
  EXPECT_GT(CountWhite(title), 2000) << "the title's white letters";
  const engine::Rect tap = Where("UI(Clone)/Launch Screen/Tap To Play");
  EXPECT_GT(CountWhite(tap), 300);
}

TEST_F(UiRenderTest, InLevelDisplayShowsScoreAndEnergy) {
  ExpectInLevelDisplay("level");
}

// The two kinds of image with the text around them: one small enough for a layer of the
// shared image texture, one too large (a texture of its own, drawn by a program of its own);
// each must show its own halves, and the text drawn after it its white.
TEST_F(UiRenderTest, ImagesShowTheirPixelsWithTheTextAfterThem) {
  Frames(30);
  StartPlaying();
  struct Case {
    const char* name;
    int size;
  };
  const Case cases[] = {{"layer", 64}, {"own-texture", 300}};
  auto* back = app_->world()
                   .Find("UI(Clone)/Gameplay Screen/Energy Bar/Back")
                   ->GetComponent<engine::Image>();
  const engine::Ref<engine::Texture> shipped = back->sprite;
  const engine::Color tint = back->color;
  // The bar's fill lies over the back: out of the way.
  auto* fill = app_->world()
                   .Find("UI(Clone)/Gameplay Screen/Energy Bar/Fill")
                   ->GetComponent<engine::Image>();
  fill->SetEnabled(false);
  const engine::Rect bar = Where("UI(Clone)/Gameplay Screen/Energy Bar/Back");
  const engine::Rect score = Where("UI(Clone)/Gameplay Screen/Score");
  engine::Texture images[std::size(cases)];  // apart: the renderer keeps what it made of each
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Red on the left half, blue on the right.
    engine::Texture& halves = images[i];
    halves.width = c.size;
    halves.height = c.size;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        halves.pixels.push_back(x < c.size / 2 ? engine::Color{1, 0, 0, 1}
                                               : engine::Color{0, 0, 1, 1});
      }
    }
    back->sprite = &halves;
    back->color = engine::Color::white();
    DrawUi(std::string("level-image-") + c.name);
    const int y = int(bar.y + bar.height / 2);
    const Rgba left = At(int(bar.x + bar.width * 0.2f), y);
    const Rgba right = At(int(bar.x + bar.width * 0.8f), y);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.b, 60);
    EXPECT_GT(right.b, 200);
    EXPECT_LT(right.r, 60);
    EXPECT_GT(CountWhite(score), 150) << "the score's digits, drawn after the image";
    back->sprite = shipped;
    back->color = tint;
  }
  fill->SetEnabled(true);
}

// Light text on the canvas gets a soft drop shadow: under the score's digits the sky is
// darkened, and the blur spreads it into a wide band of faint shades (a sharp copy would
// darken a few pixels past the digits' shape only).
TEST_F(UiRenderTest, LightTextCastsASoftShadow) {
  Frames(30);
  StartPlaying();
  DrawUi("level-shadow");
  const engine::Rect score = Where("UI(Clone)/Gameplay Screen/Score");
  const Rgba sky = At(int(score.x + score.width + 40), int(score.y + score.height / 2));
  int faint = 0;   // a little darker than the sky
  int strong = 0;  // the shadow's core
  for (int y = std::max(0, int(score.y - score.height / 2)); y < int(score.y + score.height);
       ++y) {
    for (int x = std::max(0, int(score.x)); x < std::min(WIDTH, int(score.x + score.width));
         ++x) {
      const Rgba p = At(x, y);
      if (p.r > sky.r + 4) continue;  // the digits' white and their rim
      const int darker = sky.b - p.b;
      if (darker >= 2 && darker <= 12) ++faint;
      if (darker > 40) ++strong;
    }
  }
  EXPECT_GT(strong, 50) << "the shadow darkens the sky";
  // Blurred, about half as many faint pixels as core ones; a sharp copy has a fifth.
  EXPECT_GT(faint * 3, strong) << "a soft edge: a wide band of faint shades around the core";
}

TEST_F(UiRenderTest, DisabledCanvasDrawsNothing) {
  Frames(30);
  StartPlaying();
  auto* canvas = app_->world().Find("UI(Clone)/Gameplay Screen")->GetComponent<engine::Canvas>();
  ASSERT_TRUE(canvas->isActiveAndEnabled());
  const engine::Rect score = Where("UI(Clone)/Gameplay Screen/Score");
  canvas->SetEnabled(false);
  DrawUi("level-canvas-off");
  EXPECT_EQ(CountWhite(score), 0);
  const Rgba sky = At(int(score.x + score.width / 2), int(score.y + score.height / 2));
  EXPECT_NEAR(sky.r, 107, 2);
  EXPECT_NEAR(sky.b, 237, 2);
  canvas->SetEnabled(true);
}

// The bot plays level 1 to its bonus run, whose keys carry their multipliers ("x2".."x10"):
// labels of the 3D world, drawn at their place on the screen.
TEST_F(UiRenderTest, BonusRunShowsTheKeysMultipliers) {
  app_->world().input.AddSource(
      std::make_shared<game::AutoplayBot>(game::AutoplayBot::Kind::Smart, 1));
  // Until the character nears the end of the path, where the bonus keys are.
  const engine::Image* progress = nullptr;
  for (int frame = 0; frame < 4000; ++frame) {
    Frames(1);
    if (!progress) {
      if (engine::GameObject* bar =
              app_->world().Find("UI(Clone)/Gameplay Screen/Level Progress/Bar Fill")) {
        progress = bar->GetComponent<engine::Image>();
      }
    }
    if (progress && progress->shownFillAmount() >= 0.9f) break;
  }
  ASSERT_NE(progress, nullptr);
  DrawUi("bonus-run");
  EXPECT_GE(renderer_->drawList().worldTextCount(), 3u);
  // The labels' dark brown ink (the notes flying to the score are outlined in navy) shows on
  // the sky...
  auto darkInk = [&] {
    int count = 0;
    for (int y = 0; y < HEIGHT; ++y) {
      for (int x = 0; x < WIDTH; ++x) {
        const Rgba p = At(x, y);
        count += p.r < 110 && p.g < 90 && p.b < 40 && p.r > p.b + 25;
      }
    }
    return count;
  };
  EXPECT_GT(darkInk(), 300);
  // ...and is hidden where the scene is nearer than the keys (a surface at the near plane
  // everywhere), while the canvases still draw.
  DrawUi("bonus-run-hidden", 0.0f);
  EXPECT_EQ(darkInk(), 0);
  EXPECT_GT(CountWhite(Where("UI(Clone)/Gameplay Screen/Score")), 150);
}

// The finish screen after the bot has played level 1: the reward and the continue button, a
// rounded panel in its colour (#7CF2A8) around a dark caption.
TEST_F(UiRenderTest, FinishScreenShowsTheContinueButton) {
  auto bot = std::make_shared<game::AutoplayBot>(game::AutoplayBot::Kind::Smart, 1);
  app_->world().input.AddSource(bot);
  engine::GameObject* button = nullptr;
  for (int frame = 0; frame < 4000 && !button; ++frame) {
    Frames(1);
    button = app_->world().Find("UI(Clone)/Finish Screen/Continue Button");
  }
  ASSERT_NE(button, nullptr) << "the finish screen never offered to continue";
  // The player looks at it before tapping: the bot leaves, the coins count up.
  app_->world().input.RemoveSource(bot.get());
  Frames(150);
  DrawUi("finish");
  const engine::Rect r = Where("UI(Clone)/Finish Screen/Continue Button");
  const Rgba panel = At(int(r.x + r.width * 0.15f), int(r.y + r.height / 2));
  EXPECT_NEAR(panel.r, 0x7C, 8);
  EXPECT_NEAR(panel.g, 0xF2, 8);
  EXPECT_NEAR(panel.b, 0xA8, 8);
  // Rounded: the very corner of its rectangle shows what is behind (the dimmed screen).
  const Rgba corner = At(int(r.x + 2), int(r.y + 2));
  EXPECT_LT(corner.g, 0xF2 - 60) << "the corner is not cut round";
}

// The figures of a frame: UI draw time (CPU, glFinish included) and draw calls; and no
// allocation by the renderer in a frame that made no glyph (new digits of a growing score
// are made once each, as they first show).
TEST_F(UiRenderTest, SteadyFramesDrawWithoutAllocating) {
  Frames(30);
  StartPlaying();
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    DrawUi();
  }
  std::vector<double> times;
  std::vector<double> builds;
  long strayAllocations = 0;
  int framesMakingGlyphs = 0;
  for (int i = 0; i < 180; ++i) {
    Frames(1);
    gl_->Clear();
    glFinish();
    const std::size_t glyphs = renderer_->atlas()->glyphCount();
    testsupport::CountAllocations(true);
    const auto start = std::chrono::steady_clock::now();
    renderer_->Draw(app_->world(), WIDTH, HEIGHT);
    glFinish();
    const auto end = std::chrono::steady_clock::now();
    testsupport::CountAllocations(false);
    if (renderer_->atlas()->glyphCount() != glyphs) {
      ++framesMakingGlyphs;
    } else {
      strayAllocations += testsupport::CountedAllocations();
      EXPECT_EQ(renderer_->lastFrame().atlasUploadBytes, 0u) << "no glyph made, nothing to upload";
    }
    times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    builds.push_back(renderer_->lastFrame().buildMicroseconds);
  }
  std::sort(times.begin(), times.end());
  std::sort(builds.begin(), builds.end());
  std::printf(
      "[ figures  ] %s, %dx%d: UI draw %.0f us median (p90 %.0f us; draw list %.1f us), "
      "%zu draw calls, "
      "%zu quads, %zu texts; %d of 180 frames made glyphs\n",
      gl_->renderer().c_str(), WIDTH, HEIGHT, times[times.size() / 2], times[times.size() * 9 / 10],
      builds[builds.size() / 2], renderer_->lastFrame().drawCalls, renderer_->lastFrame().quads,
      renderer_->lastFrame().texts, framesMakingGlyphs);
  EXPECT_EQ(strayAllocations, 0) << "allocations in frames that made no glyph";
  EXPECT_EQ(renderer_->lastFrame().drawCalls, 1u) << "glyphs and layered images drawn together";
}

// Without its font the UI still draws its images; text is left out, with one warning.
TEST_F(UiRenderTest, MissingFontLeavesTextOutWithOneWarning) {
  engine::LogCapture log;
  engine::gl::UiRendererOptions options;
  options.fontFile = "/nonexistent/font.ttf";
  renderer_ = std::make_unique<engine::gl::UiRenderer>(options);
  EXPECT_FALSE(renderer_->hasFont());
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("/nonexistent/font.ttf"));
  Frames(30);
  StartPlaying();
  DrawUi("level-no-font");
  EXPECT_EQ(renderer_->lastFrame().texts, 0u);
  EXPECT_EQ(CountWhite(Where("UI(Clone)/Gameplay Screen/Score")), 0);
  const engine::Rect bar = Where("UI(Clone)/Gameplay Screen/Energy Bar/Fill");
  EXPECT_NEAR(At(int(bar.x + 12), int(bar.y + bar.height / 2)).g, 0xD2, 6) << "images still drawn";
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1) << "said once, not every frame";
}

// The same shader source and GL calls on OpenGL ES 3.0 (phones, and desktops through ES).
class UiRenderEsTest : public UiRenderTest {
 protected:
  bool es() const override { return true; }
};

TEST_F(UiRenderEsTest, InLevelDisplayDrawsTheSame) {
  ExpectInLevelDisplay("level-es");
}

}  // namespace
