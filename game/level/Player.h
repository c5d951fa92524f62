#pragma once

#include <array>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/path/PathComponent.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace game {

class Key;
class KeysGenerator;
class StandardLevelLogic;
class Final;

// The character: it walks the level's path at a speed that depends on the finger, steers while
// the finger is down and dragged, presses the key under a lowered hand, runs the bonus run at
// the path's end, dances at the end of the level and falls as a ragdoll when it dies.
class Player : public engine::Behaviour {
 public:
  enum class State : int { Wait, Walk };
  // Past the path's end the character stays at its end point, turned as at the end.
  static constexpr engine::EndOfPathInstruction endOfPathInstruction =
      engine::EndOfPathInstruction::Stop;

  engine::Ref<engine::Animator> _animator;
  State _state = State::Wait;
  float distanceTravelled = 0;
  engine::TweenHandle downTween;
  float defaultHandLocalY = 0;
  engine::Ref<engine::Transform> handTransform;
  float leftRightSpeed = 5;
  engine::Ref<KeysGenerator> keysGenerator;
  bool tapIsDown = false;
  engine::LayerMask layerMask;
  engine::Vector3 finalCameraOffcet;

  void PlayerSkippedMainMenu() { _state = State::Walk; }
  void TapDown();
  void TapUp();
  void UpdatePositionOnPath();
  Key* GetPianoKey();
  void Dead();

  bool isOnBonusRun() const { return isOnBonus; }
  bool isDancing() const { return dance; }
  bool hasStoppedOnBonus() const { return bonusStop; }
  bool isDead() const { return dead_; }
  float sidewaysOffset() const { return movingLeftRight; }
  float maxSidewaysOffset() const { return maxMoving; }
  float boost() const { return boosSpeed; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  void Walk(float dt);
  void EndLevel();
  void Dance(float dt);
  void PlayCharacterEffect();

  float maxMoving = 1.2f;
  float movingLeftRight = 0;
  float boosSpeed = 0;
  bool isOnBonus = false;
  bool dance = false;
  bool bonusStop = false;
  bool dead_ = false;
  // Looked up once the dance begins.
  engine::Ref<StandardLevelLogic> danceLevel_;
  engine::Ref<Final> danceFinal_;
  engine::Ref<engine::GameObject> danceFinish_;
  bool danceLookedUp_ = false;
};

constexpr auto EnumNames(Player::State) { return std::array<std::string_view, 2>{"Wait", "Walk"}; }

}  // namespace game
