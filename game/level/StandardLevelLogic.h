#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "game/level/LevelLogic.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace game {

// The level behaviour of a standard level: it creates the character at the start of the path,
// forwards taps to it once play has begun, and has the camera follow it.
class StandardLevelLogic : public LevelLogic {
 public:
  void PlayerSkippedMainMenu() override;
  void SetOffcet(engine::Vector3 offcet) { realtimeOffcet = offcet; }
  engine::Vector3 realtimeOffset() const { return realtimeOffcet; }

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  // Where the camera stands for the character now: the settings' offset along its axes.
  engine::Vector3 CameraTarget() const;

  engine::Ref<engine::Camera> mainCamera;
  engine::Ref<engine::Transform> mainCameraTransform;
  engine::Vector3 realtimeOffcet;
};

}  // namespace game
