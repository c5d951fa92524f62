#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/BezierPath.h"
#include "game/levelgen/CellBuckets.h"

namespace game {

// Finds how far along a path the point nearest to a given point lies, as the path's own
// GetClosestDistanceAlongPath does (same arithmetic, same answer on ties), without visiting
// every edge of the polyline: a level of a hundred thousand keys has as many edges, and asking
// once per key would cost their product. The edges are filed under the ground cells (x, z)
// they cross; a query looks at rings of cells around the point until no edge further out
// could be nearer.
class PathLocator {
 public:
  // The path must outlive the locator and not be rebuilt while it is in use.
  explicit PathLocator(const engine::BezierPath& path);

  float ClosestDistanceAlongPath(engine::Vector3 point) const;

 private:
  // Squared distance from point to edge i, and the distance along the path of its nearest point.
  float EdgeDistanceSqr(std::uint32_t edge, engine::Vector3 point, float& along) const;

  const engine::BezierPath& path_;
  float cellSize_ = 1;
  std::int64_t lowX_ = 0, lowZ_ = 0, highX_ = 0, highZ_ = 0;  // the cells the edges lie in
  CellBuckets edges_;
  std::vector<std::uint32_t> sprawling_;  // edges across too many cells to file: always checked
  std::size_t filedCells_ = 0;
};

}  // namespace game
