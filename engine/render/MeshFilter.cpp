#include "engine/render/MeshFilter.h"

#include "engine/core/FieldVisitor.h"

namespace engine {

const Mesh& MeshFilter::mesh() const {
  const BuiltFrom wanted{primitive, size, segments, bevel};
  if (dirty_ || !(wanted == builtFrom_)) {
    mesh_ = Mesh::CreatePrimitive(primitive, size, segments, bevel);
    builtFrom_ = wanted;
    dirty_ = false;
  }
  return mesh_;
}

void MeshFilter::VisitFields(FieldVisitor& v) {
  v.Field("primitive", primitive);
  v.Field("size", size);
  v.Field("segments", segments);
  v.Field("bevel", bevel);
}

}  // namespace engine
