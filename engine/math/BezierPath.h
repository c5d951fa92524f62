#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

// What a distance outside [0, Length] means.
enum class EndOfPathInstruction {
  Loop,     // wrap around to the start
  Reverse,  // bounce back and forth
  Stop,     // clamp to the nearest end
};

// A chain of cubic bezier segments in world space, sampled into an evenly spaced polyline so
// that anything moving along it can be driven by distance travelled rather than by curve
// parameter (which does not advance at a constant speed).
//
// points is laid out anchor, control, control, anchor, control, control, anchor ...; a closed
// path carries two more controls after the last anchor for the segment back to the first (if
// they are missing, that segment is a straight line). Edit points or isClosed freely, then call
// Rebuild(): the distance queries read only the polyline built by the last Rebuild.
//
// Orientation along the path: the tangent is the direction of travel and the normal is the
// sideways direction Normalized(Cross(Vector3::up(), tangent)), which is the walker's right-hand
// side (+X when heading along +Z). When the tangent is vertical the normal carries over from the
// previous sample. GetRotationAtDistance is LookRotation(tangent, normal), so its up axis points
// sideways; roll it by +90 degrees about its own forward to stand a walker upright.
//
// Degenerate paths (fewer than two anchors, or zero length) are valid: Length is 0, every point
// is the first anchor (or the origin), the direction is forward, the normal up and the rotation
// identity.
class BezierPath {
 public:
  std::vector<Vector3> points;
  bool isClosed = false;

  // Smooth path through the anchors with automatic control points. autoControlSpacing is the
  // tangent scale of a cardinal spline: the default 0.5 behaves like Catmull-Rom on evenly spaced
  // anchors (each control about a third of the way to its neighbour); larger values round corners
  // more widely, 0 gives straight lines. Tangents follow the bisector of the directions to the two
  // neighbours and each control is scaled by the distance to the neighbour on its own side, so
  // unevenly spaced anchors do not overshoot. An open path's end controls aim at the neighbouring
  // anchor's near control. The result is already Rebuild()-ed at vertexSpacing.
  static BezierPath FromAnchors(std::span<const Vector3> anchors, bool closed = false,
                                float autoControlSpacing = 0.5f, float vertexSpacing = 0.1f);

  int NumAnchors() const;
  int NumSegments() const;
  // The four bezier points of one segment (0 <= segment < NumSegments()), anchor to anchor.
  std::array<Vector3, 4> GetSegmentPoints(int segment) const;
  static Vector3 EvaluateCubic(const std::array<Vector3, 4>& segment, float t);

  // Resamples the curve into vertices about `spacing` world units apart (exactly evenly spaced
  // by arc length, the last vertex on the end). Arc length comes from adaptive subdivision, so
  // Length() is accurate even where the curve bends sharply. Very small spacings are coarsened
  // to keep the polyline at or below about 100000 vertices.
  void Rebuild(float spacing = 0.1f);

  float Length() const { return length_; }

  Vector3 GetPointAtDistance(float distance,
                             EndOfPathInstruction end = EndOfPathInstruction::Stop) const;
  // Unit tangent, pointing in the direction of increasing distance (also when Reverse is
  // carrying a walker backwards: flip it yourself if you need the direction of motion).
  Vector3 GetDirectionAtDistance(float distance,
                                 EndOfPathInstruction end = EndOfPathInstruction::Stop) const;
  Vector3 GetNormalAtDistance(float distance,
                              EndOfPathInstruction end = EndOfPathInstruction::Stop) const;
  Quaternion GetRotationAtDistance(float distance,
                                   EndOfPathInstruction end = EndOfPathInstruction::Stop) const;

  // Distance along the path of the polyline point nearest to worldPoint.
  float GetClosestDistanceAlongPath(Vector3 worldPoint) const;
  Vector3 GetClosestPointOnPath(Vector3 worldPoint) const;

  // The polyline from the last Rebuild, for drawing or building meshes. Empty when degenerate.
  std::span<const Vector3> Vertices() const { return vertices_; }
  std::span<const Vector3> Tangents() const { return tangents_; }
  std::span<const float> CumulativeDistances() const { return distances_; }
  // The sideways normal and the rotation (see above) at a vertex of the polyline.
  Vector3 Normal(size_t vertex) const;
  Quaternion Rotation(size_t vertex) const;

 private:
  struct Location {
    size_t index;    // polyline edge from vertex index to index + 1
    float fraction;  // how far along that edge
  };

  bool IsDegenerate() const { return vertices_.size() < 2; }
  Location Locate(float distance, EndOfPathInstruction end) const;
  Vector3 FirstPoint() const { return points.empty() ? Vector3::zero() : points.front(); }

  // A long level's path keeps tens of thousands of vertices: the normal of a vertex is worked
  // out from its tangent when asked (in the arithmetic Rebuild used), and only the normals of
  // vertical tangents, which carry over from elsewhere, are kept. A rotation is worked out the
  // same way (LookRotation of the tangent and that normal): the walkers ask for a few a frame,
  // and keeping one per vertex would cost a long level more than its vertices do.
  struct OddNormal {
    size_t vertex;
    Vector3 normal;
  };
  std::vector<Vector3> vertices_;
  std::vector<Vector3> tangents_;
  std::vector<float> distances_;
  std::vector<OddNormal> oddNormals_;
  float length_ = 0.0f;
  // The rotations last worked out, by vertex (its index modulo the size): the walkers and the
  // bot ask for the two ends of the same few edges frame after frame.
  struct CachedRotation {
    size_t vertex = SIZE_MAX;
    Quaternion rotation;
  };
  mutable std::array<CachedRotation, 8> rotationCache_{};
};

}  // namespace engine
