#pragma once

#include "engine/core/ActiveList.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Bounds.h"
#include "engine/render/Material.h"

namespace engine {

// Draws the object's mesh with a material. The enabled renderers of active objects are on the
// world's Active<MeshRenderer>() list, which the renderer draws from.
class MeshRenderer : public Behaviour {
  // First, so that they fit in the tail of Behaviour: a level holds thousands of renderers.
  bool hasColor_ = false;
  // sharedMaterial_ is this renderer's own copy (made by material()), deleted with it.
  bool ownsMaterial_ = false;

 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer&) = delete;
  MeshRenderer& operator=(const MeshRenderer&) = delete;
  ~MeshRenderer() override;

  Material* sharedMaterial() const { return sharedMaterial_.get(); }
  void SetSharedMaterial(Material* material);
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

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  ActiveListSlot& activeListSlot() { return activeListSlot_; }

 private:
  // Lets go of the own copy, if there is one.
  void ReleaseOwnMaterial();

  // The own copy is held through sharedMaterial_ and the flag above, not by a pointer of its
  // own: the room a pointer took is what the list slot uses, so a renderer stays 80 bytes.
  Ref<Material> sharedMaterial_;
  ActiveListSlot activeListSlot_;
  Color color_;
};

}  // namespace engine
