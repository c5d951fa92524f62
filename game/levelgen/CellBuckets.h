#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <vector>

namespace game {

// Items (indices into the caller's own list) filed under the integer cells of a grid, for
// "what lies near here" questions over many objects without comparing every pair. Cells are
// hashed, so a lookup may also hand out items of some other cell: callers test distances
// themselves. Within a cell, items come in increasing order.
class CellBuckets {
 public:
  // The cell coordinate of a position along one axis. Far-off values share the outermost cells
  // instead of overflowing.
  static std::int64_t CellOf(float position, float cellSize) {
    double cell = std::floor(static_cast<double>(position) / cellSize);
    if (!(cell > -1e15)) return -1000000000000000;
    return cell < 1e15 ? static_cast<std::int64_t>(cell) : 1000000000000000;
  }

  void Add(std::int64_t x, std::int64_t y, std::int64_t z, std::uint32_t item) {
    entries_.push_back({Hash(x, y, z), item});
  }
  // After the last Add and before the first lookup.
  void Seal() { std::sort(entries_.begin(), entries_.end()); }

  // visit(item) returns false to stop early; ForEachIn then returns false too.
  template <class F>
  bool ForEachIn(std::int64_t x, std::int64_t y, std::int64_t z, const F& visit) const {
    const std::uint64_t cell = Hash(x, y, z);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), Entry{cell, 0});
    for (; it != entries_.end() && it->cell == cell; ++it) {
      if (!visit(it->item)) return false;
    }
    return true;
  }

 private:
  struct Entry {
    std::uint64_t cell;
    std::uint32_t item;
    auto operator<=>(const Entry&) const = default;
  };

  static std::uint64_t Hash(std::int64_t x, std::int64_t y, std::int64_t z) {
    // Each coordinate through a 64-bit mix (splitmix64's finaliser) before combining, so that
    // neighbouring cells land far apart and collisions stay rare.
    auto mix = [](std::uint64_t v) {
      v ^= v >> 30;
      v *= 0xBF58476D1CE4E5B9ull;
      v ^= v >> 27;
      v *= 0x94D049BB133111EBull;
      return v ^ (v >> 31);
    };
    std::uint64_t h = mix(static_cast<std::uint64_t>(x));
    h = mix(h ^ static_cast<std::uint64_t>(y));
    return mix(h ^ static_cast<std::uint64_t>(z));
  }

  std::vector<Entry> entries_;
};

}  // namespace game
