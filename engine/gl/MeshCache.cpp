/*
 * Turns meshes into vertex arrays and buffers, found again by a linear search over entries_. Get
 * is the way in: it uploads a mesh it has not met, refills the entry when sizes or bounds differ,
 * and stamps it with the caller's frame number. Collect later compares the stamps with a newer
 * frame number and frees the stale copies. Uploading and freeing both call GL, so the context must
 * be current, in the destructor too.
 */
#include "engine/gl/MeshCache.h"

#include <vector>

#include "engine/render/Mesh.h"

namespace engine::gl {

MeshCache::~MeshCache() {
  for (Entry& entry : entries_) Free(entry);
}

bool MeshCache::Matches(const Entry& entry, const Mesh& mesh) {
  return entry.mesh == &mesh && entry.vertexCount == mesh.vertices.size() &&
         entry.indexCount == mesh.indices.size() && entry.bounds.center == mesh.bounds.center &&
         entry.bounds.extents == mesh.bounds.extents;
}

// The reference points into entries_, so it holds only until a later Get adds an entry or Collect
// moves one.
const MeshCache::Entry& MeshCache::Get(const Mesh& mesh, std::uint64_t frame) {
  for (Entry& entry : entries_) {
    if (entry.mesh != &mesh) continue;
    if (!Matches(entry, mesh)) Upload(entry, mesh);
    entry.lastUsed = frame;
    return entry;
  }
  Entry& entry = entries_.emplace_back();
  Upload(entry, mesh);
  entry.lastUsed = frame;
  return entry;
}

void MeshCache::Upload(Entry& entry, const Mesh& mesh) {
  Free(entry);
  ++uploads_;
  entry.mesh = &mesh;
  entry.vertexCount = mesh.vertices.size();
  entry.indexCount = mesh.indices.size();
  entry.bounds = mesh.bounds;

  // Position and normal side by side; a mesh without normals gets "up" for each vertex.
  std::vector<float> interleaved;
  interleaved.reserve(mesh.vertices.size() * 6);
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vector3 p = mesh.vertices[i];
    const Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3{0, 1, 0};
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  glGenVertexArrays(1, &entry.vertexArray);
  glGenBuffers(1, &entry.vertexBuffer);
  glGenBuffers(1, &entry.indexBuffer);
  glBindVertexArray(entry.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, entry.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
               interleaved.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  // The vertex array records this binding, so it has to be bound here and let go only afterwards.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

void MeshCache::Free(Entry& entry) {
  if (entry.vertexArray) glDeleteVertexArrays(1, &entry.vertexArray);
  if (entry.vertexBuffer) glDeleteBuffers(1, &entry.vertexBuffer);
  if (entry.indexBuffer) glDeleteBuffers(1, &entry.indexBuffer);
  entry.vertexArray = entry.vertexBuffer = entry.indexBuffer = 0;
}

void MeshCache::Collect(std::uint64_t frame) {
  for (std::size_t i = 0; i < entries_.size();) {
    // Unsigned, so frame must not lie behind the stamp. A copy last drawn at 100 stays at 700 and
    // goes at 701.
    if (frame - entries_[i].lastUsed > KEEP_UNUSED_FRAMES) {
      Free(entries_[i]);
      // The last entry fills the gap, and i stays put so that it is tested next.
      entries_[i] = entries_.back();
      entries_.pop_back();
    } else {
      ++i;
    }
  }
}

}  // namespace engine::gl
