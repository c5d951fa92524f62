#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ui/ShownText.h"

namespace engine {
class TextLabel;
}

namespace game {

// A label whose shown number runs up towards the level's score instead of jumping; each kind
// writes its own text, again whenever the number it shows changes.
class CountingLabel : public engine::Behaviour {
 public:
  float addSpeed = 50;  // units per second

  void Init() { addSpeed = 50; }
  float shownValue() const { return displayedValue; }

  void Start() override;
  void VisitFields(engine::FieldVisitor& v) override;

 protected:
  // One frame of counting: up by `step` while below the target, at once down to it.
  void CountTowards(float target, float step);
  float displayedValue = 0;
  engine::Ref<engine::TextLabel> text;

  // Written again only when the figures it shows change (see ShownText).
  ShownText shownText_;
};

// Shows the level's score with the score icon. It also marks a screen's currency label (the
// screens look for it).
class UI_CurrencyAmount : public CountingLabel {
 public:
  void Update() override;
};

// Shows the score times the bonus multiplier, the multiplier beside it in small red figures.
class SetScore : public CountingLabel {
 public:
  void Update() override;
};

}  // namespace game
