#pragma once

#include <array>
#include <string_view>

namespace engine {

// Shapes of a tween's progress over its duration. Data files name them ("OutQuad", "Linear").
enum class Ease : int {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  OutBounce,
  OutElastic,
};
constexpr auto EnumNames(Ease) {
  return std::array<std::string_view, 15>{"Linear",    "InQuad",    "OutQuad",    "InOutQuad",
                                          "InCubic",   "OutCubic",  "InOutCubic", "InSine",
                                          "OutSine",   "InOutSine", "InBack",     "OutBack",
                                          "InOutBack", "OutBounce", "OutElastic"};
}

// The eased progress for t in [0, 1] (clamped): 0 at 0 and 1 at 1 for every ease; the back and
// elastic eases overshoot in between.
float Evaluate(Ease ease, float t);

}  // namespace engine
