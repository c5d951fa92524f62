#include "engine/math/BezierPath.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "engine/math/Mathf.h"

namespace engine {

namespace {

// Sampling runs in double: cumulative lengths over thousands of pieces drift visibly in float.
using Vec = glm::dvec3;

Vec ToVec(Vector3 v) {
  return {v.x, v.y, v.z};
}
Vector3 ToVector3(const Vec& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

struct Cubic {
  Vec p0, p1, p2, p3;

  Vec Evaluate(double t) const {
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
  }
  double PolygonLength() const {
    return glm::length(p1 - p0) + glm::length(p2 - p1) + glm::length(p3 - p2);
  }
  // de Casteljau split at the midpoint.
  std::pair<Cubic, Cubic> Split() const {
    const Vec a = (p0 + p1) * 0.5, b = (p1 + p2) * 0.5, c = (p2 + p3) * 0.5;
    const Vec ab = (a + b) * 0.5, bc = (b + c) * 0.5;
    const Vec mid = (ab + bc) * 0.5;
    return {Cubic{p0, a, ab, mid}, Cubic{mid, bc, c, p3}};
  }
};

// The derivative of a cubic, with the control differences taken once: the arc-length table and
// the resampling evaluate it tens of times per vertex.
struct Hodograph {
  Vec d0, d1, d2;

  explicit Hodograph(const Cubic& c) : d0(c.p1 - c.p0), d1(c.p2 - c.p1), d2(c.p3 - c.p2) {}

  Vec Derivative(double t) const {
    const double u = 1.0 - t;
    return 3.0 * u * u * d0 + 6.0 * u * t * d1 + 3.0 * t * t * d2;
  }
};

Cubic ToCubic(const std::array<Vector3, 4>& s) {
  return {ToVec(s[0]), ToVec(s[1]), ToVec(s[2]), ToVec(s[3])};
}

// End of one piece of the arc-length table: curve parameter within `segment` and the arc length
// from the start of the path.
struct Knot {
  int segment;
  double t;
  double distance;
};

struct SubdivisionLimits {
  double flatness;     // allowed excess of control polygon over chord, relative to the polygon
  double pieceLength;  // longest piece, so that every vertex lookup starts from a close guess
};

constexpr int MIN_DEPTH = 2;
constexpr int MAX_DEPTH = 24;
// Upper bound on polyline vertices; keeps a tiny spacing on a huge path from eating memory.
constexpr double MAX_VERTICES = 100000.0;
// Below this length a sideways normal is numerical noise (tangent within ~0.006 deg of vertical).
constexpr float MIN_NORMAL_LENGTH = 1e-4f;

// Arc length of c between t0 and t1 by 5-point Gauss-Legendre quadrature of the speed. On the
// nearly flat pieces the subdivision produces this is exact to well below float precision.
double ArcLength(const Hodograph& c, double t0, double t1) {
  static constexpr double NODES[5] = {0.0, -0.5384693101056831, 0.5384693101056831,
                                      -0.9061798459386640, 0.9061798459386640};
  static constexpr double WEIGHTS[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                        0.2369268850561891, 0.2369268850561891};
  const double half = 0.5 * (t1 - t0);
  const double mid = 0.5 * (t0 + t1);
  double sum = 0.0;
  for (int i = 0; i < 5; ++i) {
    sum += WEIGHTS[i] * glm::length(c.Derivative(mid + half * NODES[i]));
  }
  return sum * half;
}

// Splits until every piece is nearly straight and short, recording where each piece ends.
// `whole` is the full segment, so lengths are always measured on the original parameter.
void Subdivide(const Hodograph& whole, const Cubic& piece, int segment, double t0, double t1,
               int depth, const SubdivisionLimits& limits, std::vector<Knot>& out) {
  const double chord = glm::length(piece.p3 - piece.p0);
  const double polygon = piece.PolygonLength();
  const bool done =
      depth >= MAX_DEPTH || (depth >= MIN_DEPTH && polygon - chord <= limits.flatness * polygon &&
                             polygon <= limits.pieceLength);
  if (done) {
    out.push_back({segment, t1, out.back().distance + ArcLength(whole, t0, t1)});
    return;
  }
  const auto [left, right] = piece.Split();
  const double tm = 0.5 * (t0 + t1);
  Subdivide(whole, left, segment, t0, tm, depth + 1, limits, out);
  Subdivide(whole, right, segment, tm, t1, depth + 1, limits, out);
}

// The parameter in [ta, tb] at which the arc from ta reaches `arc`: Newton's method from the
// linear guess, which is already close because the piece is short and nearly straight.
double ParameterAtArc(const Hodograph& c, double ta, double tb, double pieceArc, double arc) {
  double t = pieceArc > 0.0 ? ta + (tb - ta) * std::clamp(arc / pieceArc, 0.0, 1.0) : ta;
  for (int iteration = 0; iteration < 4; ++iteration) {
    const double speed = glm::length(c.Derivative(t));
    if (!(speed > 0.0)) {
      break;
    }
    const double error = ArcLength(c, ta, t) - arc;
    t = std::clamp(t - error / speed, ta, tb);
    // Far below float resolution of the stored positions; usually reached after one step.
    if (std::fabs(error) < 1e-9 * pieceArc) {
      break;
    }
  }
  return t;
}

// The component of v perpendicular to the unit vector n, normalised; nullopt when too short.
std::optional<Vector3> PerpendicularTo(Vector3 v, Vector3 n) {
  const Vector3 p = v - n * Dot(v, n);
  const float len = Magnitude(p);
  if (!(len > MIN_NORMAL_LENGTH)) {
    return std::nullopt;
  }
  return p / len;
}

std::optional<Vector3> SidewaysNormal(Vector3 tangent) {
  const Vector3 side = Cross(Vector3::up(), tangent);
  const float len = Magnitude(side);
  if (!(len > MIN_NORMAL_LENGTH)) {
    return std::nullopt;
  }
  return side / len;
}

}  // namespace

BezierPath BezierPath::FromAnchors(std::span<const Vector3> anchors, bool closed,
                                   float autoControlSpacing, float vertexSpacing) {
  BezierPath path;
  path.isClosed = closed && anchors.size() >= 2;
  const size_t n = anchors.size();
  if (n == 0) {
    return path;
  }
  if (n == 1) {
    path.points.push_back(anchors[0]);
    path.Rebuild(vertexSpacing);
    return path;
  }

  // Cardinal-spline handles: a tangent of autoControlSpacing * (next - prev) puts each control a
  // third of that away, which for evenly spaced anchors is (2/3) * spacing * neighbour distance.
  // Measuring each side against its own neighbour keeps uneven anchors from overshooting.
  const float handle = autoControlSpacing * (2.0f / 3.0f);

  // before[i] / after[i]: the controls entering and leaving anchor i.
  std::vector<Vector3> before(n), after(n);
  for (size_t i = 0; i < n; ++i) {
    const bool hasPrev = path.isClosed || i > 0;
    const bool hasNext = path.isClosed || i + 1 < n;
    if (!hasPrev || !hasNext) {
      continue;
    }
    const Vector3 anchor = anchors[i];
    const Vector3 toPrev = anchors[(i + n - 1) % n] - anchor;
    const Vector3 toNext = anchors[(i + 1) % n] - anchor;
    // Bisector of the two directions: the Catmull-Rom tangent direction, but independent of how
    // unevenly the anchors are spaced.
    const Vector3 dir = Normalized(Normalized(toNext) - Normalized(toPrev));
    before[i] = anchor - dir * (Magnitude(toPrev) * handle);
    after[i] = anchor + dir * (Magnitude(toNext) * handle);
  }
  if (!path.isClosed) {
    // Open ends have one neighbour: aim at its near control (or at it, for a single segment).
    const Vector3 first = anchors[0];
    const Vector3 firstTarget = n > 2 ? before[1] : anchors[1];
    after[0] = first + Normalized(firstTarget - first) * (Distance(first, anchors[1]) * handle);
    const Vector3 last = anchors[n - 1];
    const Vector3 lastTarget = n > 2 ? after[n - 2] : anchors[n - 2];
    before[n - 1] =
        last + Normalized(lastTarget - last) * (Distance(last, anchors[n - 2]) * handle);
  }

  for (size_t i = 0; i < n; ++i) {
    path.points.push_back(anchors[i]);
    if (i + 1 < n || path.isClosed) {
      path.points.push_back(after[i]);
      path.points.push_back(before[(i + 1) % n]);
    }
  }
  path.Rebuild(vertexSpacing);
  return path;
}

int BezierPath::NumAnchors() const {
  if (points.empty()) {
    return 0;
  }
  return static_cast<int>((points.size() - 1) / 3) + 1;
}

int BezierPath::NumSegments() const {
  const int anchors = NumAnchors();
  if (anchors < 2) {
    return 0;
  }
  return isClosed ? anchors : anchors - 1;
}

std::array<Vector3, 4> BezierPath::GetSegmentPoints(int segment) const {
  assert(segment >= 0 && segment < NumSegments());
  const size_t start = static_cast<size_t>(segment) * 3;
  const bool closing = isClosed && segment == NumAnchors() - 1;
  if (!closing) {
    return {points[start], points[start + 1], points[start + 2], points[start + 3]};
  }
  const Vector3 from = points[start];
  const Vector3 to = points[0];
  if (start + 2 < points.size()) {
    return {from, points[start + 1], points[start + 2], to};
  }
  // Closed without closing controls: a straight segment.
  return {from, LerpUnclamped(from, to, 1.0f / 3.0f), LerpUnclamped(from, to, 2.0f / 3.0f), to};
}

Vector3 BezierPath::EvaluateCubic(const std::array<Vector3, 4>& segment, float t) {
  return ToVector3(ToCubic(segment).Evaluate(t));
}

void BezierPath::Rebuild(float spacing) {
  // Let go of the last build's storage, which may be for a finer spacing: a long level's path
  // keeps tens of thousands of vertices, and the lists below are sized exactly.
  vertices_ = {};
  tangents_ = {};
  oddNormals_ = {};
  distances_ = {};
  rotationCache_ = {};
  length_ = 0.0f;

  const int segmentCount = NumSegments();
  if (segmentCount == 0) {
    return;
  }
  std::vector<Cubic> cubics;
  std::vector<Hodograph> derivatives;
  cubics.reserve(static_cast<size_t>(segmentCount));
  derivatives.reserve(static_cast<size_t>(segmentCount));
  double polygonLength = 0.0;
  for (int s = 0; s < segmentCount; ++s) {
    cubics.push_back(ToCubic(GetSegmentPoints(s)));
    derivatives.emplace_back(cubics.back());
    polygonLength += cubics.back().PolygonLength();
  }
  if (!(polygonLength > 1e-9) || !std::isfinite(polygonLength)) {
    return;
  }

  // The control polygon bounds the arc length from above, so this caps the vertex count.
  double step = std::isfinite(spacing) && spacing > 0.0f ? spacing : 0.1;
  step = std::max(step, polygonLength / MAX_VERTICES);

  std::vector<Knot> knots{{0, 0.0, 0.0}};
  const SubdivisionLimits limits{1e-4, step * 8.0};
  for (int s = 0; s < segmentCount; ++s) {
    Subdivide(derivatives[s], cubics[s], s, 0.0, 1.0, 0, limits, knots);
  }
  const double total = knots.back().distance;
  if (!(total > 1e-9)) {
    return;
  }

  const size_t intervals = static_cast<size_t>(std::max(1.0, std::ceil(total / step - 1e-9)));
  std::vector<bool> needsTangent(intervals + 1, false);
  vertices_.reserve(intervals + 1);
  tangents_.reserve(intervals + 1);
  distances_.reserve(intervals + 1);
  size_t k = 1;
  for (size_t i = 0; i <= intervals; ++i) {
    const double target = total * static_cast<double>(i) / static_cast<double>(intervals);
    while (k + 1 < knots.size() && knots[k].distance < target) {
      ++k;
    }
    const Knot& a = knots[k - 1];
    const Knot& b = knots[k];
    // The knot before the first piece of a segment is the previous segment's end.
    const double ta = a.segment == b.segment ? a.t : 0.0;
    const Hodograph& h = derivatives[b.segment];
    const double t = ParameterAtArc(h, ta, b.t, b.distance - a.distance, target - a.distance);

    vertices_.push_back(ToVector3(cubics[b.segment].Evaluate(t)));
    distances_.push_back(static_cast<float>(target));
    const Vec d = h.Derivative(t);
    const double dLen = glm::length(d);
    // A control sitting on its anchor makes the derivative vanish there; use the polyline.
    needsTangent[i] = !(dLen > 1e-9 * polygonLength);
    tangents_.push_back(needsTangent[i] ? Vector3::zero() : ToVector3(d / dLen));
  }
  length_ = static_cast<float>(total);

  const size_t count = vertices_.size();
  for (size_t i = 0; i < count; ++i) {
    if (!needsTangent[i]) {
      continue;
    }
    const Vector3 next = vertices_[std::min(i + 1, count - 1)];
    const Vector3 prev = vertices_[i == 0 ? 0 : i - 1];
    Vector3 t = Normalized(next - prev);
    if (t == Vector3::zero()) {
      t = i > 0 ? tangents_[i - 1] : Vector3::forward();
    }
    tangents_[i] = t;
  }

  // Sideways normals; vertical tangents take the last good normal, or the first one ahead.
  std::vector<std::optional<Vector3>> sideways(count);
  std::optional<Vector3> firstGood;
  for (size_t i = 0; i < count; ++i) {
    sideways[i] = SidewaysNormal(tangents_[i]);
    if (!firstGood && sideways[i]) {
      firstGood = sideways[i];
    }
  }
  std::optional<Vector3> carried = firstGood;
  for (size_t i = 0; i < count; ++i) {
    Vector3 normal;
    if (sideways[i]) {
      normal = *sideways[i];
    } else if (auto fromCarried =
                   carried ? PerpendicularTo(*carried, tangents_[i]) : std::nullopt) {
      normal = *fromCarried;
    } else if (auto fromRight = PerpendicularTo(Vector3::right(), tangents_[i])) {
      normal = *fromRight;
    } else {
      normal = PerpendicularTo(Vector3::forward(), tangents_[i]).value_or(Vector3::up());
    }
    carried = normal;
    if (!sideways[i]) oddNormals_.push_back({i, normal});
  }
  oddNormals_.shrink_to_fit();
}

Vector3 BezierPath::Normal(size_t vertex) const {
  if (auto sideways = SidewaysNormal(tangents_[vertex])) {
    return *sideways;
  }
  const auto odd = std::lower_bound(
      oddNormals_.begin(), oddNormals_.end(), vertex,
      [](const OddNormal& entry, size_t index) { return entry.vertex < index; });
  return odd->normal;
}

Quaternion BezierPath::Rotation(size_t vertex) const {
  CachedRotation& cached = rotationCache_[vertex % rotationCache_.size()];
  if (cached.vertex != vertex) {
    cached.rotation = Quaternion::LookRotation(tangents_[vertex], Normal(vertex));
    cached.vertex = vertex;
  }
  return cached.rotation;
}

BezierPath::Location BezierPath::Locate(float distance, EndOfPathInstruction end) const {
  const float length = length_;
  if (std::isnan(distance)) {
    distance = 0.0f;
  }
  if (std::isinf(distance)) {
    distance = distance > 0.0f ? length : 0.0f;
  }
  switch (end) {
    case EndOfPathInstruction::Loop:
      distance = Mathf::Repeat(distance, length);
      break;
    case EndOfPathInstruction::Reverse:
      distance = Mathf::PingPong(distance, length);
      break;
    case EndOfPathInstruction::Stop:
      break;
  }
  distance = Mathf::Clamp(distance, 0.0f, length);

  const auto upper = std::upper_bound(distances_.begin(), distances_.end(), distance);
  size_t index =
      upper == distances_.begin() ? 0 : static_cast<size_t>(upper - distances_.begin()) - 1;
  index = std::min(index, distances_.size() - 2);
  const float span = distances_[index + 1] - distances_[index];
  const float fraction = span > 0.0f ? Mathf::Clamp01((distance - distances_[index]) / span) : 0.0f;
  return {index, fraction};
}

Vector3 BezierPath::GetPointAtDistance(float distance, EndOfPathInstruction end) const {
  if (IsDegenerate()) {
    return FirstPoint();
  }
  const Location at = Locate(distance, end);
  return LerpUnclamped(vertices_[at.index], vertices_[at.index + 1], at.fraction);
}

Vector3 BezierPath::GetDirectionAtDistance(float distance, EndOfPathInstruction end) const {
  if (IsDegenerate()) {
    return Vector3::forward();
  }
  const Location at = Locate(distance, end);
  const Vector3 a = tangents_[at.index];
  const Vector3 b = tangents_[at.index + 1];
  const Vector3 blended = Normalized(LerpUnclamped(a, b, at.fraction));
  // Opposite tangents (a cusp) cancel out: take the nearer vertex instead.
  if (blended == Vector3::zero()) {
    return at.fraction < 0.5f ? a : b;
  }
  return blended;
}

Vector3 BezierPath::GetNormalAtDistance(float distance, EndOfPathInstruction end) const {
  if (IsDegenerate()) {
    return Vector3::up();
  }
  const Location at = Locate(distance, end);
  const Vector3 a = Normal(at.index);
  const Vector3 b = Normal(at.index + 1);
  const Vector3 blended = Normalized(LerpUnclamped(a, b, at.fraction));
  if (blended == Vector3::zero()) {
    return at.fraction < 0.5f ? a : b;
  }
  return blended;
}

Quaternion BezierPath::GetRotationAtDistance(float distance, EndOfPathInstruction end) const {
  if (IsDegenerate()) {
    return Quaternion::identity();
  }
  const Location at = Locate(distance, end);
  return Slerp(Rotation(at.index), Rotation(at.index + 1), at.fraction);
}

float BezierPath::GetClosestDistanceAlongPath(Vector3 worldPoint) const {
  if (IsDegenerate()) {
    return 0.0f;
  }
  float bestSqr = Mathf::Infinity;
  float bestDistance = 0.0f;
  for (size_t i = 0; i + 1 < vertices_.size(); ++i) {
    const Vector3 a = vertices_[i];
    const Vector3 edge = vertices_[i + 1] - a;
    const float edgeSqr = SqrMagnitude(edge);
    const float u = edgeSqr > 0.0f ? Mathf::Clamp01(Dot(worldPoint - a, edge) / edgeSqr) : 0.0f;
    const float sqr = SqrMagnitude(worldPoint - (a + edge * u));
    if (sqr < bestSqr) {
      bestSqr = sqr;
      bestDistance = Mathf::LerpUnclamped(distances_[i], distances_[i + 1], u);
    }
  }
  return bestDistance;
}

Vector3 BezierPath::GetClosestPointOnPath(Vector3 worldPoint) const {
  return GetPointAtDistance(GetClosestDistanceAlongPath(worldPoint));
}

}  // namespace engine
