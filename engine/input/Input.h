#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector2.h"

namespace engine {

class World;

// Keys the game and its tools listen to.
// New keys go at the end: data and saved timelines name keys, but code may keep the numbers.
enum class KeyCode : int {
  None,
  C,
  Escape,
  Space,
  Return,
  F1,
  F12,
  LeftArrow,
  RightArrow,
  Backspace,
  Delete,
  Home,
  End,
  BackQuote,  // the ` key, left of 1
  Count
};
// The names data files use: "C", "Escape", "Space", ... ("None" for KeyCode::None).
std::string_view KeyCodeName(KeyCode key);
// KeyCode::None for a name that is not a key.
KeyCode KeyCodeFromName(std::string_view name);

// What the input sources report for one frame: pointer presses and releases in order, where the
// pointer is, and keys pressed and released.
struct InputFrame {
  bool pointerDown = false;   // the primary pointer went down during the frame
  bool pointerUp = false;     // it went up during the frame (after going down, when both)
  bool pointerHeld = false;   // it is down at the end of the frame
  Vector2 pointerPosition;    // pixels from the lower-left corner
  bool pointerMoved = false;  // pointerPosition was reported this frame
  // Axis units per pixel of pointer movement: 1 on the 1080-pixel-wide screen the game is tuned
  // on. A window of another width sets 1080 / its width, so that "Mouse X" reads the same for
  // the same share of the screen. Lasts until a source changes it.
  float axisScale = 1;
  std::array<bool, static_cast<int>(KeyCode::Count)> keyDown{};
  std::array<bool, static_cast<int>(KeyCode::Count)> keyUp{};
  // Characters typed during the frame, UTF-8, in order (a window's text events, a timeline's
  // "text"). Editing keys (Backspace, arrows, Return) come as keys, never here. Cleared, not
  // freed, between frames.
  std::string textInput;
};

// Feeds the input of each frame: the window's events, a scripted timeline, the autoplay bot.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Fill in this frame's events. `frame` comes in holding the previous frame's held state and
  // pointer position, with the per-frame flags cleared.
  virtual void Poll(const World& world, InputFrame& frame) = 0;
};

// The player's input as the game reads it, one frame at a time.
class Input {
 public:
  // The primary pointer: the first mouse button or the first touch (button 0).
  bool GetMouseButtonDown(int button = 0) const;
  bool GetMouseButtonUp(int button = 0) const;
  bool GetMouseButton(int button = 0) const;
  Vector2 mousePosition() const { return frame_.pointerPosition; }
  // "Mouse X": this frame's horizontal pointer movement in pixels × 0.1 (× the frame's
  // axisScale, 1 unless a window of another width than 1080 says otherwise); "Mouse Y" likewise.
  // Any other name reads 0.
  float GetAxis(std::string_view axisName) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool GetKey(KeyCode key) const;
  // What was typed this frame (see InputFrame::textInput).
  const std::string& inputString() const { return frame_.textInput; }

  // Sources are polled in the order they were added; a later one sees what earlier ones wrote.
  void AddSource(std::shared_ptr<InputSource> source);
  void RemoveSource(const InputSource* source);
  void ClearSources();

  // Called by the world at the start of every frame.
  void BeginFrame(const World& world);

  const InputFrame& frame() const { return frame_; }

 private:
  InputFrame frame_;
  Vector2 previousPosition_;
  std::array<bool, static_cast<int>(KeyCode::Count)> keyHeld_{};
  std::vector<std::shared_ptr<InputSource>> sources_;
};

}  // namespace engine
