#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class TextLabel;
}

namespace game {

// Shows the level's score with the score icon, the shown number running up towards it. It
// also marks a screen's currency label (the screens look for it).
class UI_CurrencyAmount : public engine::Behaviour {
 public:
  float addSpeed = 50;  // units per second

  void Init() { addSpeed = 50; }
  float shownValue() const { return displayedValue; }

  void Start() override;
  void Update() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  float displayedValue = 0;
  engine::Ref<engine::TextLabel> text;
};

// Shows the score times the bonus multiplier, the multiplier beside it in small red figures.
class SetScore : public engine::Behaviour {
 public:
  float addSpeed = 50;

  void Init() { addSpeed = 50; }
  float shownValue() const { return displayedValue; }

  void Start() override;
  void Update() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  float displayedValue = 0;
  engine::Ref<engine::TextLabel> text;
};

}  // namespace game
