#include "engine/render/MeshFilter.h"

#include <algorithm>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/render/MeshAsset.h"

namespace engine {

// The meshes built on this thread (each game runs on its own), held weakly: a shape lives as
// long as a filter draws it. Few shapes exist at a time, so a list searched in turn will do.
std::shared_ptr<const MeshFilter::Built> MeshFilter::Share(const Shape& shape) {
  static thread_local std::vector<std::weak_ptr<const Built>> shared;
  for (const auto& entry : shared) {
    if (auto alive = entry.lock(); alive && alive->shape == shape) return alive;
  }
  std::erase_if(shared, [](const auto& entry) { return entry.expired(); });
  auto made = std::make_shared<const Built>(Built{
      shape, Mesh::CreatePrimitive(shape.primitive, shape.size, shape.segments, shape.bevel)});
  shared.push_back(made);
  return made;
}

const Mesh& MeshFilter::mesh() const {
  if (const MeshAsset* asset = sharedMesh.get()) return asset->mesh;
  const Shape wanted{primitive, size, segments, bevel};
  if (dirty_ || !built_ || !(built_->shape == wanted)) {
    built_ = Share(wanted);
    dirty_ = false;
  }
  return built_->mesh;
}

void MeshFilter::VisitFields(FieldVisitor& v) {
  v.Field("primitive", primitive);
  v.Field("size", size);
  v.Field("segments", segments);
  v.Field("bevel", bevel);
  v.Field("sharedMesh", sharedMesh);
}

}  // namespace engine
