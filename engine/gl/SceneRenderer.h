#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/gl/MeshCache.h"
#include "engine/gl/SceneBatches.h"
#include "engine/gl/ShaderProgram.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/window/FrameDrawer.h"

namespace engine::gl {

// How the scene is lit and fogged: the renderer's own look, the same for every level (the
// colour presets set the fog colour, through the world's RenderSettings).
struct SceneRendererSettings {
  // Linear fog by distance from the eye; the far keys fade into the fog colour by fogEnd.
  float fogStart = 22;
  float fogEnd = 70;
  // Directions towards the lights (normalised when used). Y is up, +Z along the path.
  // The key light is high and a little ahead, so that the lacquered black keys catch its
  // highlight on their tops; the fill comes from the camera's side and lights the keys' fronts.
  Vector3 keyDirection{-0.35f, 0.8f, 0.45f};
  Color keyColor{0.80f, 0.74f, 0.64f, 1};  // warm
  Vector3 fillDirection{0.5f, 0.45f, -0.75f};
  Color fillColor{0.26f, 0.30f, 0.42f, 1};  // cool
  Color rimColor{0.30f, 0.34f, 0.46f, 1};
  Color ambient{0.30f, 0.30f, 0.35f, 1};
  // The blob shadow falls under this object (a path of names from a root, World::Find), on
  // the height of its root: the character's hand, over the keys the character walks on.
  std::string shadowCaster = "Player(Clone)/Hand";
  float shadowRadius = 0.5f;
  float shadowDarkness = 0.45f;
  Color shadowColor{0.05f, 0.05f, 0.12f, 1};
};

// What the last frame drew.
struct SceneFrameStats {
  int drawCalls = 0;
  int meshBatches = 0;
  int instances = 0;  // meshes drawn
  int culled = 0;     // renderers out of view or in the fog
  int particles = 0;
  bool shadow = false;
};

// Draws a world's 3D scene from its main camera: the enabled renderers of active objects
// (World::Active<MeshRenderer>), batched by mesh and look and drawn instanced, lit by a warm
// key light, a cool fill and a rim light and fogged into the background; the live particles
// as camera-facing quads; a soft shadow under the character. It needs a current GL 3.3 core
// (or ES 3.0) context from construction to destruction; without one that works, or when a
// shader does not build, it logs why once and then only clears to the background colour.
class SceneRenderer : public FrameDrawer {
 public:
  explicit SceneRenderer(SceneRendererSettings settings = {});
  ~SceneRenderer() override;
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Into the bound framebuffer (the window's back buffer), over its whole widthPx × heightPx.
  void Draw(const World& world, int widthPx, int heightPx) override;

  // False once a shader failed to build: the renderer then draws nothing.
  bool ready() const { return ready_; }
  const SceneFrameStats& lastFrame() const { return stats_; }
  SceneRendererSettings& settings() { return settings_; }
  const MeshCache& meshes() const { return meshes_; }
  const SceneBatches& batches() const { return batches_; }
  // The view the last frame was culled against.
  const BatchView& lastView() const { return view_; }

  // For tests: builds the programs again, with one shader file's source replaced.
  void RebuildShadersForTest(const std::string& file, const std::string& source);

 private:
  struct Uniforms {
    GLint viewProjection = -1, eye = -1, keyDirection = -1, keyColor = -1, fillDirection = -1,
          fillColor = -1, rimColor = -1, ambient = -1, fogColor = -1, fogRange = -1,
          cameraRight = -1, cameraUp = -1, additive = -1, model = -1, darkness = -1,
          shadowColor = -1;
  };

  bool BuildPrograms(const std::map<std::string, std::string>& replaced);
  void CreateBuffers();
  void EnsureCapacity(GLuint buffer, std::size_t& capacity, std::size_t bytes);
  void DrawMeshes(const Uniforms& u);
  void DrawShadow(const World& world);
  void DrawParticles();
  void SetCommonUniforms(GLuint program, const Uniforms& u);

  SceneRendererSettings settings_;
  bool ready_ = false;
  GlslDialect dialect_ = GlslDialect::Glsl330;
  ShaderProgram sceneProgram_, particleProgram_, shadowProgram_;
  Uniforms sceneUniforms_, particleUniforms_, shadowUniforms_;
  MeshCache meshes_;
  SceneBatches batches_;
  SceneFrameStats stats_;
  std::uint64_t frame_ = 0;

  GLuint instanceBuffer_ = 0;
  std::size_t instanceCapacity_ = 0;  // bytes
  GLuint quadArray_ = 0, quadBuffer_ = 0, quadIndices_ = 0;
  GLuint particleBuffer_ = 0;
  std::size_t particleCapacity_ = 0;  // bytes
  GLuint shadowArray_ = 0;

  // This frame's view.
  BatchView view_;
  float viewProjection_[16] = {};
  Vector3 eye_, cameraRight_, cameraUp_;
  Color fogColor_;
  float fogRange_[2] = {0, 0};

  Ref<Transform> shadowCaster_;
};

}  // namespace engine::gl
