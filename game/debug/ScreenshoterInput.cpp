/*
 * Keeps one key listener alive across scene loads: Awake claims Instance and makes the event,
 * Update raises it, and OnDestroy drops its subscribers.
 */
#include "game/debug/ScreenshoterInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/debug/UI_DebugMenu.h"
#include "game/ui/UIManager.h"

namespace game {

void ScreenshoterInput::Awake() {
  if (Instance && Instance.get() != this) {
    world().Destroy(&gameObject());
    return;
  }
  Instance = this;
  world().DontDestroyOnLoad(gameObject());
  keyDownEvent = std::make_unique<engine::UiEvent<>>();
  if (UIManager* ui = UIManager::Instance.get()) {
    if (UI_DebugMenu* panel = ui->GetDebugMenu()) panel->DisableFPS();
  }
}

void ScreenshoterInput::Update() {
  // A duplicate leaves Awake before making the event, so it can be null here.
  if (keyDownEvent && world().input.GetKeyDown(engine::KeyCode::C)) keyDownEvent->Invoke();
}

void ScreenshoterInput::OnDestroy() {
  if (keyDownEvent) keyDownEvent->RemoveAllListeners();
}

}  // namespace game
