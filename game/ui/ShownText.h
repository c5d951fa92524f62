#pragma once

#include <string>

namespace engine {
class StringBuilder;
class TextLabel;
}  // namespace engine

namespace game {

// The text a label was last given and the figures it was written from. The numbers a label
// shows change far less often than once a frame: while the figures are the same and nobody else
// wrote over the label (the finish screen writes its own texts into the currency label), the
// text need not be made again.
class ShownText {
 public:
  // The whole number that "F0" and zero-padded texts show for the value (they round it so), or
  // NaN when they show no number at all, which never compares equal and so is always written.
  static double Whole(float value);

  // Whether the label still shows the text written last from the same figures (-0 and 0 compare
  // equal, and are written alike).
  bool StillShown(const engine::TextLabel& label, double shown, float extra = 0,
                  int bonus = 0) const;
  // Writes the text and remembers what it was written from.
  void Show(engine::TextLabel& label, const engine::StringBuilder& written, double shown,
            float extra = 0, int bonus = 0);

 private:
  std::string written_;
  bool wrote_ = false;
  double shown_ = 0;
  float extra_ = 0;
  int bonus_ = 0;
};

}  // namespace game
