#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class PrimitiveType : int { Cube, Sphere, Cylinder, Capsule, Plane, Quad, Cone, RoundedBox, Star };
constexpr auto EnumNames(PrimitiveType) {
  return std::array<std::string_view, 9>{"Cube", "Sphere", "Cylinder",   "Capsule", "Plane",
                                         "Quad", "Cone",   "RoundedBox", "Star"};
}

// Triangle geometry for the renderer: one normal and one uv per vertex, three indices per
// triangle.
//
// Winding: front faces are clockwise as seen from the side their normal points to, the
// left-handed convention Plane::FromPoints also uses, so Cross(b - a, c - a) points out of the
// surface. Our projection keeps x right and y up in NDC, so a front face stays clockwise on
// screen: the renderer culls with glFrontFace(GL_CW).
struct Mesh {
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<std::uint32_t> indices;
  Bounds bounds;
  // The order meshes were made in on this thread: the renderer orders its batches by it, so
  // that the order of its draws does not hang on where the meshes lie in memory.
  std::uint64_t serial = NextSerial();

  // Centred on the origin; `size` is the full extent along each axis.
  //   Cube, RoundedBox  size.x × size.y × size.z; RoundedBox rounds every edge and corner with
  //                     radius `bevel` (at most half the smallest side; 0 gives a cube).
  //   Sphere            an ellipsoid filling the box.
  //   Cylinder, Cone    axis along Y, size.y tall, an ellipse of size.x by size.z across; the
  //                     cone's tip is at +Y.
  //   Capsule           axis along Y, size.y tall including the round ends.
  //   Plane             size.x × size.z in the XZ plane, facing +Y.
  //   Quad              size.x × size.y in the XY plane, facing -Z (towards a camera looking
  //                     along +Z).
  // `segments` is the number of steps around the Y axis for the round shapes (at least 3), and
  // for RoundedBox the steps around a full turn of an edge (a quarter gets segments / 4,
  // rounded up to an even number, at least 2). Cube, Plane, Quad and Star ignore it. Bounds are those of
  // the vertices, which reach the full size when segments is a multiple of 4.
  static Mesh CreatePrimitive(PrimitiveType type, Vector3 size, int segments, float bevel = 0.05f);

  std::size_t triangleCount() const { return indices.size() / 3; }
  static std::uint64_t NextSerial();
  void RecalculateBounds();
};

}  // namespace engine
