/*
 * Serialises a mesh's vertex streams and triangles, then repairs inconsistent data after loading.
 * VisitFields passes the indices through triangles_, and OnAfterDeserialize logs and drops
 * whatever does not fit the vertex count.
 */
#include "engine/render/MeshAsset.h"

#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/platform/Log.h"

namespace engine {

void MeshAsset::VisitFields(FieldVisitor& v) {
  // Filled before the visit so a writing visitor sees the current indices; mesh.indices is rebuilt
  // afterwards to take in what a reading one stored.
  triangles_.assign(mesh.indices.begin(), mesh.indices.end());
  v.Field("vertices", mesh.vertices);
  v.Field("normals", mesh.normals);
  v.Field("uv", mesh.uv);
  v.Field("triangles", triangles_);
  mesh.indices.clear();
  mesh.indices.reserve(triangles_.size());
  for (int index : triangles_) mesh.indices.push_back(static_cast<std::uint32_t>(index));
}

void MeshAsset::OnAfterDeserialize() {
  const std::size_t count = mesh.vertices.size();
  auto problem = [this](const std::string& what) { Log::Error("mesh " + name() + ": " + what); };
  // Normals may be absent altogether; only a partial or overlong list is dropped.
  if (!mesh.normals.empty() && mesh.normals.size() != count) {
    problem("expected one normal per vertex (" + std::to_string(count) + "), got " +
            std::to_string(mesh.normals.size()) + "; normals dropped");
    mesh.normals.clear();
  }
  if (!mesh.uv.empty() && mesh.uv.size() != count) {
    problem("expected one uv per vertex (" + std::to_string(count) + "), got " +
            std::to_string(mesh.uv.size()) + "; uvs dropped");
    mesh.uv.clear();
  }
  if (mesh.indices.size() % 3 != 0) {
    problem("expected three indices per triangle; the last " +
            std::to_string(mesh.indices.size() % 3) + " dropped");
    // With 7 indices, 7 % 3 = 1 is cut and two whole triangles remain.
    mesh.indices.resize(mesh.indices.size() - mesh.indices.size() % 3);
  }
  bool outOfRange = false;
  for (std::uint32_t index : mesh.indices) {  // a negative index in the file wraps far out
    if (index >= count) outOfRange = true;
  }
  if (outOfRange) {
    problem("a triangle names a vertex beyond the " + std::to_string(count) +
            " there are; the triangles are dropped");
    mesh.indices.clear();
  }
  triangles_.clear();
  // Bounds are not a visited field, so they are derived from the loaded vertices.
  RecalculateBounds();
}

}  // namespace engine
