/*
 * Creates the level's character, hands it mouse input and keeps the camera on it. Awake makes the
 * character first, because the camera's starting pose is worked out from it. From then on Update
 * passes on presses and releases, and LateUpdate eases the camera towards the character's current
 * pose.
 */
#include "game/level/StandardLevelLogic.h"

#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "game/level/Player.h"
#include "game/progression/GameManager.h"
#include "game/progression/GameplaySettings.h"

namespace game {

void StandardLevelLogic::Awake() {
  LevelLogic::Awake();
  GameplaySettings* settings = GameplaySettings::Instance.get();
  if (!settings || !settings->playerTemplate) {
    engine::Log::Error("the gameplay settings have no character template: " + gameObject().name() +
                       " has nobody to walk it");
    // mainCameraTransform stays unset on this path, so LateUpdate returns at its first check.
    return;
  }
  Player* player = world().Instantiate(*settings->playerTemplate);
  mainPlayer_ = player;
  player->UpdatePositionOnPath();

  mainCamera = engine::Camera::main(world());
  if (engine::Camera* camera = mainCamera.get()) {
    mainCameraTransform = &camera->transform();
    engine::Quaternion view = player->transform().rotation() * engine::Quaternion::Euler(settings->cameraRotation);
    // CameraTarget already includes realtimeOffcet. Taking it off here starts the camera at the
    // plain offset, and LateUpdate then eases the extra in.
    camera->transform().SetPositionAndRotation(CameraTarget() - realtimeOffcet, view);
  }
}

engine::Vector3 StandardLevelLogic::CameraTarget() const {
  Player* player = mainPlayer();
  GameplaySettings* settings = GameplaySettings::Instance.get();
  if (!player || !settings) return {};
  const engine::Transform& t = player->transform();
  engine::Vector3 offset = settings->cameraOffset;
  // cameraOffset runs along the character's own axes: (0, 3, -5) is 3 above and 5 behind it,
  // whichever way it faces. realtimeOffcet is added in world axes.
  return t.position() + t.right() * offset.x + t.forward() * offset.z + t.up() * offset.y +
         realtimeOffcet;
}

void StandardLevelLogic::PlayerSkippedMainMenu() {
  LevelLogic::PlayerSkippedMainMenu();
  if (Player* player = mainPlayer()) player->PlayerSkippedMainMenu();
}

void StandardLevelLogic::Update() {
  GameManager* manager = GameManager::Instance.get();
  Player* player = mainPlayer();
  if (!manager || !player || manager->currentControlState == GameManager::ControlState::TapOff) return;
  const engine::Input& input = world().input;
  if (input.GetMouseButtonDown(0)) player->TapDown();
  if (input.GetMouseButtonUp(0)) player->TapUp();
}

void StandardLevelLogic::LateUpdate() {
  engine::Transform* camera = mainCameraTransform.get();
  Player* player = mainPlayer();
  GameplaySettings* settings = GameplaySettings::Instance.get();
  if (!camera || !player || !settings) return;
  float dt = world().time.deltaTime;
  // The factor is the share of the remaining way covered this frame: speed 5 at 0.02 s covers a
  // tenth, while a 0.5 s frame gives 2.5, clamped to 1 so the camera can't overshoot.
  camera->SetPosition(engine::Lerp(camera->position(), CameraTarget(),
                                   engine::Mathf::Clamp01(settings->cameraSpeed * dt)));
  engine::Quaternion view = player->transform().rotation() * engine::Quaternion::Euler(settings->cameraRotation);
  camera->SetRotation(engine::Lerp(camera->rotation(), view,
                                   engine::Mathf::Clamp01(settings->cameraRotationSpeed * dt)));
}

}  // namespace game
