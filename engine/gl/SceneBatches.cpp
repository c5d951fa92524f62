#include "engine/gl/SceneBatches.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace engine::gl {

namespace {

// Below this alpha an object is drawn in the transparent pass.
constexpr float OPAQUE_ALPHA = 0.999f;

// The six planes of the view volume, each (a, b, c, d) with a·x + b·y + c·z + d >= 0 inside.
// Our clip space keeps x, y and z all within [-w, w], so each plane is the last row of the
// view-projection plus or minus one of the others.
struct Frustum {
  Vector4 planes[6];

  explicit Frustum(const Matrix4x4& m) {
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    const Vector4 rows[3] = {r0, r1, r2};
    for (int i = 0; i < 3; ++i) {
      planes[2 * i] = Normalised(r3 + rows[i]);
      planes[2 * i + 1] = Normalised(r3 - rows[i]);
    }
  }

  static Vector4 Normalised(Vector4 p) {
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return length > 0 ? Vector4{p.x / length, p.y / length, p.z / length, p.w / length} : p;
  }

  bool SphereOutside(Vector3 centre, float radius) const {
    for (const Vector4& p : planes) {
      if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius) return true;
    }
    return false;
  }
};

float ColumnLength(const Matrix4x4& m, int col) {
  const float* c = m.m + col * 4;
  return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

void CopyColor(const Color& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

bool Additive(const ParticleSystem& system) {
  const auto* renderer = system.GetComponent<MeshRenderer>();
  const Material* material = renderer ? renderer->sharedMaterial() : nullptr;
  return material && std::string_view(material->shader).find("Additive") != std::string_view::npos;
}

}  // namespace

std::uint32_t SceneBatches::GroupOf(const Mesh* mesh, const Texture* texture, MeshPass pass) {
  // Runs of renderers of one kind are the rule (a level lists its keys in order), so the last
  // group found is tried first; there are only a few groups to search after it.
  if (lastGroup_ < groups_.size()) {
    const Group& last = groups_[lastGroup_];
    if (last.mesh == mesh && last.texture == texture && last.pass == pass) return lastGroup_;
  }
  for (std::uint32_t i = 0; i < groups_.size(); ++i) {
    const Group& g = groups_[i];
    if (g.mesh == mesh && g.texture == texture && g.pass == pass) return lastGroup_ = i;
  }
  groups_.push_back({mesh, texture, pass, 0, 0});
  return lastGroup_ = static_cast<std::uint32_t>(groups_.size() - 1);
}

void SceneBatches::Reserve(std::size_t renderers) {
  if (met_.capacity() < renderers) {
    met_.reserve(renderers);
    metGroup_.reserve(renderers);
    instances_.reserve(renderers);
  }
}

void SceneBatches::Build(const std::vector<MeshRenderer*>& renderers, const BatchView& view) {
  Reserve(renderers.capacity());
  Build(std::span<MeshRenderer* const>(renderers), view);
}

void SceneBatches::Build(std::span<MeshRenderer* const> renderers, const BatchView& view) {
  groups_.clear();
  met_.clear();
  metGroup_.clear();
  batches_.clear();
  instances_.clear();
  culled_ = 0;
  lastGroup_ = 0;
  // Room for every listed renderer and for more kinds than a scene has, made when a level
  // comes in rather than when more of it comes into view.
  constexpr std::size_t KINDS = 64;
  if (groups_.capacity() < KINDS) {
    groups_.reserve(KINDS);
    order_.reserve(KINDS);
    batches_.reserve(KINDS);
  }
  Reserve(renderers.size());
  const Frustum frustum(view.viewProjection);
  const float maxDistance = view.maxDistance;

  for (MeshRenderer* renderer : renderers) {
    const auto* filter = renderer->GetComponent<MeshFilter>();
    if (!filter) continue;
    const Mesh& mesh = filter->mesh();
    if (mesh.indices.empty()) continue;
    const Matrix4x4& model = renderer->transform().localToWorldMatrix();
    const Vector3 centre = model.MultiplyPoint3x4(mesh.bounds.center);
    const float scale =
        std::max({ColumnLength(model, 0), ColumnLength(model, 1), ColumnLength(model, 2)});
    const float radius = Magnitude(mesh.bounds.extents) * scale;
    if (frustum.SphereOutside(centre, radius) ||
        (maxDistance > 0 && Magnitude(centre - view.eye) - radius > maxDistance)) {
      ++culled_;
      continue;
    }
    const Color color = renderer->color();
    const Material* material = renderer->sharedMaterial();
    const Texture* texture = material ? material->mainTexture() : nullptr;
    const MeshPass pass = color.a < OPAQUE_ALPHA ? MeshPass::Transparent : MeshPass::Opaque;
    const std::uint32_t group = GroupOf(&mesh, texture, pass);
    ++groups_[group].count;
    MeshInstance& instance = met_.emplace_back();
    std::memcpy(instance.model, model.m, sizeof instance.model);
    CopyColor(color, instance.color);
    metGroup_.push_back(group);
  }

  // Opaque before transparent; within a pass by mesh and texture, so that the order of the
  // draws does not hang on the order the renderers were enabled in.
  order_.resize(groups_.size());
  for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Group& x = groups_[a];
    const Group& y = groups_[b];
    if (x.pass != y.pass) return x.pass < y.pass;
    if (x.mesh != y.mesh) {
      if (x.mesh->serial != y.mesh->serial) return x.mesh->serial < y.mesh->serial;
      return std::less<const Mesh*>()(x.mesh, y.mesh);
    }
    return std::less<const Texture*>()(x.texture, y.texture);
  });
  std::uint32_t first = 0;
  for (std::uint32_t index : order_) {
    Group& g = groups_[index];
    g.next = first;
    batches_.push_back({g.mesh, g.texture, g.pass, first, g.count});
    first += g.count;
  }
  instances_.resize(met_.size());
  for (std::size_t i = 0; i < met_.size(); ++i) {
    instances_[groups_[metGroup_[i]].next++] = met_[i];
  }
  // Opaque instances nearest first: what lies behind them then fails the depth test before it
  // is shaded, which on a software renderer is most of a pixel's cost.
  const Vector3 eye = view.eye;
  auto distance = [eye](const MeshInstance& m) {
    const float dx = m.model[12] - eye.x, dy = m.model[13] - eye.y, dz = m.model[14] - eye.z;
    return dx * dx + dy * dy + dz * dz;
  };
  for (const MeshBatch& batch : batches_) {
    if (batch.pass != MeshPass::Opaque || batch.count < 2) continue;
    const auto first = instances_.begin() + batch.first;
    std::sort(first, first + batch.count, [&](const MeshInstance& a, const MeshInstance& b) {
      return distance(a) < distance(b);
    });
  }
}

void SceneBatches::BuildParticles(std::span<ParticleSystem* const> systems, const BatchView& view) {
  particleBatches_.clear();
  particles_.clear();
  additive_.clear();
  const Frustum frustum(view.viewProjection);
  // Room for every particle the listed systems can hold, so that a burst bigger than any
  // before (a wrong note beside the character's sparks) finds it made already.
  std::size_t most = 0;
  for (const ParticleSystem* system : systems) {
    most += static_cast<std::size_t>(std::max(system->main.maxParticles, 0));
  }
  if (particles_.capacity() < most) particles_.reserve(most);
  if (additive_.capacity() < most) additive_.reserve(most);
  for (const ParticleSystem* system : systems) {
    if (system->particleCount() == 0) continue;
    std::vector<ParticleInstance>& out = Additive(*system) ? additive_ : particles_;
    const bool local = system->main.simulationSpace == ParticleSystemSimulationSpace::Local;
    const Matrix4x4& toWorld = system->transform().localToWorldMatrix();
    for (const Particle& p : system->particles()) {
      const Vector3 at = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
      if (p.color.a <= 0 || p.size <= 0 || frustum.SphereOutside(at, p.size)) continue;
      ParticleInstance& instance = out.emplace_back();
      instance.position[0] = at.x;
      instance.position[1] = at.y;
      instance.position[2] = at.z;
      instance.size = p.size;
      CopyColor(p.color, instance.color);
    }
  }
  const auto alphaCount = static_cast<std::uint32_t>(particles_.size());
  if (alphaCount > 0) particleBatches_.push_back({ParticleBlend::Alpha, 0, alphaCount});
  if (!additive_.empty()) {
    particleBatches_.push_back(
        {ParticleBlend::Additive, alphaCount, static_cast<std::uint32_t>(additive_.size())});
    particles_.insert(particles_.end(), additive_.begin(), additive_.end());
  }
}

}  // namespace engine::gl
