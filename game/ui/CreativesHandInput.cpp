/*
 * While the demonstration hand is switched on, passes on the press, then any held movement, then
 * the release, so a quick tap within one frame keeps that order.
 */
#include "game/ui/CreativesHandInput.h"

#include "engine/core/World.h"
#include "game/ui/UIManager.h"

namespace game {

void CreativesHandInput::Update() {
  UIManager* ui = UIManager::Instance.get();
  if (!ui || !ui->showCreativesHand) return;
  const engine::Input& input = world().input;
  engine::Vector2 at = input.mousePosition();
  if (input.GetMouseButtonDown(0)) ui->ShowHand(at);
  if (input.frame().pointerMoved && input.GetMouseButton(0)) ui->SetHandPos(at);
  if (input.GetMouseButtonUp(0)) ui->HideHand();
}

}  // namespace game
