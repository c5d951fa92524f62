/*
 * Draws a world's frame with GL: meshes in instanced batches, then one blob shadow, then
 * particles. The constructor needs a current context; it makes the shared buffers and builds three
 * programs, and ready_ records whether all of them built. Draw clears the target, works out the
 * camera's matrices and the fog, and has SceneBatches list what is in view. The three drawing
 * methods then upload and draw those lists, reading the camera and fog members that Draw has just
 * set, so they cannot run before it. Each of them leaves some GL state changed for the next, and
 * Draw puts it back at the end.
 */
#include "engine/gl/SceneRenderer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Matrix4x4.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace engine::gl {

namespace {

// Vertex attribute locations, as the shaders declare them.
constexpr GLuint MODEL_ATTRIBUTE = 2;  // four columns: 2 to 5
constexpr GLuint COLOR_ATTRIBUTE = 6;
// Four floats go through this slot, the position and the size behind it. The numbers overlap the
// mesh slots without harm, as particles use a vertex array of their own.
constexpr GLuint PARTICLE_POSITION_ATTRIBUTE = 1;
constexpr GLuint PARTICLE_COLOR_ATTRIBUTE = 2;

// With a buffer bound, GL reads the pointer argument of its attribute calls as an offset into that
// buffer.
const void* ByteOffset(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

// A negative location means the program has no such uniform, so one Uniforms struct can serve all
// three programs.
void SetColor3(GLint location, const Color& c) {
  if (location >= 0) glUniform3f(location, c.r, c.g, c.b);
}

void SetVector3(GLint location, Vector3 v) {
  if (location >= 0) glUniform3f(location, v.x, v.y, v.z);
}

// A zero vector becomes "up", as dividing by its length would send NaN to the shader.
Vector3 Direction(Vector3 v) {
  const float length = Magnitude(v);
  return length > 0 ? v / length : Vector3{0, 1, 0};
}

}  // namespace

SceneRenderer::SceneRenderer(SceneRendererSettings settings) : settings_(std::move(settings)) {
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) {
    Log::Error("scene renderer: no current GL context; nothing is drawn");
    return;
  }
  // Read before the programs are built, since BuildPrograms hands it to each of them.
  dialect_ = CurrentDialect();
  CreateBuffers();
  ready_ = BuildPrograms({});
}

// A name of 0 is passed over without a GL call. The others need the context to be still current.
SceneRenderer::~SceneRenderer() {
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
  if (particleBuffer_) glDeleteBuffers(1, &particleBuffer_);
  if (quadBuffer_) glDeleteBuffers(1, &quadBuffer_);
  if (quadIndices_) glDeleteBuffers(1, &quadIndices_);
  if (quadArray_) glDeleteVertexArrays(1, &quadArray_);
  if (shadowArray_) glDeleteVertexArrays(1, &shadowArray_);
}

// Texts in replaced win over the built-in source of the same file name. A file found in neither
// becomes empty text, as a string cannot be made from null.
bool SceneRenderer::BuildPrograms(const std::map<std::string, std::string>& replaced) {
  auto build = [&](ShaderProgram& program, const char* name, const char* vertex,
                   const char* fragment) {
    auto source = [&](const char* file) -> std::string {
      auto found = replaced.find(file);
      if (found != replaced.end()) return found->second;
      const char* text = FindShaderSource(file);
      return text ? text : "";
    };
    return program.Build(name, vertex, source(vertex), fragment, source(fragment), dialect_);
  };
  // All three are built, so that every broken shader is reported at once.
  const bool scene = build(sceneProgram_, "scene", "scene.vert", "scene.frag");
  const bool particles = build(particleProgram_, "particles", "particle.vert", "particle.frag");
  const bool shadow = build(shadowProgram_, "shadow", "shadow.vert", "shadow.frag");
  if (!(scene && particles && shadow)) {
    Log::Error("scene renderer: a shader did not build; the scene is not drawn");
    return false;
  }
  // Looked up after every build, because linking again may move the locations.
  auto find = [](const ShaderProgram& program, Uniforms& u) {
    u.viewProjection = program.Uniform("uViewProjection");
    u.eye = program.Uniform("uEye");
    u.keyDirection = program.Uniform("uKeyDirection");
    u.keyColor = program.Uniform("uKeyColor");
    u.fillDirection = program.Uniform("uFillDirection");
    u.fillColor = program.Uniform("uFillColor");
    u.rimColor = program.Uniform("uRimColor");
    u.ambient = program.Uniform("uAmbient");
    u.fogColor = program.Uniform("uFogColor");
    u.fogRange = program.Uniform("uFogRange");
    u.cameraRight = program.Uniform("uCameraRight");
    u.cameraUp = program.Uniform("uCameraUp");
    u.additive = program.Uniform("uAdditive");
    u.model = program.Uniform("uModel");
    u.darkness = program.Uniform("uDarkness");
    u.shadowColor = program.Uniform("uShadowColor");
  };
  find(sceneProgram_, sceneUniforms_);
  find(particleProgram_, particleUniforms_);
  find(shadowProgram_, shadowUniforms_);
  return true;
}

// Only the given file is replaced and the others come from the built-in sources, so an earlier
// replacement does not last. A source that fails leaves ready_ false, and Draw then only clears
// until a later build succeeds.
void SceneRenderer::RebuildShadersForTest(const std::string& file, const std::string& source) {
  if (!glGetString(GL_VERSION)) return;
  ready_ = BuildPrograms({{file, source}});
}

void SceneRenderer::CreateBuffers() {
  glGenBuffers(1, &instanceBuffer_);
  glGenBuffers(1, &particleBuffer_);

  // A unit quad, corners -1 to 1, for the particles and the shadow.
  const float corners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
  // Both triangles run clockwise, the front side that Draw sets: corner 0 (-1, -1), then 2 (1, 1),
  // then 1 (1, -1).
  const std::uint16_t indices[] = {0, 2, 1, 0, 3, 2};
  glGenBuffers(1, &quadBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glGenBuffers(1, &quadIndices_);

  glGenVertexArrays(1, &quadArray_);
  glBindVertexArray(quadArray_);
  // The element buffer binding belongs to the vertex array, so it comes after the array is bound.
  // The shadow's array below needs its own binding for the same reason.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
  glEnableVertexAttribArray(PARTICLE_POSITION_ATTRIBUTE);
  // A divisor of 1 moves on once per quad instead of once per corner. The pointers are left to
  // DrawParticles, as they depend on where each batch starts.
  glVertexAttribDivisor(PARTICLE_POSITION_ATTRIBUTE, 1);
  glEnableVertexAttribArray(PARTICLE_COLOR_ATTRIBUTE);
  glVertexAttribDivisor(PARTICLE_COLOR_ATTRIBUTE, 1);

  glGenVertexArrays(1, &shadowArray_);
  glBindVertexArray(shadowArray_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Leaves the buffer bound even when it is big enough, which the callers' glBufferSubData relies
// on. Growing drops the old contents, so a caller must upload everything again afterwards.
void SceneRenderer::EnsureCapacity(GLuint buffer, std::size_t& capacity, std::size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (bytes <= capacity) return;
  // Grows by half again, so that a level's growth settles after a few frames.
  capacity = std::max<std::size_t>({bytes, capacity + capacity / 2, 64 * 1024});
  // From 65536 bytes, a need of 70000 gives 98304; the first call makes at least 65536.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
}

// glUniform calls write to the program in use, so this comes before a pass sets its own uniforms.
void SceneRenderer::SetCommonUniforms(GLuint program, const Uniforms& u) {
  glUseProgram(program);
  if (u.viewProjection >= 0) glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, viewProjection_);
  SetVector3(u.eye, eye_);
  SetColor3(u.fogColor, fogColor_);
  if (u.fogRange >= 0) glUniform2f(u.fogRange, fogRange_[0], fogRange_[1]);
}

void SceneRenderer::Draw(const World& world, int widthPx, int heightPx) {
  // Counted before any drawing, so that MeshCache stamps and collects by the same number within a
  // frame.
  ++frame_;
  stats_ = {};
  const Camera* camera = Camera::main(world);
  const RenderSettings& render = world.renderSettings;
  // Far keys fade into the fog, so the background is the fog's colour too.
  fogColor_ = render.fog || !camera ? render.fogColor : camera->backgroundColor;
  // GL raises an error for a negative viewport size.
  glViewport(0, 0, std::max(widthPx, 0), std::max(heightPx, 0));
  glClearColor(fogColor_.r, fogColor_.g, fogColor_.b, 1);
  // glClear obeys the depth mask; with writes off the last frame's depth would stay.
  glDepthMask(GL_TRUE);
  // The stencil too, though nothing draws with it: where depth and stencil share a buffer, a
  // clear of both writes it outright, while one of depth alone has to keep the stencil bits of
  // every pixel (on the software renderer a third of an empty frame's cost).
  glStencilMask(0xFF);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Comes after the clear, so a frame without a camera or working shaders still shows the
  // background colour.
  if (!ready_ || !camera || widthPx <= 0 || heightPx <= 0) return;

  const float aspect = static_cast<float>(widthPx) / static_cast<float>(heightPx);
  Matrix4x4 projection;
  if (camera->orthographic) {
    const float h = camera->orthographicSize;
    // orthographicSize is half the view's height: 5 at 1600 by 900 shows 10 units up and about
    // 17.8 across.
    projection = Matrix4x4::Orthographic(-h * aspect, h * aspect, -h, h, camera->nearClipPlane,
                                         camera->farClipPlane);
  } else {
    projection = Matrix4x4::Perspective(camera->fieldOfView, aspect, camera->nearClipPlane,
                                        camera->farClipPlane);
  }
  // The camera matrix stands on the right, so it is applied to a point before the projection.
  const Matrix4x4 viewProjection = projection * camera->worldToCameraMatrix();
  std::memcpy(viewProjection_, viewProjection.m, sizeof viewProjection_);
  const Transform& eye = camera->transform();
  eye_ = eye.position();
  cameraRight_ = eye.right();
  cameraUp_ = eye.up();
  // A range that is empty or reversed counts as no fog. The distance limit in view_ is then 0,
  // which SceneBatches takes as no limit, so nothing is left out for being far.
  const bool fog = render.fog && settings_.fogEnd > settings_.fogStart;
  fogRange_[0] = fog ? settings_.fogStart : 0;
  fogRange_[1] = fog ? settings_.fogEnd : 0;

  view_ = {viewProjection, eye_, fog ? settings_.fogEnd : 0};
  batches_.Build(world.Active<MeshRenderer>().members(), view_);
  batches_.BuildParticles(world.Active<ParticleSystem>().members(), view_);
  stats_.culled = static_cast<int>(batches_.culled());

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Our meshes wind their front faces clockwise (see Mesh).
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);

  // Meshes go first because they fill the depth buffer. The shadow and the particles test against
  // it without writing to it, so they are hidden behind solid objects but never hide anything
  // themselves.
  DrawMeshes(sceneUniforms_);
  DrawShadow(world);
  DrawParticles();

  // After the draws, so what this frame used carries the current number. With a look every 120
  // frames, a copy goes 601 to 720 frames after its last use.
  if (frame_ % 120 == 0) meshes_.Collect(frame_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
}

void SceneRenderer::DrawMeshes(const Uniforms& u) {
  const auto instances = batches_.instances();
  if (instances.empty()) return;
  SetCommonUniforms(sceneProgram_.id(), u);
  SetVector3(u.keyDirection, Direction(settings_.keyDirection));
  SetColor3(u.keyColor, settings_.keyColor);
  SetVector3(u.fillDirection, Direction(settings_.fillDirection));
  SetColor3(u.fillColor, settings_.fillColor);
  SetColor3(u.rimColor, settings_.rimColor);
  SetColor3(u.ambient, settings_.ambient);

  // The whole frame's instances in one upload; each batch reads its own stretch of it.
  const std::size_t bytes = instances.size_bytes();
  // Also binds the instance buffer that the next line writes to.
  EnsureCapacity(instanceBuffer_, instanceCapacity_, bytes);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());

  // Draw has just switched blending off. The batches come with the opaque ones first, so the state
  // changes once at most.
  bool blending = false;
  for (const MeshBatch& batch : batches_.batches()) {
    if (batch.count == 0) continue;
    const bool transparent = batch.pass == MeshPass::Transparent;
    if (transparent != blending) {
      blending = transparent;
      if (blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent objects are still tested against depth but do not write it, so one drawn
        // early does not cut out another behind it.
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
    }
    // Get may upload, which unbinds the vertex array and leaves the mesh's own buffer bound. Both
    // bindings below therefore have to come after it.
    const MeshCache::Entry& mesh = meshes_.Get(*batch.mesh, frame_);
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // The offset picks the batch's stretch of the shared upload. For first = 10 it is 800 bytes,
    // so matrix column 2 starts at 832 and the colour at 864. Batches of one mesh share its vertex
    // array, so the pointers are set anew for each batch.
    const std::size_t base = std::size_t{batch.first} * sizeof(MeshInstance);
    for (GLuint column = 0; column < 4; ++column) {
      const GLuint location = MODEL_ATTRIBUTE + column;
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                            ByteOffset(base + column * 4 * sizeof(float)));
      glVertexAttribDivisor(location, 1);
    }
    glEnableVertexAttribArray(COLOR_ATTRIBUTE);
    glVertexAttribPointer(COLOR_ATTRIBUTE, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          ByteOffset(base + offsetof(MeshInstance, color)));
    glVertexAttribDivisor(COLOR_ATTRIBUTE, 1);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.indexCount), GL_UNSIGNED_INT,
                            nullptr, static_cast<GLsizei>(batch.count));
    ++stats_.drawCalls;
    ++stats_.meshBatches;
    stats_.instances += static_cast<int>(batch.count);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void SceneRenderer::DrawShadow(const World& world) {
  // The transform found last time is kept while it is active in the hierarchy. Otherwise it is
  // looked up again, each frame until one turns up, and without one no shadow is drawn.
  Transform* caster = shadowCaster_.get();
  if (!caster || !caster->gameObject().activeInHierarchy()) {
    // By path from a root: a look at the few roots, not a walk of the scene.
    GameObject* found = world.Find(settings_.shadowCaster);
    shadowCaster_ = found ? &found->transform() : nullptr;
    caster = shadowCaster_.get();
  }
  if (!caster) return;
  // The caster's topmost ancestor stands for the floor: its height places the blob and its
  // rotation turns it. A caster below that height counts as 0 above it.
  const Transform& ground = caster->root();
  const Vector3 at = caster->position();
  const float groundY = ground.position().y;
  const float height = std::max(at.y - groundY, 0.0f);
  // A hand lowered to the keys casts a smaller, darker blob.
  const float radius = settings_.shadowRadius * std::clamp(0.75f + 0.5f * height, 0.6f, 1.4f);
  // At height 0 the factors are 0.75 for the radius and 1 for the darkness (1.25 clamped); at
  // height 1 they are 1.25 and 0.65. The radius stops growing at 1.3 and the darkness stops fading
  // at 1.5.
  const float darkness = settings_.shadowDarkness * std::clamp(1.25f - 0.6f * height, 0.35f, 1.0f);
  // The lift of 0.02 and the negative polygon offset below both bring the blob in front of a floor
  // at the same height, which would otherwise flicker through it.
  const Matrix4x4 model =
      Matrix4x4::TRS({at.x, groundY + 0.02f, at.z}, ground.rotation(), {radius, 1, radius});

  SetCommonUniforms(shadowProgram_.id(), shadowUniforms_);
  const Uniforms& u = shadowUniforms_;
  if (u.model >= 0) glUniformMatrix4fv(u.model, 1, GL_FALSE, model.m);
  if (u.darkness >= 0) glUniform1f(u.darkness, darkness);
  SetColor3(u.shadowColor, settings_.shadowColor);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1, -1);
  glBindVertexArray(shadowArray_);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  // Blending stays on and depth writes stay off; DrawParticles wants both so, and Draw resets them
  // at the end.
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  ++stats_.drawCalls;
  stats_.shadow = true;
}

void SceneRenderer::DrawParticles() {
  const auto particles = batches_.particles();
  if (particles.empty()) return;
  SetCommonUniforms(particleProgram_.id(), particleUniforms_);
  const Uniforms& u = particleUniforms_;
  SetVector3(u.cameraRight, cameraRight_);
  SetVector3(u.cameraUp, cameraUp_);
  const std::size_t bytes = particles.size_bytes();
  EnsureCapacity(particleBuffer_, particleCapacity_, bytes);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particles.data());
  // Set here again, since DrawShadow returns early when there is no caster.
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(quadArray_);
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
  for (const ParticleBatch& batch : batches_.particleBatches()) {
    const bool additive = batch.blend == ParticleBlend::Additive;
    // Additive particles add their colour, weighted by alpha, to what is there, while the others
    // cover it in proportion to alpha.
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    if (u.additive >= 0) glUniform1f(u.additive, additive ? 1.0f : 0.0f);
    // After 100 alpha particles the additive batch starts at byte 3200, with its first colour at
    // 3216.
    const std::size_t base = std::size_t{batch.first} * sizeof(ParticleInstance);
    glVertexAttribPointer(PARTICLE_POSITION_ATTRIBUTE, 4, GL_FLOAT, GL_FALSE,
                          sizeof(ParticleInstance), ByteOffset(base));
    glVertexAttribPointer(PARTICLE_COLOR_ATTRIBUTE, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          ByteOffset(base + offsetof(ParticleInstance, color)));
    glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(batch.count));
    ++stats_.drawCalls;
    stats_.particles += static_cast<int>(batch.count);
  }
}

}  // namespace engine::gl
