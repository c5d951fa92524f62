#pragma once

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

namespace engine {

// Draws a copy of the object's Image or TextLabel behind it, offset and tinted.
class Shadow : public Component {
 public:
  Color effectColor{0, 0, 0, 0.5f};
  Vector2 effectDistance{1, -1};  // canvas units: right and down by default

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
