#include "engine/input/Input.h"

#include <algorithm>

namespace engine {

namespace {
int Index(KeyCode key) { return static_cast<int>(key); }
bool Valid(KeyCode key) { return key > KeyCode::None && key < KeyCode::Count; }
}  // namespace

bool Input::GetMouseButtonDown(int button) const { return button == 0 && frame_.pointerDown; }
bool Input::GetMouseButtonUp(int button) const { return button == 0 && frame_.pointerUp; }
bool Input::GetMouseButton(int button) const { return button == 0 && frame_.pointerHeld; }

float Input::GetAxis(std::string_view axisName) const {
  if (axisName == "Mouse X") return (frame_.pointerPosition.x - previousPosition_.x) * 0.1f;
  if (axisName == "Mouse Y") return (frame_.pointerPosition.y - previousPosition_.y) * 0.1f;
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
  previousPosition_ = frame_.pointerPosition;
  frame_.pointerDown = false;
  frame_.pointerUp = false;
  frame_.pointerMoved = false;
  frame_.keyDown.fill(false);
  frame_.keyUp.fill(false);
  for (const auto& source : sources_) source->Poll(world, frame_);
  // A touch lands wherever it lands: its first frame is no movement.
  if (frame_.pointerDown) previousPosition_ = frame_.pointerPosition;
  for (int i = 0; i < Index(KeyCode::Count); ++i) {
    if (frame_.keyDown[i]) keyHeld_[i] = true;
    if (frame_.keyUp[i]) keyHeld_[i] = false;
  }
}

}  // namespace engine
