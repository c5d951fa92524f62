/*
 * Converts cell numbers to texture coordinates and names to cell numbers. A grid without columns
 * or rows is reported after loading but kept; count() is then 0, which makes CellUv return an
 * empty rect for every index.
 */
#include "engine/text/SpriteSheet.h"

#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/platform/Log.h"

namespace engine {

int SpriteSheet::count() const {
  return columns > 0 && rows > 0 ? columns * rows : 0;
}

Rect SpriteSheet::CellUv(int index) const {
  // With a broken grid this also keeps the divisions below from dividing by zero.
  if (index < 0 || index >= count()) return {};
  const int column = index % columns;
  const int row = index / columns;
  const float width = 1.0f / static_cast<float>(columns);
  const float height = 1.0f / static_cast<float>(rows);
  // The bottom edge lies row + 1 cell heights below 1: in a 2 x 2 grid cell 1 starts at (0.5, 0.5)
  // and cell 2 at (0, 0).
  return {static_cast<float>(column) * width, 1.0f - static_cast<float>(row + 1) * height, width,
          height};
}

// The first of several equal names wins.
int SpriteSheet::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

void SpriteSheet::VisitFields(FieldVisitor& v) {
  v.Field("texture", texture);
  v.Field("columns", columns);
  v.Field("rows", rows);
  v.Field("names", names);
}

void SpriteSheet::OnAfterDeserialize() {
  if (columns < 1 || rows < 1) {
    // Called before the asset gets its name from the file, so the grid itself identifies it.
    Log::Error("a sprite sheet needs at least one column and one row, not " +
               std::to_string(columns) + " x " + std::to_string(rows));
  } else if (static_cast<int>(names.size()) > count()) {
    Log::Warning("a sprite sheet names " + std::to_string(names.size()) + " sprites but has " +
                 std::to_string(count()) + " cells");
  }
}

}  // namespace engine
