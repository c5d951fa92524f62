#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class StringBuilder;
class TextLabel;
}

namespace game {

// A label whose shown number runs up towards the level's score instead of jumping; each kind
// writes its own text every frame.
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
  // Whether the label still shows the text written last from the same figures: the numbers a
  // label shows change far less often than once a frame, and the screens write other texts
  // into these labels too (the finish screen's currency label), which must be written over.
  bool StillShown(const engine::TextLabel& label, double shown, float extra = 0,
                  int bonus = 0) const;
  // Writes the text and remembers what it was written from.
  void Show(engine::TextLabel& label, const engine::StringBuilder& written, double shown,
            float extra = 0, int bonus = 0);

  float displayedValue = 0;
  engine::Ref<engine::TextLabel> text;

 private:
  std::string written_;
  bool wrote_ = false;
  double shown_ = 0;
  float extra_ = 0;
  int bonus_ = 0;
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
