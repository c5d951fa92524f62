#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshAsset;

// The shape an object's MeshRenderer draws: a mesh asset when `sharedMesh` is set, else a
// procedural primitive, built on first use and again whenever one of its fields has changed.
// Filters of the same shape share one mesh (a level's keys are thousands of the same few
// boxes); a primitive mesh is never changed once built.
class MeshFilter : public Component {
  // First, so that it fits in the tail of Component: a level holds thousands of filters.
  mutable bool dirty_ = true;

 public:
  PrimitiveType primitive = PrimitiveType::Cube;
  Vector3 size{1, 1, 1};
  int segments = 16;
  float bevel = 0.05f;  // RoundedBox only
  Ref<MeshAsset> sharedMesh;

  MeshFilter() = default;
  ~MeshFilter() override;

  const Mesh& mesh() const;
  // Makes the next mesh() look its shape up again (field changes are noticed anyway).
  void SetDirty() { dirty_ = true; }

  void VisitFields(FieldVisitor& v) override;
  void OnAfterDeserialize() override { dirty_ = true; }

 private:
  struct Shape {
    PrimitiveType primitive;
    Vector3 size;
    int segments;
    float bevel;
    friend bool operator==(const Shape&, const Shape&) = default;
  };
  // A mesh with the shape it was built from, shared by the filters of that shape, which count
  // themselves (a plain pointer in each of a level's thousands of filters, not a shared one).
  struct Built {
    Shape shape;
    Mesh mesh;
    mutable std::size_t users = 0;
    // In this thread's list of the meshes in use.
    mutable const Built* prev = nullptr;
    mutable const Built* next = nullptr;
  };
  // The mesh of that shape, with one more user.
  static const Built* Share(const Shape& shape);
  // One user fewer; the last one lets go of the mesh.
  static void Unshare(const Built* built);

  mutable const Built* built_ = nullptr;
};

}  // namespace engine
