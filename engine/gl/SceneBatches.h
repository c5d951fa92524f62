#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace engine {
class MeshRenderer;
class ParticleSystem;
class Texture;
struct Mesh;
}  // namespace engine

namespace engine::gl {

// What the GPU reads for one drawn object: its model matrix (column-major) and its colour.
struct MeshInstance {
  float model[16];
  float color[4];
};
static_assert(sizeof(MeshInstance) == 80);

// One camera-facing particle: world position, size (the quad's full width), colour.
struct ParticleInstance {
  float position[3];
  float size;
  float color[4];
};
static_assert(sizeof(ParticleInstance) == 32);

enum class MeshPass : std::uint8_t { Opaque, Transparent };
enum class ParticleBlend : std::uint8_t { Alpha, Additive };

// Objects drawn with one instanced call: the same mesh and the same look (the material's
// texture; colours are per instance, so a renderer's own colour or material copy does not
// split its batch). instances()[first, first + count).
struct MeshBatch {
  const Mesh* mesh = nullptr;
  const Texture* texture = nullptr;
  MeshPass pass = MeshPass::Opaque;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

struct ParticleBatch {
  ParticleBlend blend = ParticleBlend::Alpha;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// The view the batches are culled against.
struct BatchView {
  Matrix4x4 viewProjection = Matrix4x4::identity();
  Vector3 eye;
  // Farther than this from the eye an object is wholly in the fog, the background's colour:
  // it is left out. 0 or less: no limit.
  float maxDistance = 0;
};

// A frame's draw lists, built on the CPU without GL: the renderers of a world grouped by mesh
// and look, opaque batches first, each group's instances side by side so that one upload
// and one instanced draw serve it. The buffers are kept from frame to frame, so a steady
// scene builds its lists without allocating.
class SceneBatches {
 public:
  // Objects outside the view's frustum, or wholly past its distance, are left out. A renderer
  // without a MeshFilter, or with an empty mesh, draws nothing.
  void Build(std::span<MeshRenderer* const> renderers, const BatchView& view);
  // The same from a list that renderers join and leave (the world's active renderers): room is
  // made for as many as the list has room for, so that renderers enabled in play (a pool's,
  // lent out) find it made.
  void Build(const std::vector<MeshRenderer*>& renderers, const BatchView& view);
  // Camera-facing quads of every live particle, one batch per blend mode in use.
  // A system blends additively when a MeshRenderer beside it has a material whose shader name
  // contains "Additive"; otherwise it blends by alpha.
  void BuildParticles(std::span<ParticleSystem* const> systems, const BatchView& view);

  std::span<const MeshBatch> batches() const { return batches_; }
  std::span<const MeshInstance> instances() const { return instances_; }
  std::span<const ParticleBatch> particleBatches() const { return particleBatches_; }
  std::span<const ParticleInstance> particles() const { return particles_; }
  // Renderers left out by the last Build for being out of view or in the fog.
  std::size_t culled() const { return culled_; }

 private:
  struct Group {
    const Mesh* mesh;
    const Texture* texture;
    MeshPass pass;
    std::uint32_t count;
    std::uint32_t next;  // where the group's next instance goes
  };
  std::uint32_t GroupOf(const Mesh* mesh, const Texture* texture, MeshPass pass);
  void Reserve(std::size_t renderers);

  std::vector<Group> groups_;
  std::vector<std::uint32_t> order_;
  // This frame's instances in the order met, with their groups, before they are put side by
  // side by group.
  std::vector<MeshInstance> met_;
  std::vector<std::uint32_t> metGroup_;
  std::vector<MeshBatch> batches_;
  std::vector<MeshInstance> instances_;
  std::vector<ParticleBatch> particleBatches_;
  std::vector<ParticleInstance> particles_;
  std::vector<ParticleInstance> additive_;
  std::size_t culled_ = 0;
  std::uint32_t lastGroup_ = 0;
};

}  // namespace engine::gl
