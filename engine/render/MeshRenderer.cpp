#include "engine/render/MeshRenderer.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshFilter.h"

namespace engine {

MeshRenderer::~MeshRenderer() {
  ReleaseOwnMaterial();
}

void MeshRenderer::ReleaseOwnMaterial() {
  if (!ownsMaterial_) return;
  ownsMaterial_ = false;
  delete sharedMaterial_.get();
}

void MeshRenderer::SetSharedMaterial(Material* material) {
  if (ownsMaterial_ && material == sharedMaterial_.get()) return;
  ReleaseOwnMaterial();
  sharedMaterial_ = material;
}

Material* MeshRenderer::material() {
  if (ownsMaterial_ && sharedMaterial_) return sharedMaterial_.get();
  // An own copy whose reference reads missing was destroyed by someone else: not ours to free.
  ownsMaterial_ = false;
  Material* shared = sharedMaterial_.get();
  std::unique_ptr<Material> copy = shared ? shared->Clone() : std::make_unique<Material>();
  sharedMaterial_ = copy.release();
  ownsMaterial_ = true;
  return sharedMaterial_.get();
}

void MeshRenderer::VisitFields(FieldVisitor& v) {
  // A field write that replaces the own copy (a tool setting the field) frees it, as
  // SetSharedMaterial does.
  Material* before = sharedMaterial_.get();
  v.Field("sharedMaterial", sharedMaterial_);
  if (ownsMaterial_ && sharedMaterial_.get() != before) {
    ownsMaterial_ = false;
    delete before;
  }
}

void MeshRenderer::OnEnable() {
  if (InWorld()) world().Active<MeshRenderer>().Add(*this);
}

void MeshRenderer::OnDisable() {
  if (InWorld()) world().Active<MeshRenderer>().Remove(*this);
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
