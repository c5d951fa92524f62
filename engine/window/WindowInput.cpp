/*
 * Gathers the SDL events that arrive between two frames and hands their sum to the world's
 * InputFrame. Handle sorts each event into pointer, key or text changes, which wait in pending
 * flags until Poll merges them into the frame and clears them. Mouse and finger drive one shared
 * pointer, whose held state and position outlast a poll. SetSizes has to be current before pointer
 * events are handled, since positions are converted on arrival.
 */
#include "engine/window/WindowInput.h"

#include <SDL.h>

#include "engine/window/WindowMath.h"

namespace engine {

KeyCode KeyFromSdl(std::int32_t sdlKey) {
  switch (sdlKey) {
    case SDLK_c:
      return KeyCode::C;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_F1:
      return KeyCode::F1;
    case SDLK_F12:
      return KeyCode::F12;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_HOME:
      return KeyCode::Home;
    case SDLK_END:
      return KeyCode::End;
    case SDLK_BACKQUOTE:
      return KeyCode::BackQuote;
    // Key drops None, so a key without a case above never reaches the frame.
    default:
      return KeyCode::None;
  }
}

void WindowInput::SetSizes(int windowWidth, int windowHeight, int drawableWidth,
                           int drawableHeight) {
  windowWidth_ = windowWidth;
  windowHeight_ = windowHeight;
  drawableWidth_ = drawableWidth;
  drawableHeight_ = drawableHeight;
}

void WindowInput::PointerAt(float windowX, float windowY) {
  position_ =
      PointerPixels(windowX, windowY, windowWidth_, windowHeight_, drawableWidth_, drawableHeight_);
  moved_ = true;
}

void WindowInput::PointerDown() {
  // Mouse and finger share held_, so a press by one while the other holds the pointer is not a
  // second press.
  if (held_) return;
  held_ = true;
  down_ = true;
}

void WindowInput::PointerUp() {
  // A release counts only after a press seen here, so frames get no pointerUp without its
  // pointerDown.
  if (!held_) return;
  held_ = false;
  up_ = true;
}

void WindowInput::Key(KeyCode key, bool down) {
  if (key == KeyCode::None) return;
  (down ? keyDown_ : keyUp_)[static_cast<int>(key)] = true;
}

void WindowInput::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;
      PointerAt(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
        return;
      }
      PointerAt(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        PointerDown();
      } else {
        PointerUp();
      }
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // made from the mouse
      // Finger positions come as fractions of the window.
      const bool primary = fingerDown_ && event.tfinger.fingerId == finger_;
      // The first finger has to be taken before the primary test can apply, as finger_ is set only
      // here. From then on other fingers are ignored until this one lifts.
      if (event.type == SDL_FINGERDOWN) {
        if (fingerDown_) return;  // a second finger while the first is down
        fingerDown_ = true;
        finger_ = event.tfinger.fingerId;
      } else if (!primary) {
        return;
      }
      // Scaled to window coordinates so that PointerAt treats fingers and mouse alike: 0.5 across
      // a 540 wide window is 270.
      PointerAt(event.tfinger.x * static_cast<float>(windowWidth_),
                event.tfinger.y * static_cast<float>(windowHeight_));
      if (event.type == SDL_FINGERDOWN) PointerDown();
      if (event.type == SDL_FINGERUP) {
        fingerDown_ = false;
        PointerUp();
      }
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // A held key counts as one press; repeated characters still arrive as SDL_TEXTINPUT.
      if (event.key.repeat) return;
      Key(KeyFromSdl(event.key.keysym.sym), event.type == SDL_KEYDOWN);
      return;
    case SDL_TEXTINPUT:
      text_ += event.text.text;
      return;
    default:
      return;
  }
}

void WindowInput::Poll(const World&, InputFrame& frame) {
  // Flags are only ever raised here, never lowered, so what another source put in the frame stays.
  // A tap that starts and ends between two polls sets both pointerDown and pointerUp, with
  // pointerHeld false.
  if (down_) frame.pointerDown = true;
  if (up_) frame.pointerUp = true;
  if (down_ || up_) frame.pointerHeld = held_;
  if (moved_) {
    frame.pointerPosition = position_;
    frame.pointerMoved = true;
  }
  frame.axisScale = MouseAxisScale(drawableWidth_);
  for (int i = 0; i < static_cast<int>(KeyCode::Count); ++i) {
    if (keyDown_[i]) frame.keyDown[i] = true;
    if (keyUp_[i]) frame.keyUp[i] = true;
  }
  frame.textInput += text_;

  // Without this the next frame would see the same presses and text again.
  down_ = up_ = moved_ = false;
  keyDown_.fill(false);
  keyUp_.fill(false);
  text_.clear();
}

}  // namespace engine
