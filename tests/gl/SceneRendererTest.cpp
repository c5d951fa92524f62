// Pictures of the real game drawn by the scene renderer into an offscreen framebuffer and read
// back. Each case writes its picture to the shots folder, to be looked at.

#include "engine/gl/SceneRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GameScene.h"
#include "GlHarness.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/level/Key.h"
#include "game/progression/GameplaySettings.h"

namespace {

using engine::Color;

// A quarter of the game's 1080 × 1920, to keep the software renderer quick.
constexpr int WIDTH = 270 * 2;
constexpr int HEIGHT = 480 * 2;

// The largest difference in any one colour channel, alpha left out: (0.5, 0.5, 0.5) against (0.5,
// 0.6, 0.45) gives 0.1. A bound of 2/255 therefore holds red, green and blue each to under two
// 8-bit steps.
float Distance(Color a, Color b) {
  return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

std::string Describe(Color c) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", c.r, c.g, c.b);
  return text;
}

// SetUp makes the target and the renderer afresh for each test, but no game: a test calls Play
// first, since Draw and KeysAhead read scene_.
class SceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gltest::GlContext& context = gltest::GlContext::Shared();
    // A skip here leaves target_ and renderer_ null, which is harmless because gtest does not run
    // the body of a test skipped in SetUp.
    if (!context.ok()) GTEST_SKIP() << context.reason();
    target_ = std::make_unique<gltest::OffscreenTarget>(WIDTH, HEIGHT);
    ASSERT_TRUE(target_->complete());
    renderer_ = std::make_unique<engine::gl::SceneRenderer>();
    ASSERT_TRUE(renderer_->ready());
  }

  // The game on level 05, started by the bot and walked for `frames` frames.
  void Play(int frames) {
    scene_ = std::make_unique<gltest::GameScene>();
    ASSERT_TRUE(scene_->booted());
    // PixelOf and KeysAhead compare screen points with WIDTH and HEIGHT, so the world must have
    // the target's size. It is set before the frames run so that they see it too.
    scene_->world().screen = {WIDTH, HEIGHT};
    scene_->Frames(frames);
  }

  // Draws the world as it stands without advancing the game, so repeated calls show the same
  // moment.
  gltest::Image Draw(const std::string& shot = "") {
    target_->Bind();
    renderer_->Draw(scene_->world(), WIDTH, HEIGHT);
    gltest::Image image = target_->Read();
    if (!shot.empty()) image.WritePng(gltest::ShotsFolder() / (shot + ".png"));
    return image;
  }

  // The pixel where a world point shows.
  static std::optional<std::pair<int, int>> PixelOf(const engine::World& world,
                                                    engine::Vector3 point) {
    const engine::Camera* camera = engine::Camera::main(world);
    if (!camera) return std::nullopt;
    const engine::Vector3 screen = camera->WorldToScreenPoint(point);
    const int x = static_cast<int>(std::lround(screen.x));
    const int y = static_cast<int>(std::lround(screen.y));
    // A depth of zero or less is not in front of the camera. The upper bounds are tested after
    // rounding because 539.6 becomes 540, one past the last column.
    if (screen.z <= 0 || x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) return std::nullopt;
    return std::pair{x, y};
  }

  // The unpressed keys of a type in full view ahead of the character, nearest first. The game
  // is seeded, so the same frame always shows the same keys.
  std::vector<game::Key*> KeysAhead(game::KeyType type) {
    const engine::Camera* camera = engine::Camera::main(scene_->world());
    std::vector<std::pair<float, game::Key*>> found;
    // Starts from the active mesh renderers and climbs to the key above each one; renderers with
    // no key above them are passed over.
    for (engine::MeshRenderer* renderer :
         scene_->world().Active<engine::MeshRenderer>().members()) {
      auto* key = renderer->GetComponentInParent<game::Key>();
      if (!key || key->keyType != type || key->preess) continue;
      const engine::Vector3 screen = camera->WorldToScreenPoint(key->transform().position());
      // Depth must lie from 6 to 45, and x within the middle 70% of the width: 81 to 459 of 540
      // pixels.
      if (screen.z < 6 || screen.z > 45 || screen.x < WIDTH * 0.15f || screen.x > WIDTH * 0.85f ||
          screen.y < 0 || screen.y > HEIGHT)
        continue;
      found.emplace_back(screen.z, key);
    }
    // Compares depths alone, so the order never depends on pointer values.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<game::Key*> keys;
    for (const auto& entry : found) keys.push_back(entry.second);
    return keys;
  }

  // Members are destroyed in reverse order: the scene goes first, then the renderer, then the
  // target.
  std::unique_ptr<gltest::OffscreenTarget> target_;
  std::unique_ptr<engine::gl::SceneRenderer> renderer_;
  std::unique_ptr<gltest::GameScene> scene_;
};

TEST_F(SceneRendererTest, LevelFiveIsAPathOfKeysInTheFog) {
  Play(300);
  const gltest::Image image = Draw("level_05");

  // The level's colour preset sets the fog, and the background is the fog.
  const Color fog = scene_->world().renderSettings.fogColor;
  for (auto [x, y] : {std::pair{0, HEIGHT - 1}, std::pair{WIDTH - 1, HEIGHT - 1}}) {
    EXPECT_LT(Distance(image.At(x, y), fog), 2.0f / 255)
        << "corner " << x << "," << y << ": " << Describe(image.At(x, y)) << " fog "
        << Describe(fog);
  }

  // Under the character's path, a white key shows ivory: light and nearly grey.
  // The fourth one ahead: the nearer ones lie under the hand and a rotating bar.
  const std::vector<game::Key*> ahead = KeysAhead(game::KeyType::White);
  // Guards the ahead[3] below; this one has to stop the test rather than just record a failure.
  ASSERT_GE(ahead.size(), 4u);
  game::Key* key = ahead[3];
  auto pixel = PixelOf(scene_->world(), key->transform().position());
  ASSERT_TRUE(pixel);
  const Color ivory = image.At(pixel->first, pixel->second);
  EXPECT_GT(std::min({ivory.r, ivory.g, ivory.b}), 0.7f) << Describe(ivory);
  // The spread between the strongest and weakest channel measures greyness: (0.90, 0.88, 0.80) has
  // 0.10 and passes, (0.95, 0.90, 0.75) has 0.20 and fails.
  EXPECT_LT(std::max({ivory.r, ivory.g, ivory.b}) - std::min({ivory.r, ivory.g, ivory.b}), 0.12f)
      << Describe(ivory);
  EXPECT_GT(Distance(ivory, fog), 0.05f) << "the near keys are clear of the fog";

  // The whole level takes a handful of draws.
  const auto& frame = renderer_->lastFrame();
  // Together with the next check this demands batching: at least 51 instances in at most 16 draws
  // is more than three to a draw on average.
  EXPECT_GT(frame.instances, 50);
  EXPECT_LE(frame.drawCalls, 16) << frame.meshBatches << " mesh batches";
  EXPECT_TRUE(frame.shadow) << "the character's shadow";
  RecordProperty("draw_calls", frame.drawCalls);
}

TEST_F(SceneRendererTest, PressedKeysFlashTheirResult) {
  struct Case {
    game::KeyType type;
    const char* shot;
    bool green;  // right; else red for wrong
  };
  Play(300);
  for (const Case& c : {Case{game::KeyType::White, "flash_right", true},
                        Case{game::KeyType::Black, "flash_wrong", false}}) {
    const std::vector<game::Key*> ahead = KeysAhead(c.type);
    ASSERT_FALSE(ahead.empty()) << c.shot;
    // The list runs nearest first, so this is the farthest key in the window.
    game::Key* key = ahead.back();
    // Taken before the press, so the pixel looked up is where the key stood at that moment.
    const engine::Vector3 at = key->transform().position();
    {
      engine::LogCapture quiet;
      key->KeyPressed();
    }
    // No frame runs between the press and this picture, so the flash has to be visible as soon as
    // KeyPressed returns.
    const gltest::Image image = Draw(c.shot);
    auto pixel = PixelOf(scene_->world(), at);
    ASSERT_TRUE(pixel) << c.shot;
    const Color seen = image.At(pixel->first, pixel->second);
    const float lit = c.green ? seen.g : seen.r;
    // The stronger of the two channels that should stay low. An unlit ivory key at (0.9, 0.9,
    // 0.85) would pass the brightness check for green, but its lead is 0 and the second check
    // fails it.
    const float other = std::max(c.green ? seen.r : seen.g, seen.b);
    EXPECT_GT(lit, 0.5f) << c.shot << " " << Describe(seen);
    EXPECT_GT(lit - other, 0.3f) << c.shot << " " << Describe(seen);
  }
}

TEST_F(SceneRendererTest, MeshesGoUpOnceAndFramesSettle) {
  Play(120);
  Draw();
  // The baseline after one picture; the 60 frames that follow may bring in at most four more
  // meshes.
  const std::size_t meshes = renderer_->meshes().size();
  for (int i = 0; i < 30; ++i) {
    scene_->Frames(2);
    Draw();
  }
  EXPECT_EQ(renderer_->meshes().uploads(), renderer_->meshes().size())
      << "no mesh was uploaded twice";
  EXPECT_LE(renderer_->meshes().size(), meshes + 4);
  EXPECT_LT(renderer_->meshes().size(), 24u) << "keys share their meshes";
}

TEST_F(SceneRendererTest, AWrongNoteThrowsParticles) {
  Play(300);
  const std::vector<game::Key*> ahead = KeysAhead(game::KeyType::Black);
  ASSERT_FALSE(ahead.empty());
  game::Key* key = ahead.front();
  {
    engine::LogCapture quiet;
    key->KeyPressed();
  }
  int framesWithParticles = 0;
  int mostParticles = 0;
  for (int i = 0; i < 20; ++i) {
    scene_->Frames(1);
    Draw();
    // lastFrame describes the latest Draw, so the count is read before the extra Draw below.
    const int particles = renderer_->lastFrame().particles;
    framesWithParticles += particles > 0;
    if (particles > mostParticles) {
      mostParticles = particles;
      // Each new maximum overwrites the same file, which ends up showing the frame with the most
      // particles.
      Draw("particles");
    }
  }
  EXPECT_GT(framesWithParticles, 0);
}

TEST_F(SceneRendererTest, ABrokenShaderIsReportedAndNothingIsDrawn) {
  Play(60);
  {
    engine::LogCapture log;
    // Only this test's own renderer is broken, as SetUp builds a new one for each test.
    renderer_->RebuildShadersForTest("scene.frag", "this is not a shader");
    EXPECT_FALSE(renderer_->ready());
    EXPECT_TRUE(log.Contains("scene.frag")) << "the shader's name";
    EXPECT_TRUE(log.Contains("did not compile")) << "what went wrong";
  }
  // Drawing with a renderer that is not ready must still fill the target with the fog colour,
  // while making no draw calls.
  const gltest::Image image = Draw("broken_shader");
  EXPECT_EQ(renderer_->lastFrame().drawCalls, 0);
  const Color fog = scene_->world().renderSettings.fogColor;
  EXPECT_LT(Distance(image.At(WIDTH / 2, HEIGHT / 3), fog), 2.0f / 255) << "only the background";

  renderer_->RebuildShadersForTest("", "");
  EXPECT_TRUE(renderer_->ready()) << "the shipped shaders build again";
}

}  // namespace
