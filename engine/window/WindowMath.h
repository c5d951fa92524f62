#pragma once

// The window's arithmetic, apart from SDL so that it can be checked without a display: where a
// pointer is in the engine's pixels, how pointer movement becomes the "Mouse X" axis, how long a
// frame may advance the game, and when the game counts as hidden or shown again.

#include <optional>

#include "engine/math/Vector2.h"

namespace engine {

// The width the game's pointer axes are tuned on: a phone held upright, 1080 pixels across.
inline constexpr int AXIS_REFERENCE_WIDTH = 1080;
// A frame that took longer (a stall, a window drag) advances the game by this much only.
inline constexpr float MAX_WINDOWED_FRAME_TIME = 1.0f / 15.0f;

// A point in the window's coordinates (points from the upper-left corner, as SDL gives them) in
// the drawable's pixels from the lower-left corner, as the engine's input reads them. The
// window's and the drawable's sizes differ on high-density screens.
Vector2 PointerPixels(float windowX, float windowY, int windowWidth, int windowHeight,
                      int drawableWidth, int drawableHeight);

// Axis units per pixel of horizontal movement on a drawable this wide, so that moving across
// the same share of the window reads the same "Mouse X" at any size.
float MouseAxisScale(int drawableWidth);

// The game time a measured frame advances by: the real time, at most MAX_WINDOWED_FRAME_TIME,
// never negative (a clock that stepped back) nor NaN.
float ClampFrameTime(double seconds);

// Tells when the game goes out of sight (minimised, or another window took the focus) and when
// it comes back, once per change, however many events say so.
class GameShownTracker {
 public:
  enum class Event { Minimized, FocusLost, Restored, FocusGained };
  // The game's new state (false: hidden) when the event changes it, nothing otherwise.
  std::optional<bool> Apply(Event event);
  bool shown() const { return shown_; }

 private:
  bool shown_ = true;
};

}  // namespace engine
