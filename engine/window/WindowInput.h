#pragma once

// The player's mouse, touch and keyboard, as the window's events deliver them, fed into the
// engine's input as one source. The window hands it every event it pumps between two frames;
// the world's next frame polls what they add up to.

#include <array>
#include <cstdint>
#include <string>

#include "engine/input/Input.h"
#include "engine/math/Vector2.h"

union SDL_Event;

namespace engine {

class WindowInput : public InputSource {
 public:
  // The window's size in its own coordinates and the drawable's in pixels, for placing the
  // pointer; the window sets them when it opens and whenever it is resized.
  void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

  // Mouse buttons and motion (the first button is the primary pointer; SDL's copies of touches
  // as mouse events are left out), fingers (the first finger down is the primary pointer until
  // it lifts), keys the game knows and typed text. Anything else is ignored.
  void Handle(const SDL_Event& event);

  void Poll(const World& world, InputFrame& frame) override;

  bool pointerHeld() const { return held_; }
  Vector2 pointerPosition() const { return position_; }

 private:
  void PointerAt(float windowX, float windowY);
  void PointerDown();
  void PointerUp();
  void Key(KeyCode key, bool down);

  int windowWidth_ = 1;
  int windowHeight_ = 1;
  int drawableWidth_ = 1;
  int drawableHeight_ = 1;

  // Since the last poll.
  bool down_ = false;
  bool up_ = false;
  bool moved_ = false;
  std::array<bool, static_cast<int>(KeyCode::Count)> keyDown_{};
  std::array<bool, static_cast<int>(KeyCode::Count)> keyUp_{};
  std::string text_;

  // Lasting.
  bool held_ = false;
  Vector2 position_;
  bool fingerDown_ = false;
  std::int64_t finger_ = 0;
};

// The engine's key for an SDL key code, KeyCode::None for keys the game does not listen to.
KeyCode KeyFromSdl(std::int32_t sdlKey);

}  // namespace engine
