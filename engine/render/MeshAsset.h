#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Mesh.h"

namespace engine {

// A mesh stored as a data file (`*.mesh.json`, type "Mesh"): vertices, optional normals and uvs
// (one per vertex), and "triangles", three vertex indices each. The bounds are not stored: they
// are those of the vertices, recomputed on load and by RecalculateBounds after an edit. Shared
// like every asset: a MeshFilter pointing at it draws it, and an edit shows on all of them.
class MeshAsset final : public NamedObject {
 public:
  Mesh mesh;

  const std::vector<Vector3>& vertices() const { return mesh.vertices; }
  // Replaces the vertices (same count keeps the triangles meaningful); call RecalculateBounds.
  void SetVertices(std::vector<Vector3> vertices) { mesh.vertices = std::move(vertices); }
  const Bounds& bounds() const { return mesh.bounds; }
  void RecalculateBounds() { mesh.RecalculateBounds(); }

  void VisitFields(FieldVisitor& v) override;
  // Drops what the file got wrong (a normal or uv list of the wrong length, a triangle naming a
  // vertex that does not exist) with an error naming the mesh, then computes the bounds.
  void OnAfterDeserialize() override;

 private:
  // The indices as the field visitor sees them; mirrors mesh.indices around each visit.
  std::vector<int> triangles_;
};

}  // namespace engine
