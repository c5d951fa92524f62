#include "game/ui/UI_CurrencyAmount.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/text/StringBuilder.h"
#include "engine/ui/TextLabel.h"
#include "game/level/LevelLogic.h"

namespace game {

void UI_CurrencyAmount::VisitFields(engine::FieldVisitor& v) { v.Field("addSpeed", addSpeed); }
void SetScore::VisitFields(engine::FieldVisitor& v) { v.Field("addSpeed", addSpeed); }

void UI_CurrencyAmount::Start() { text = GetComponent<engine::TextLabel>(); }
void SetScore::Start() { text = GetComponent<engine::TextLabel>(); }

void UI_CurrencyAmount::Update() {
  LevelLogic* level = LevelLogic::Instance.get();
  engine::TextLabel* label = text.get();
  if (!level || !label) return;
  float target = static_cast<float>(level->scores);
  if (displayedValue < target) {
    displayedValue += addSpeed * world().time.deltaTime;
  } else {
    displayedValue = target;
  }
  engine::StringBuilder& builder = engine::StringBuilder::Shared();
  builder.Clear().AppendF0(displayedValue).Append(" <sprite=3>");
  builder.CopyTo(label->text);
}

void SetScore::Update() {
  LevelLogic* level = LevelLogic::Instance.get();
  engine::TextLabel* label = text.get();
  if (!level || !label) return;
  int bonus = level->bonusValue;
  float target = static_cast<float>(level->scores * bonus);
  if (displayedValue < target) {
    displayedValue += addSpeed * world().time.deltaTime * static_cast<float>(bonus);
  } else {
    displayedValue = target;
  }
  engine::StringBuilder& builder = engine::StringBuilder::Shared();
  builder.Clear().Append("Scores: ").AppendZeroPadded(displayedValue, 5);
  // The tags stay open: the multiplier after them is drawn in red at half the label's size.
  builder.Append("<size=").AppendDecimal(static_cast<float>(label->fontSize) * 0.5f).Append("><color=\"red\">");
  if (bonus != 1) builder.Append('x').Append(bonus);
  builder.CopyTo(label->text);
}

}  // namespace game
