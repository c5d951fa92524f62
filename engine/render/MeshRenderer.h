#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Bounds.h"
#include "engine/render/Material.h"

namespace engine {

// Draws the object's mesh with a material.
class MeshRenderer : public Behaviour {
  // First, so that it fits in the tail of Behaviour: a level holds thousands of renderers.
  bool hasColor_ = false;

 public:
  Material* sharedMaterial() const { return sharedMaterial_.get(); }
  void SetSharedMaterial(Material* material) { sharedMaterial_ = material; }
  // This renderer's own copy of its material, made on first use; changing it changes this
  // renderer only.
  Material* material();

  // A main colour of this renderer's own, drawn over its material's without copying the
  // material: a level's keys each flash and fade back, and there are thousands of them.
  void SetColor(Color color) {
    color_ = color;
    hasColor_ = true;
  }
  void ClearColor() { hasColor_ = false; }
  bool hasOwnColor() const { return hasColor_; }
  // The colour it draws with: its own, else its material's main colour.
  Color color() const;

  // The world-space axis-aligned box around what it draws: the bounds of its object's
  // MeshFilter mesh, placed by the object's transform. With no MeshFilter, an empty box at the
  // object's position.
  Bounds bounds() const;

  void VisitFields(FieldVisitor& v) override { v.Field("sharedMaterial", sharedMaterial_); }

 private:
  Ref<Material> sharedMaterial_;
  std::unique_ptr<Material> instance_;
  Color color_;
};

}  // namespace engine
