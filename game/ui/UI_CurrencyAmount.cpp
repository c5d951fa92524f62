/*
 * Moves a displayed number towards the level's score once a frame, and rewrites the label only
 * when a figure in its text has changed. A frame without a level or a label is skipped. Both kinds
 * build their text in one shared StringBuilder, so each clears it first.
 */
#include "game/ui/UI_CurrencyAmount.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/math/Saturating.h"
#include "engine/text/StringBuilder.h"
#include "engine/ui/TextLabel.h"
#include "game/level/LevelLogic.h"

namespace game {

void CountingLabel::VisitFields(engine::FieldVisitor& v) { v.Field("addSpeed", addSpeed); }

void CountingLabel::Start() { text = GetComponent<engine::TextLabel>(); }

void CountingLabel::CountTowards(float target, float step) {
  // A step may pass the target: 98 with a step of 5 towards 100 shows 103 for one frame, then 100.
  if (displayedValue < target) {
    displayedValue += step;
  } else {
    displayedValue = target;
  }
}

void UI_CurrencyAmount::Update() {
  LevelLogic* level = LevelLogic::Instance.get();
  engine::TextLabel* label = text.get();
  if (!level || !label) return;
  CountTowards(static_cast<float>(level->scores), addSpeed * world().time.deltaTime);
  const double shown = ShownText::Whole(displayedValue);
  if (shownText_.StillShown(*label, shown)) return;
  engine::StringBuilder& builder = engine::StringBuilder::Shared();
  builder.Clear().AppendF0(displayedValue).Append(" <sprite=3>");
  shownText_.Show(*label, builder, shown);
}

void SetScore::Update() {
  LevelLogic* level = LevelLogic::Instance.get();
  engine::TextLabel* label = text.get();
  if (!level || !label) return;
  // The bonus scales the step as well as the target, so counting takes no longer: at 50 a second,
  // 500 points with bonus 3 climb to 1500 at 150 a second, still 10 seconds.
  int bonus = level->bonusValue;
  // Multiplied as integers, and held at the largest an int holds rather than wrapping.
  CountTowards(static_cast<float>(engine::SaturatingMul(level->scores, bonus)),
               addSpeed * world().time.deltaTime * static_cast<float>(bonus));
  const double shown = ShownText::Whole(displayedValue);
  // The size is written into the text, so it counts as one of the figures.
  const float half = static_cast<float>(label->fontSize) * 0.5f;
  if (shownText_.StillShown(*label, shown, half, bonus)) return;
  engine::StringBuilder& builder = engine::StringBuilder::Shared();
  builder.Clear().Append("Scores: ").AppendZeroPadded(displayedValue, 5);
  // The tags stay open: the multiplier after them is drawn in red at half the label's size.
  builder.Append("<size=").AppendDecimal(half).Append("><color=\"red\">");
  if (bonus != 1) builder.Append('x').Append(bonus);
  shownText_.Show(*label, builder, shown, half, bonus);
}

}  // namespace game
