/*
 * Works out what a renderer draws with and where: its own copy of the material, its colour, and
 * its world box. The colour and box are worked out afresh on each call, so they follow later
 * changes.
 */
#include "engine/render/MeshRenderer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"

namespace engine {

Material* MeshRenderer::material() {
  // SetSharedMaterial leaves instance_ alone, so differing pointers mean a new material was
  // assigned; it is cloned and the old copy freed.
  if (!instance_ || sharedMaterial_.get() != instance_.get()) {
    Material* shared = sharedMaterial_.get();
    instance_ = shared ? shared->Clone() : std::make_unique<Material>();
    sharedMaterial_ = instance_.get();
  }
  return instance_.get();
}

Color MeshRenderer::color() const {
  if (hasColor_) return color_;
  const Material* shared = sharedMaterial_.get();
  return shared ? shared->color() : Color::white();
}

Bounds MeshRenderer::bounds() const {
  const Transform& t = transform();
  const MeshFilter* filter = GetComponent<MeshFilter>();
  if (!filter) return {t.position(), Vector3::zero()};
  const Bounds local = filter->mesh().bounds;
  // The box around the placed box: each world half-size adds up the absolute contributions of
  // the local half-sizes along the transformed axes.
  const Matrix4x4& m = t.localToWorldMatrix();
  const Vector3 e = local.extents;
  // A quarter turn about z has m[1] = 1 and m[4] = -1, so half-sizes (2, 1, 1) become (1, 2, 1);
  // without fabs, x would be -1.
  const Vector3 extents{
      std::fabs(m.m[0]) * e.x + std::fabs(m.m[4]) * e.y + std::fabs(m.m[8]) * e.z,
      std::fabs(m.m[1]) * e.x + std::fabs(m.m[5]) * e.y + std::fabs(m.m[9]) * e.z,
      std::fabs(m.m[2]) * e.x + std::fabs(m.m[6]) * e.y + std::fabs(m.m[10]) * e.z};
  return {m.MultiplyPoint3x4(local.center), extents};
}

}  // namespace engine
