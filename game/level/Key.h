#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animation;
class MeshRenderer;
}  // namespace engine

namespace game {

class KeyObstacle;

// A piano key of the path: it reacts once when the character presses it, by its type, and its
// colour fades back afterwards.
class Key : public engine::Behaviour {
 public:
  enum class KeyType : int { White, Black, Bonus, BonusRemove };

  KeyType keyType = KeyType::White;
  float keyPositionOnPath = 0;  // distance along the path; layout data, not read in play
  int bonusPos = 0;             // place within the bonus run: its step of the bonus arpeggio
  bool preess = false;          // pressed once, for good
  int bonusValue = 1;           // the multiplier on a bonus key's label, else 1
  engine::Ref<KeyObstacle> keyObstacle;
  engine::Ref<engine::MeshRenderer> r;
  engine::Ref<engine::Animation> _animation;

  void KeyPressed();
  // Pressed and not yet back to its own colour.
  bool fading() const { return fading_; }

  // The multiplier a bonus label shows: the whole number after its first "x" ("x5" is 5).
  static std::optional<int> ParseBonusLabel(std::string_view text);

  void Awake() override;
  void Start() override;
  void Update() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  bool fading_ = false;  // pressed and not yet back to its own colour
};

using KeyType = Key::KeyType;

constexpr auto EnumNames(Key::KeyType) {
  return std::array<std::string_view, 4>{"White", "Black", "Bonus", "BonusRemove"};
}

}  // namespace game
