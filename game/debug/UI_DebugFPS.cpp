#include "game/debug/UI_DebugFPS.h"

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
  // The text changes only with the whole number shown ("F0" rounds so).
  const double shown = ShownText::Whole(rate);
  if (shownText_.StillShown(*label, shown)) return;
  text_.Clear().AppendF0(rate).Append(" fps");
  shownText_.Show(*label, text_, shown);
}

}  // namespace game
