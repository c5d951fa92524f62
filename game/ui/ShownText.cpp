/*
 * Keeps a copy of a label's last text beside the figures it came from: a caller asks StillShown
 * first, and builds and Shows a new text only when it says no.
 */
#include "game/ui/ShownText.h"

#include <cmath>

#include "engine/text/StringBuilder.h"
#include "engine/ui/TextLabel.h"

namespace game {

double ShownText::Whole(float value) {
  return std::isfinite(value) ? std::round(static_cast<double>(value)) : std::nan("");
}

bool ShownText::StillShown(const engine::TextLabel& label, double shown, float extra,
                           int bonus) const {
  // Without wrote_, a first 0 on an empty label would match the defaults.
  return wrote_ && shown == shown_ && extra == extra_ && bonus == bonus_ && label.text == written_;
}

void ShownText::Show(engine::TextLabel& label, const engine::StringBuilder& written, double shown,
                     float extra, int bonus) {
  written.CopyTo(label.text);
  written.CopyTo(written_);
  wrote_ = true;
  shown_ = shown;
  extra_ = extra;
  bonus_ = bonus;
}

}  // namespace game
