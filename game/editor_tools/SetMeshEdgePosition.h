#pragma once

#include <array>
#include <string_view>

#include "engine/core/Component.h"

namespace game {

// Editor tool: moves its own object (typically an empty pivot under a visible piece) onto an
// edge, or the centre, of its parent's rendered bounds. Depth is never changed. Takes no part
// in play.
class SetMeshEdgePosition : public engine::Behaviour {
 public:
  enum class Vertical { Up = 0, Down = 1 };
  enum class Horizontal { Left = 0, Center = 1, Right = 2 };
  friend constexpr auto EnumNames(Vertical) {
    return std::array<std::string_view, 2>{"Up", "Down"};
  }
  friend constexpr auto EnumNames(Horizontal) {
    return std::array<std::string_view, 3>{"Left", "Center", "Right"};
  }

  Vertical verticalAligment = Vertical::Up;
  Horizontal horizontalAligment = Horizontal::Left;

  // False (with an error logged) when the object has no parent or the parent no renderer.
  bool SetEdgePosition();

  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
