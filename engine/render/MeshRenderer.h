#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace engine {

// Draws the object's mesh with a material.
class MeshRenderer : public Behaviour {
 public:
  Material* sharedMaterial() const { return sharedMaterial_.get(); }
  void SetSharedMaterial(Material* material) { sharedMaterial_ = material; }
  // This renderer's own copy of its material, made on first use; changing it changes this
  // renderer only.
  Material* material();

  void VisitFields(FieldVisitor& v) override { v.Field("sharedMaterial", sharedMaterial_); }

 private:
  Ref<Material> sharedMaterial_;
  std::unique_ptr<Material> instance_;
};

}  // namespace engine
