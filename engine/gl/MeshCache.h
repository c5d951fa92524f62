#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "engine/math/Bounds.h"

namespace engine {
struct Mesh;
}

namespace engine::gl {

// GPU copies of meshes, uploaded on first use and kept while they are drawn. Keyed by the
// mesh's address: MeshFilter shares one mesh between every filter of the same shape, so a
// level's thousands of keys upload a few meshes. A mesh that goes and another that later takes
// its address are told apart by their sizes and bounds; a copy not drawn for a while is freed.
class MeshCache {
 public:
  struct Entry {
    const Mesh* mesh = nullptr;
    std::size_t vertexCount = 0;
    std::size_t indexCount = 0;
    Bounds bounds;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::uint64_t lastUsed = 0;
  };

  // Frames a copy is kept without being drawn.
  static constexpr std::uint64_t KEEP_UNUSED_FRAMES = 600;

  MeshCache() = default;
  ~MeshCache();
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  // The mesh's GPU copy, uploaded now if it has none. Its vertex array has the vertex
  // attributes (0: position, 1: normal) set; the caller adds the instance attributes.
  const Entry& Get(const Mesh& mesh, std::uint64_t frame);
  // Frees the copies not drawn for KEEP_UNUSED_FRAMES frames.
  void Collect(std::uint64_t frame);
  std::size_t size() const { return entries_.size(); }
  // Uploads since the cache was made (tests check that meshes go up once).
  std::size_t uploads() const { return uploads_; }

 private:
  static bool Matches(const Entry& entry, const Mesh& mesh);
  void Upload(Entry& entry, const Mesh& mesh);
  static void Free(Entry& entry);

  std::vector<Entry> entries_;
  std::size_t uploads_ = 0;
};

}  // namespace engine::gl
