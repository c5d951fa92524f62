#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiEvent.h"

namespace game {

// Watches key C and raises keyDownEvent, for whoever wants a screenshot (the game subscribes
// nothing itself). One lives for the whole run; a copy that a later scene load brings removes
// itself. When it comes up it switches the debug panel's frame-rate label off.
class ScreenshoterInput : public engine::Behaviour {
 public:
  static inline thread_local engine::Ref<ScreenshoterInput> Instance;  // one game per thread

  // Made when the listener comes up, so listeners laid out with the scene are not kept.
  std::unique_ptr<engine::UiEvent<>> keyDownEvent;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};

}  // namespace game
