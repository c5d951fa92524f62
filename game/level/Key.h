#pragma once

#include <array>
#include <string_view>

#include "engine/core/Component.h"

namespace game {

// A piano key of the path.
class Key : public engine::Behaviour {
 public:
  enum class KeyType : int { White, Black, Bonus, BonusRemove };

  KeyType keyType = KeyType::White;
  float keyPositionOnPath = 0;  // distance along the path; layout data, not read in play
  int bonusPos = 0;             // place within the bonus run; layout data, not read in play
  bool preess = false;          // pressed once, for good
  int bonusValue = 1;           // the multiplier on a bonus key's label, else 1

  void VisitFields(engine::FieldVisitor& v) override;
};

using KeyType = Key::KeyType;

constexpr auto EnumNames(Key::KeyType) {
  return std::array<std::string_view, 4>{"White", "Black", "Bonus", "BonusRemove"};
}

}  // namespace game
