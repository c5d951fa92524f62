/*
 * Turns what the input sources report into answers about the pointer, keys and typed text of one
 * frame. BeginFrame clears the last frame's events, lets the sources fill the shared frame in
 * turn, then updates the held keys. The getters only read that state, so their answers hold until
 * the next BeginFrame.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace engine {

namespace {
int Index(KeyCode key) { return static_cast<int>(key); }
bool Valid(KeyCode key) { return key > KeyCode::None && key < KeyCode::Count; }

// In KeyCode's order, since a key's number is its index here: a new key needs its name at the same
// place.
constexpr std::array<std::string_view, static_cast<int>(KeyCode::Count)> KEY_NAMES{
    "None", "C",         "Escape", "Space", "Return", "F1",  "F12",
    "LeftArrow", "RightArrow", "Backspace", "Delete", "Home", "End", "BackQuote"};
}  // namespace

std::string_view KeyCodeName(KeyCode key) {
  return key >= KeyCode::None && key < KeyCode::Count ? KEY_NAMES[Index(key)] : "None";
}

KeyCode KeyCodeFromName(std::string_view name) {
  for (int i = 1; i < Index(KeyCode::Count); ++i) {
    if (KEY_NAMES[i] == name) return static_cast<KeyCode>(i);
  }
  return KeyCode::None;
}

bool Input::GetMouseButtonDown(int button) const { return button == 0 && frame_.pointerDown; }
bool Input::GetMouseButtonUp(int button) const { return button == 0 && frame_.pointerUp; }
bool Input::GetMouseButton(int button) const { return button == 0 && frame_.pointerHeld; }

// Moving from x = 540 to 600 at axisScale 1 gives 60 * 0.1 = 6; 30 pixels at axisScale 2 give 6 as
// well.
float Input::GetAxis(std::string_view axisName) const {
  if (axisName == "Mouse X") {
    return (frame_.pointerPosition.x - previousPosition_.x) * 0.1f * frame_.axisScale;
  }
  if (axisName == "Mouse Y") {
    return (frame_.pointerPosition.y - previousPosition_.y) * 0.1f * frame_.axisScale;
  }
  return 0;
}

bool Input::GetKeyDown(KeyCode key) const { return Valid(key) && frame_.keyDown[Index(key)]; }
bool Input::GetKeyUp(KeyCode key) const { return Valid(key) && frame_.keyUp[Index(key)]; }
bool Input::GetKey(KeyCode key) const { return Valid(key) && keyHeld_[Index(key)]; }

void Input::AddSource(std::shared_ptr<InputSource> source) { sources_.push_back(std::move(source)); }

void Input::RemoveSource(const InputSource* source) {
  std::erase_if(sources_, [&](const auto& s) { return s.get() == source; });
}

void Input::ClearSources() { sources_.clear(); }

void Input::BeginFrame(const World& world) {
  // Taken before the sources are polled, because they overwrite pointerPosition in place.
  previousPosition_ = frame_.pointerPosition;
  frame_.pointerDown = false;
  frame_.pointerUp = false;
  frame_.pointerMoved = false;
  frame_.keyDown.fill(false);
  frame_.keyUp.fill(false);
  frame_.textInput.clear();
  for (const auto& source : sources_) source->Poll(world, frame_);
  // A touch lands wherever it lands: its first frame is no movement.
  if (frame_.pointerDown) previousPosition_ = frame_.pointerPosition;
  // The release is applied after the press, so a key tapped within one frame ends up not held,
  // although GetKeyDown and GetKeyUp both report it.
  for (int i = 0; i < Index(KeyCode::Count); ++i) {
    if (frame_.keyDown[i]) keyHeld_[i] = true;
    if (frame_.keyUp[i]) keyHeld_[i] = false;
  }
}

}  // namespace engine
