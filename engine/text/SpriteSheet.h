#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ScriptableObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "engine/ui/Rect.h"

namespace engine {

// The pictures a label can show inline with <sprite=N>: one texture cut into a grid of equal
// cells, numbered left to right from the top row down.
//
//   {"type": "SpriteSheet", "texture": "textures/currency.png", "columns": 2, "rows": 2,
//    "names": ["coin", "gem", "dollar", "score"]}
class SpriteSheet final : public ScriptableObject {
 public:
  Ref<Texture> texture;
  int columns = 1;
  int rows = 1;
  std::vector<std::string> names;  // by cell number; may be shorter than the grid

  // Cells in the grid; 0 when the grid is broken.
  int count() const;
  // The cell's texture coordinates, 0..1 with v upwards (so row 0, at the top of the image,
  // has the highest v). An empty rect for a number outside the grid.
  Rect CellUv(int index) const;
  // The cell with this name, or -1.
  int IndexOf(std::string_view name) const;

  void VisitFields(FieldVisitor& v) override;
  void OnAfterDeserialize() override;
};

}  // namespace engine
