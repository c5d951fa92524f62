/*
 * Plain calculations on sizes, times and events; only GameShownTracker keeps state between calls.
 */
#include "engine/window/WindowMath.h"

#include <algorithm>
#include <cmath>

namespace engine {

// For a 540x960 window with a 1080x1920 drawable the scale is 2, so the point (270, 240) becomes
// (540, 1919 - 480 = 1439).
Vector2 PointerPixels(float windowX, float windowY, int windowWidth, int windowHeight,
                      int drawableWidth, int drawableHeight) {
  const float scaleX = windowWidth > 0 ? static_cast<float>(drawableWidth) / windowWidth : 1.0f;
  const float scaleY = windowHeight > 0 ? static_cast<float>(drawableHeight) / windowHeight : 1.0f;
  // Pixel rows count up from the bottom: the top row of the window is row height - 1.
  return {windowX * scaleX, static_cast<float>(drawableHeight - 1) - windowY * scaleY};
}

float MouseAxisScale(int drawableWidth) {
  if (drawableWidth <= 0) return 1.0f;
  return static_cast<float>(AXIS_REFERENCE_WIDTH) / static_cast<float>(drawableWidth);
}

float ClampFrameTime(double seconds) {
  // Written as a negation so that NaN, which fails every comparison, gives 0 too.
  if (!(seconds > 0)) return 0.0f;
  return static_cast<float>(std::min(seconds, static_cast<double>(MAX_WINDOWED_FRAME_TIME)));
}

std::optional<bool> GameShownTracker::Apply(Event event) {
  const bool shown = event == Event::Restored || event == Event::FocusGained;
  // Minimising often brings a focus loss as well; the second event changes nothing.
  if (shown == shown_) return std::nullopt;
  shown_ = shown;
  return shown;
}

}  // namespace engine
