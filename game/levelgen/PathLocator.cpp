#include "game/levelgen/PathLocator.h"

#include <algorithm>
#include <limits>

#include "engine/math/Mathf.h"

namespace game {

namespace {

// An edge is filed under every cell its bounding box covers, up to this many a side.
constexpr std::int64_t MOST_CELLS_A_SIDE = 8;

}  // namespace

PathLocator::PathLocator(const engine::BezierPath& path) : path_(path) {
  std::span<const engine::Vector3> vertices = path.Vertices();
  if (vertices.size() < 2) return;
  // Cells a few edges long: a point near the path finds its answer in the nine around it.
  const float edgeLength = path.Length() / static_cast<float>(vertices.size() - 1);
  cellSize_ = std::max(1.0f, 4 * edgeLength);
  lowX_ = lowZ_ = std::numeric_limits<std::int64_t>::max();
  highX_ = highZ_ = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
    const engine::Vector3 a = vertices[i], b = vertices[i + 1];
    const std::int64_t x0 = CellBuckets::CellOf(std::min(a.x, b.x), cellSize_);
    const std::int64_t x1 = CellBuckets::CellOf(std::max(a.x, b.x), cellSize_);
    const std::int64_t z0 = CellBuckets::CellOf(std::min(a.z, b.z), cellSize_);
    const std::int64_t z1 = CellBuckets::CellOf(std::max(a.z, b.z), cellSize_);
    const auto edge = static_cast<std::uint32_t>(i);
    if (x1 - x0 >= MOST_CELLS_A_SIDE || z1 - z0 >= MOST_CELLS_A_SIDE) {
      sprawling_.push_back(edge);
      continue;
    }
    lowX_ = std::min(lowX_, x0);
    lowZ_ = std::min(lowZ_, z0);
    highX_ = std::max(highX_, x1);
    highZ_ = std::max(highZ_, z1);
    for (std::int64_t x = x0; x <= x1; ++x) {
      for (std::int64_t z = z0; z <= z1; ++z) {
        edges_.Add(x, 0, z, edge);
        ++filedCells_;
      }
    }
  }
  edges_.Seal();
}

float PathLocator::EdgeDistanceSqr(std::uint32_t edge, engine::Vector3 point, float& along) const {
  // The path's own arithmetic, step for step, so that both give the same answer.
  const engine::Vector3 a = path_.Vertices()[edge];
  const engine::Vector3 segment = path_.Vertices()[edge + 1] - a;
  const float segmentSqr = engine::SqrMagnitude(segment);
  const float u = segmentSqr > 0.0f
                      ? engine::Mathf::Clamp01(engine::Dot(point - a, segment) / segmentSqr)
                      : 0.0f;
  std::span<const float> distances = path_.CumulativeDistances();
  along = engine::Mathf::LerpUnclamped(distances[edge], distances[edge + 1], u);
  return engine::SqrMagnitude(point - (a + segment * u));
}

float PathLocator::ClosestDistanceAlongPath(engine::Vector3 point) const {
  if (path_.Vertices().size() < 2) return path_.GetClosestDistanceAlongPath(point);
  float bestSqr = engine::Mathf::Infinity;
  float bestAlong = 0.0f;
  std::uint32_t bestEdge = std::numeric_limits<std::uint32_t>::max();
  // The path keeps the first of equally near edges.
  auto consider = [&](std::uint32_t edge) {
    float along = 0;
    const float sqr = EdgeDistanceSqr(edge, point, along);
    if (sqr < bestSqr || (sqr == bestSqr && edge < bestEdge)) {
      bestSqr = sqr;
      bestAlong = along;
      bestEdge = edge;
    }
    return true;
  };
  for (std::uint32_t edge : sprawling_) (void)consider(edge);
  if (filedCells_ == 0) return bestAlong;

  const std::int64_t cx = CellBuckets::CellOf(point.x, cellSize_);
  const std::int64_t cz = CellBuckets::CellOf(point.z, cellSize_);
  // Rings nearer than the filed cells hold nothing; the last ring reaches the farthest of them.
  const std::int64_t firstRing =
      std::max({std::int64_t{0}, lowX_ - cx, cx - highX_, lowZ_ - cz, cz - highZ_});
  const std::int64_t lastRing = std::max({cx - lowX_, highX_ - cx, cz - lowZ_, highZ_ - cz});
  std::size_t looked = 0;
  auto look = [&](std::int64_t x, std::int64_t z) {
    ++looked;
    edges_.ForEachIn(x, 0, z, consider);
  };
  for (std::int64_t ring = firstRing; ring <= lastRing; ++ring) {
    // Every edge not seen yet lies wholly outside the square of rings looked at, so at least
    // ring - 1 cells from the point. (A hair less, so that rounding in the distances never
    // ends the search before an equally near edge is seen.)
    const float cleared = static_cast<float>(ring - 1) * cellSize_ * 0.999f;
    if (ring > 0 && bestSqr < cleared * cleared) break;
    // A point far off the path would ring its way across many empty cells: past as many
    // lookups as there are filed edges, asking every edge once is cheaper.
    if (looked > filedCells_) return path_.GetClosestDistanceAlongPath(point);
    if (ring == 0) {
      look(cx, cz);
      continue;
    }
    if (cz - ring >= lowZ_ || cz + ring <= highZ_) {
      for (std::int64_t x = std::max(cx - ring, lowX_); x <= std::min(cx + ring, highX_); ++x) {
        if (cz - ring >= lowZ_) look(x, cz - ring);
        if (cz + ring <= highZ_) look(x, cz + ring);
      }
    }
    if (cx - ring < lowX_ && cx + ring > highX_) continue;
    const std::int64_t zFrom = std::max(cz - ring + 1, lowZ_);
    const std::int64_t zTo = std::min(cz + ring - 1, highZ_);
    for (std::int64_t z = zFrom; z <= zTo; ++z) {
      if (cx - ring >= lowX_) look(cx - ring, z);
      if (cx + ring <= highX_) look(cx + ring, z);
    }
  }
  return bestAlong;
}

}  // namespace game
