#include "engine/render/MeshFilter.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/FieldVisitor.h"

namespace engine {

namespace {

// The meshes built on this thread (each game runs on its own), held weakly: a shape lives as
// long as a filter draws it. Few shapes exist at a time, so a list searched in turn will do.
template <class Key>
std::shared_ptr<const Mesh> SharedMesh(const Key& shape) {
  static thread_local std::vector<std::pair<Key, std::weak_ptr<const Mesh>>> built;
  for (const auto& [key, mesh] : built) {
    if (key == shape) {
      if (auto alive = mesh.lock()) return alive;
    }
  }
  std::erase_if(built, [](const auto& entry) { return entry.second.expired(); });
  auto made = std::make_shared<const Mesh>(
      Mesh::CreatePrimitive(shape.primitive, shape.size, shape.segments, shape.bevel));
  built.emplace_back(shape, made);
  return made;
}

}  // namespace

const Mesh& MeshFilter::mesh() const {
  const BuiltFrom wanted{primitive, size, segments, bevel};
  if (dirty_ || !mesh_ || !(wanted == builtFrom_)) {
    mesh_ = SharedMesh(wanted);
    builtFrom_ = wanted;
    dirty_ = false;
  }
  return *mesh_;
}

void MeshFilter::VisitFields(FieldVisitor& v) {
  v.Field("primitive", primitive);
  v.Field("size", size);
  v.Field("segments", segments);
  v.Field("bevel", bevel);
}

}  // namespace engine
