/*
 * Turns a JSON timeline, or events appended in code, into input that is fed to the world frame by
 * frame. Loading checks each event completely before it joins the list, so one bad entry rejects
 * the whole script with a message. Playback walks the list with a cursor that only moves forward:
 * every poll first delivers the releases owed from the previous frame, then advances a running
 * glide, then applies the events that have come due. Key presses and taps therefore need a further
 * poll to complete, and a glide keeps its state between polls until it ends or another pointer
 * position replaces it.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/ui/EventSystem.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Float sums of frame deltas land a hair either side of round times; an event at 1.0 s must
// not slip a frame because sixty 1/60 s steps add up to 0.9999999.
constexpr float TIME_TOLERANCE = 1e-4f;

// Strings are quoted and containers reduced to a phrase, so a message stays short even when a
// whole array sits where a number belongs. Numbers go through dump(), so -1 appears as -1.
std::string Describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::string:
      return "\"" + value.get<std::string>() + "\"";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return value.dump();
  }
}

// Finite once narrowed to float, which is what the event keeps.
bool FiniteNumber(const Json& value) {
  // The type test must come first because get<double>() throws on a non-number. A value such as
  // 1e39 fits a double but exceeds float's maximum of about 3.4e38, so it is refused.
  return value.is_number() && std::isfinite(static_cast<float>(value.get<double>()));
}

// Reads one event; false with `problem` set when it is malformed.
bool ReadEvent(const Json& entry, ScriptedInput::Event& event, std::string& problem) {
  if (!entry.is_object()) {
    problem = "expected an event object, got " + Describe(entry);
    return false;
  }
  // Runs ahead of the other checks so that {"tiem": 1, "key": "C"} is reported as an unknown field
  // "tiem" and not as an event without a moment.
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    static constexpr std::string_view KNOWN[] = {"time", "frame", "pointer", "key", "tap",
                                                 "text", "x",     "y",       "over"};
    if (std::find(std::begin(KNOWN), std::end(KNOWN), it.key()) == std::end(KNOWN)) {
      problem = "unknown field \"" + it.key() +
                "\" (an event has \"time\" or \"frame\"; \"pointer\", \"key\", \"tap\" or "
                "\"text\"; and \"x\", \"y\", \"over\")";
      return false;
    }
  }

  const bool hasTime = entry.contains("time");
  const bool hasFrame = entry.contains("frame");
  // Equal flags mean both or neither is present; hasTime then tells which of the two messages
  // fits.
  if (hasTime == hasFrame) {
    problem = hasTime ? "has both \"time\" and \"frame\"; give one moment"
                      : "needs a moment: \"time\" (seconds) or \"frame\" (a frame count)";
    return false;
  }
  if (hasTime) {
    const Json& time = entry["time"];
    if (!FiniteNumber(time) || time.get<double>() < 0) {
      problem = "\"time\" must be a number of seconds >= 0, got " + Describe(time);
      return false;
    }
    event.byFrame = false;
    event.time = time.get<float>();
  } else {
    const Json& frame = entry["frame"];
    // Accepts 300 and also 300.0, which JSON stores as a float; 300.5 fails the floor comparison.
    const bool integral = frame.is_number_integer() ||
                          (frame.is_number_float() && std::isfinite(frame.get<double>()) &&
                           std::floor(frame.get<double>()) == frame.get<double>());
    // The upper bound keeps the cast to int below in range: 2147483647 passes, 2147483648 does
    // not.
    if (!integral || frame.get<double>() < 0 ||
        frame.get<double>() > std::numeric_limits<int>::max()) {
      problem = "\"frame\" must be a whole frame count >= 0, got " + Describe(frame);
      return false;
    }
    event.byFrame = true;
    event.frame = static_cast<int>(frame.get<double>());
  }

  const bool hasPointer = entry.contains("pointer");
  const bool hasKey = entry.contains("key");
  const bool hasTap = entry.contains("tap");
  const bool hasText = entry.contains("text");
  const int actions = int(hasPointer) + int(hasKey) + int(hasTap) + int(hasText);
  if (actions != 1) {
    problem = actions > 1 ? "has more than one of \"pointer\", \"key\", \"tap\", \"text\"; give one action"
                          : "needs an action: \"pointer\" (\"down\", \"move\", \"up\"), \"key\", \"tap\" or \"text\"";
    return false;
  }

  // Tap and text share a branch because both carry their string in event.text. An empty tap path
  // is refused, while empty text is accepted and types nothing.
  if (hasTap || hasText) {
    const char* name = hasTap ? "tap" : "text";
    const Json& value = entry[name];
    if (!value.is_string() || (hasTap && value.get<std::string>().empty())) {
      problem = hasTap ? "\"tap\" must be the path of a UI object, got " + Describe(value)
                       : "\"text\" must be a string of typed characters, got " + Describe(value);
      return false;
    }
    event.action = hasTap ? ScriptedInput::Action::Tap : ScriptedInput::Action::Text;
    event.text = value.get<std::string>();
    // These names passed the known-field check, so they have to be refused here or they would be
    // silently ignored.
    for (const char* pointerOnly : {"x", "y", "over"}) {
      if (entry.contains(pointerOnly)) {
        problem = "\"" + std::string(pointerOnly) + "\" belongs to pointer events, not \"" + name + "\"";
        return false;
      }
    }
    return true;
  }

  if (hasKey) {
    const Json& key = entry["key"];
    event.action = ScriptedInput::Action::Key;
    // A non-string and an unrecognised name both end up as KeyCode::None, so the single test below
    // rejects them together, along with the name "None".
    event.key = key.is_string() ? KeyCodeFromName(key.get<std::string>()) : KeyCode::None;
    if (event.key == KeyCode::None) {
      std::string names;
      // Starts at 1 to leave out None. The list is built from the enum, so a key added before
      // Count shows up in the message by itself.
      for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        names += (i > 1 ? ", " : "") + std::string(KeyCodeName(static_cast<KeyCode>(i)));
      }
      problem = "\"key\" must be one of " + names + "; got " + Describe(key);
      return false;
    }
    for (const char* pointerOnly : {"x", "y", "over"}) {
      if (entry.contains(pointerOnly)) {
        problem = "\"" + std::string(pointerOnly) + "\" belongs to pointer events, not keys";
        return false;
      }
    }
    return true;
  }

  const Json& pointer = entry["pointer"];
  // A non-string matches none of the three kinds and reaches the error branch, where Describe
  // shows what was given.
  const std::string kind = pointer.is_string() ? pointer.get<std::string>() : std::string();
  if (kind == "down") {
    event.action = ScriptedInput::Action::PointerDown;
  } else if (kind == "move") {
    event.action = ScriptedInput::Action::PointerMove;
  } else if (kind == "up") {
    event.action = ScriptedInput::Action::PointerUp;
  } else {
    problem = "\"pointer\" must be \"down\", \"move\" or \"up\", got " + Describe(pointer);
    return false;
  }

  const bool hasX = entry.contains("x");
  const bool hasY = entry.contains("y");
  if (hasX != hasY) {
    problem = std::string("has \"") + (hasX ? "x" : "y") + "\" without \"" + (hasX ? "y" : "x") +
              "\"; give both or neither";
    return false;
  }
  // From here hasX stands for both coordinates, since a lone one was refused above.
  if (!hasX && event.action == ScriptedInput::Action::PointerMove) {
    problem = "a move needs \"x\" and \"y\" (pixels from the lower-left corner)";
    return false;
  }
  if (hasX) {
    for (const char* axis : {"x", "y"}) {
      if (!FiniteNumber(entry[axis])) {
        problem = "\"" + std::string(axis) + "\" must be a number of pixels, got " +
                  Describe(entry[axis]);
        return false;
      }
    }
    event.hasPosition = true;
    event.position = {entry["x"].get<float>(), entry["y"].get<float>()};
  }
  if (entry.contains("over")) {
    // A length of 0 is valid and leaves the move a jump, because Apply starts a glide only for
    // over > 0.
    if (event.action != ScriptedInput::Action::PointerMove) {
      problem = "\"over\" only applies to a move";
      return false;
    }
    const Json& over = entry["over"];
    if (!FiniteNumber(over) || over.get<double>() < 0) {
      problem = "\"over\" must be a number of seconds >= 0, got " + Describe(over);
      return false;
    }
    event.over = over.get<float>();
  }
  return true;
}

}  // namespace

std::shared_ptr<ScriptedInput> ScriptedInput::FromFile(const std::string& path,
                                                       std::string& error) {
  // Binary mode hands the parser the file's bytes without newline translation.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot open the input script";
    return nullptr;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    error = path + ": cannot read the input script";
    return nullptr;
  }
  return Parse(text.str(), path, error);
}

std::shared_ptr<ScriptedInput> ScriptedInput::FromJson(std::string_view json, std::string& error) {
  return Parse(json, "input script", error);
}

// Shared by both loaders; `source` is the prefix of each message. The result is all or nothing: a
// failure drops the events read so far, and success clears any old text in `error`.
std::shared_ptr<ScriptedInput> ScriptedInput::Parse(std::string_view json, std::string_view source,
                                                    std::string& error) {
  const std::string where(source);
  Json root;
  // Only the parse is guarded, so the code after it must check a value's type before reading it.
  try {
    root = Json::parse(json.begin(), json.end());
  } catch (const Json::exception& e) {
    error = where + ": not valid JSON: " + e.what();
    return nullptr;
  }
  if (!root.is_object() || !root.contains("events")) {
    error = where + ": expected an object {\"events\": [...]}";
    return nullptr;
  }
  for (auto it = root.begin(); it != root.end(); ++it) {
    if (it.key() != "events") {
      error = where + ": unknown field \"" + it.key() + "\" (the script has only \"events\")";
      return nullptr;
    }
  }
  const Json& list = root["events"];
  if (!list.is_array()) {
    error = where + ": \"events\" must be an array, got " + Describe(list);
    return nullptr;
  }
  auto script = std::make_shared<ScriptedInput>();
  script->events_.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A fresh Event each time keeps one entry's fields from leaking into the next.
    Event event;
    std::string problem;
    if (!ReadEvent(list[i], event, problem)) {
      error = where + ": events[" + std::to_string(i) + "]: " + problem;
      return nullptr;
    }
    script->events_.push_back(event);
  }
  error.clear();
  return script;
}

// --- builders ---

ScriptedInput& ScriptedInput::Add(const Event& event) {
  // Nothing is validated here, unlike events read from JSON, so Apply has to tolerate odd values.
  // Appending may reallocate events_ while Poll holds a reference into it, so this must not be
  // called during Apply.
  events_.push_back(event);
  return *this;
}

ScriptedInput& ScriptedInput::Down(float time, float x, float y) {
  Event e;
  e.time = time;
  e.action = Action::PointerDown;
  e.hasPosition = true;
  e.position = {x, y};
  return Add(e);
}

// Without a position the pointer is released where it is, and a running glide carries on.
ScriptedInput& ScriptedInput::Up(float time) {
  Event e;
  e.time = time;
  e.action = Action::PointerUp;
  return Add(e);
}

ScriptedInput& ScriptedInput::Move(float time, float x, float y, float over) {
  Event e;
  e.time = time;
  e.action = Action::PointerMove;
  e.hasPosition = true;
  e.position = {x, y};
  e.over = over;
  return Add(e);
}

ScriptedInput& ScriptedInput::Key(float time, KeyCode key) {
  Event e;
  e.time = time;
  e.action = Action::Key;
  e.key = key;
  return Add(e);
}

// The path is looked up when the tap plays, so the object need not exist yet when the event is
// added.
ScriptedInput& ScriptedInput::Tap(float time, std::string objectPath) {
  Event e;
  e.time = time;
  e.action = Action::Tap;
  e.text = std::move(objectPath);
  return Add(e);
}

ScriptedInput& ScriptedInput::Type(float time, std::string text) {
  Event e;
  e.time = time;
  e.action = Action::Text;
  e.text = std::move(text);
  return Add(e);
}

// --- playback ---

bool ScriptedInput::Finished() const {
  // After the last key press applies, next_ is already at the end, but the script is unfinished
  // until the next Poll delivers the release.
  return next_ >= events_.size() && !gliding_ && releaseNextFrame_.empty() &&
         !tapReleaseNextFrame_;
}

bool ScriptedInput::Due(const Event& event, const World& world) const {
  // Uses >= because an event can be held back past its frame by one listed ahead of it.
  if (event.byFrame) return world.time.frameCount >= event.frame;
  return world.time.unscaledTime + TIME_TOLERANCE >= event.time;
}

void ScriptedInput::Poll(const World& world, InputFrame& frame) {
  // Last frame's releases go out before new events are applied, and the list is cleared before
  // Apply refills it; otherwise a key would go down and up in the same frame.
  for (KeyCode key : releaseNextFrame_) frame.keyUp[static_cast<int>(key)] = true;
  releaseNextFrame_.clear();
  // Done before the due events so that a press in this frame can set pointerHeld again and have it
  // last.
  if (tapReleaseNextFrame_) {
    tapReleaseNextFrame_ = false;
    frame.pointerUp = true;
    frame.pointerHeld = false;
  }

  const float now = world.time.unscaledTime;
  // Places the pointer for the current time. From x 600 to 700, starting at 1.5 s and lasting 0.5
  // s, a poll at 1.75 s gives t = 0.5 and x = 650. The division is sound because glides start only
  // with a length above 0.
  auto glide = [&] {
    // The end of a glide is a moment like any other, with the same tolerance.
    const bool over = now + TIME_TOLERANCE >= glideStart_ + glideLength_;
    const float t = over ? 1.0f : (now - glideStart_) / glideLength_;
    frame.pointerPosition = Lerp(glideFrom_, glideTo_, t);
    frame.pointerMoved = true;
    if (t >= 1.0f) gliding_ = false;
  };
  // Moves the pointer first, so a press without coordinates lands at this frame's position and a
  // new glide starts from there.
  if (gliding_) glide();

  // Stops at the first event that is not due: with times 2.0 then 1.0, the second waits until 2.0
  // as well.
  while (next_ < events_.size() && Due(events_[next_], world)) {
    // The cursor advances before the event applies, so a skipped tap is not retried.
    const Event& event = events_[next_++];
    Apply(event, world, frame);
    // A glide begun in this frame shows its progress at once, and a short one that is already over
    // ends here, so later events in the same frame see its final position.
    if (gliding_ && event.action == Action::PointerMove) glide();
  }
}

void ScriptedInput::Apply(const Event& event, const World& world, InputFrame& frame) {
  if (event.action == Action::Text) {
    // Appends, so "2" and "50" due in one frame arrive as "250", after anything an earlier source
    // typed.
    frame.textInput += event.text;
    return;
  }
  if (event.action == Action::Tap) {
    const GameObject* object = world.Find(event.text);
    const std::optional<Vector2> at =
        object && object->activeInHierarchy() ? EventSystem::ScreenPointOf(*object) : std::nullopt;
    if (!at) {
      Log::Warning("input script: tap on \"" + event.text +
                   "\" skipped: no such object is shown on a screen-space canvas");
      return;
    }
    // A glide left running would pull the pointer off the tapped object on the next poll.
    gliding_ = false;
    frame.pointerPosition = *at;
    frame.pointerMoved = true;
    frame.pointerDown = true;
    frame.pointerHeld = true;
    tapReleaseNextFrame_ = true;
    return;
  }
  if (event.action == Action::Key) {
    // Events from Add or Key can hold None or Count, and Count would index past the end of
    // keyDown.
    if (event.key > KeyCode::None && event.key < KeyCode::Count) {
      frame.keyDown[static_cast<int>(event.key)] = true;
      releaseNextFrame_.push_back(event.key);
    }
    return;
  }
  // Only records the glide; Poll moves the pointer right after this returns. The starting point
  // includes what earlier events did in this frame.
  if (event.action == Action::PointerMove && event.over > 0) {
    gliding_ = true;
    glideFrom_ = frame.pointerPosition;
    glideTo_ = event.position;
    // A timed glide keeps to its schedule even when its frame comes late.
    glideStart_ = event.byFrame ? world.time.unscaledTime : event.time;
    glideLength_ = event.over;
    return;
  }
  // An explicit position overrides a running glide.
  if (event.hasPosition) {
    gliding_ = false;
    frame.pointerPosition = event.position;
    frame.pointerMoved = true;
  }
  // A down and an up in one frame leave both flags set, and the one listed last decides
  // pointerHeld. A move changes neither.
  if (event.action == Action::PointerDown) {
    frame.pointerDown = true;
    frame.pointerHeld = true;
  } else if (event.action == Action::PointerUp) {
    frame.pointerUp = true;
    frame.pointerHeld = false;
  }
}

}  // namespace engine
