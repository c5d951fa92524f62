/*
 * Turns the screen size and two settings into pixels per canvas unit, reusing the last result
 * until one of those inputs changes.
 */
#include "engine/ui/CanvasScaler.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"

namespace engine {

float CanvasScaler::scaleFactor(const Screen& screen) const {
  // The settings are public fields with no setter, so comparing them here is what notices a
  // change.
  if (!known_.valid || known_.width != screen.width || known_.height != screen.height ||
      known_.referenceResolution != referenceResolution ||
      known_.matchWidthOrHeight != matchWidthOrHeight) {
    known_ = {screen.width, screen.height, referenceResolution, matchWidthOrHeight,
              WorkOutScaleFactor(screen), true};
  }
  return known_.factor;
}

float CanvasScaler::WorkOutScaleFactor(const Screen& screen) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.width <= 0 ||
      screen.height <= 0) {
    // Zero or negative sizes have no finite logarithm.
    return 1;
  }
  const float byWidth = std::log2(static_cast<float>(screen.width) / referenceResolution.x);
  const float byHeight = std::log2(static_cast<float>(screen.height) / referenceResolution.y);
  const float match = Mathf::Clamp01(matchWidthOrHeight);
  // A 2160x1920 screen against 1080x1920 gives logs 1 and 0; match 0.5 yields 2^0.5, about 1.41.
  return std::exp2(Mathf::Lerp(byWidth, byHeight, match));
}

void CanvasScaler::VisitFields(FieldVisitor& v) {
  v.Field("referenceResolution", referenceResolution);
  v.Field("matchWidthOrHeight", matchWidthOrHeight);
}

}  // namespace engine
