#include "game/debug/UI_DebugFPS.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/TextLabel.h"

namespace game {

void UI_DebugFPS::Awake() {
  fpsLabel = GetComponent<engine::TextLabel>();
}

void UI_DebugFPS::Update() {
  // An average that moves a tenth of the way to each new frame time: it starts from 0, so the
  // first frames show a rate far too high, settling within a few dozen frames.
  deltaTime += (world().time.unscaledDeltaTime - deltaTime) * 0.1f;
  const float rate = 1.0f / deltaTime;
  engine::TextLabel* label = fpsLabel.get();
  if (!label) return;
  // The text changes only with the whole number shown ("F0" rounds so), and only that is
  // written: a steady rate rewrites nothing. Text another writer put there is written over.
  const bool finite = std::isfinite(rate);
  const double shown = finite ? std::round(static_cast<double>(rate)) : 0;
  if (finite && wrote_ && shown == shown_ && label->text == text_.View()) return;
  text_.Clear().AppendF0(rate).Append(" fps");
  text_.CopyTo(label->text);
  wrote_ = finite;
  shown_ = shown;
}

}  // namespace game
