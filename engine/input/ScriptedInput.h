#pragma once

// A timeline of pointer and key events, played into the world's input: for tests, replays and
// the `--input FILE` flag. The file is JSON:
//
//   {"events": [
//     {"time": 1.0, "pointer": "down", "x": 540, "y": 900},
//     {"time": 1.1, "pointer": "move", "x": 600, "y": 900},
//     {"time": 1.5, "pointer": "move", "x": 700, "y": 900, "over": 0.5},
//     {"time": 2.0, "pointer": "up"},
//     {"frame": 300, "key": "C"},
//     {"time": 3.0, "tap": "UI(Clone)/Debug Menu/Debug Button"},
//     {"time": 3.5, "text": "250"}
//   ]}
//
// Each event has exactly one moment:
//   "time"   seconds of unscaled world time (World::time.unscaledTime, which already counts the
//            frame being polled), a number >= 0;
//   "frame"  a world frame count (the first Step is frame 1), an integer >= 0.
// and exactly one action:
//   "pointer": "down" | "move" | "up"   the primary pointer (mouse button 0 or the first touch).
//            "x", "y" are pixels from the lower-left corner of the screen. A move needs both; on
//            down and up they are optional and, when left out, the pointer stays where it is.
//            "over" (move only, seconds >= 0) glides there linearly instead of jumping.
//   "key": "C" | "Escape" | "Space" | "Return" | "F1" | "F12" | "LeftArrow" | "RightArrow" |
//            "Backspace" | "Delete" | "Home" | "End" | "BackQuote"
//            pressed on that frame, released on the next.
//   "tap": a World::Find path of a UI object: the pointer goes down at the centre of the
//            object's rectangle on the screen (where the last layout put it) and up on the next
//            frame, a click the way a player makes it (UI covering the object takes it). An
//            object that is not there, or not on a screen-space canvas, is warned about and
//            the tap is skipped.
//   "text": characters typed on that frame (UTF-8), as a keyboard's text input delivers them
//            to the focused input field.
// Events apply in file order, each on the first frame at or after its moment (and not before
// the events listed ahead of it); several can apply in one frame, so a down and an up in one
// frame report both. Any other key in an event is an error, so a misspelt field is caught.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Vector2.h"

namespace engine {

class ScriptedInput : public InputSource {
 public:
  enum class Action : int { PointerDown, PointerMove, PointerUp, Key, Tap, Text };

  struct Event {
    bool byFrame = false;  // the moment is `frame`, not `time`
    float time = 0;
    int frame = 0;
    Action action = Action::PointerMove;
    bool hasPosition = false;
    Vector2 position;
    float over = 0;  // glide length of a move, seconds
    KeyCode key = KeyCode::None;
    std::string text;  // the typed text, or the path of the tapped object
  };

  // Null with a message naming the file, the event index and what was expected when the
  // input is bad; never throws.
  static std::shared_ptr<ScriptedInput> FromFile(const std::string& path, std::string& error);
  static std::shared_ptr<ScriptedInput> FromJson(std::string_view json, std::string& error);

  // Builders for tests, times in seconds of unscaled time; each appends one event.
  ScriptedInput& Down(float time, float x, float y);
  ScriptedInput& Up(float time);
  ScriptedInput& Move(float time, float x, float y, float over = 0);
  ScriptedInput& Key(float time, KeyCode key);
  ScriptedInput& Tap(float time, std::string objectPath);
  ScriptedInput& Type(float time, std::string text);
  ScriptedInput& Add(const Event& event);

  const std::vector<Event>& events() const { return events_; }
  // Every event has applied, no glide is under way and no key waits for its release.
  bool Finished() const;

  void Poll(const World& world, InputFrame& frame) override;

 private:
  static std::shared_ptr<ScriptedInput> Parse(std::string_view json, std::string_view source,
                                              std::string& error);
  bool Due(const Event& event, const World& world) const;
  void Apply(const Event& event, const World& world, InputFrame& frame);

  std::vector<Event> events_;
  std::size_t next_ = 0;
  std::vector<KeyCode> releaseNextFrame_;
  bool tapReleaseNextFrame_ = false;

  bool gliding_ = false;
  Vector2 glideFrom_;
  Vector2 glideTo_;
  float glideStart_ = 0;
  float glideLength_ = 0;
};

}  // namespace engine
