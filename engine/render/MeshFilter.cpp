#include "engine/render/MeshFilter.h"

#include <algorithm>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/render/MeshAsset.h"

namespace engine {

namespace {
// The first of the meshes built on this thread (each game runs on its own) that some filter
// uses: a shape lives as long as a filter draws it. Few shapes exist at a time, so a list
// searched in turn will do. A plain pointer, so that it outlives the thread's other objects.
thread_local const void* firstShared = nullptr;
}  // namespace

const MeshFilter::Built* MeshFilter::Share(const Shape& shape) {
  for (auto* entry = static_cast<const Built*>(firstShared); entry; entry = entry->next) {
    if (entry->shape == shape) {
      ++entry->users;
      return entry;
    }
  }
  auto* made = new Built{
      shape, Mesh::CreatePrimitive(shape.primitive, shape.size, shape.segments, shape.bevel), 1};
  made->next = static_cast<const Built*>(firstShared);
  if (made->next) made->next->prev = made;
  firstShared = made;
  return made;
}

void MeshFilter::Unshare(const Built* built) {
  if (!built || --built->users > 0) return;
  if (built->prev) {
    built->prev->next = built->next;
  } else {
    firstShared = built->next;
  }
  if (built->next) built->next->prev = built->prev;
  delete built;
}

MeshFilter::~MeshFilter() { Unshare(built_); }

const Mesh& MeshFilter::mesh() const {
  if (const MeshAsset* asset = sharedMesh.get()) return asset->mesh;
  const Shape wanted{primitive, size, segments, bevel};
  if (dirty_ || !built_ || !(built_->shape == wanted)) {
    const Built* previous = built_;
    built_ = Share(wanted);
    Unshare(previous);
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
