/*
 * Moves the character along the level's path by a travelled distance and turns what lies under it
 * into key presses. While _state is Walk, Update advances the distance, places the body, tests for
 * the end and only then casts a ray for a key. EndLevel switches _state to Wait and sets dance,
 * after which Update runs Dance instead. TapDown and TapUp set the finger flag that speed,
 * steering and pressing all read; Awake must have stored the hand and its resting height before
 * they can move it.
 */
#include "game/level/Player.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tweens.h"
#include "engine/platform/Log.h"
#include "game/audio/GameSounds.h"
#include "game/level/Final.h"
#include "game/level/Key.h"
#include "game/level/KeysGenerator.h"
#include "game/level/LevelLogic.h"
#include "game/level/StandardLevelLogic.h"
#include "game/progression/GameManager.h"
#include "game/progression/GameplaySettings.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_FinishScreen.h"

namespace game {

namespace {
const int HASH_SpeedUp = engine::Animator::StringToHash("SpeedUp");
const int HASH_Dance = engine::Animator::StringToHash("Dance");
constexpr float HAND_DIP = 0.124f;
constexpr float HAND_TWEEN_SECONDS = 0.1f;
constexpr float MAX_BOOST = 3;
}  // namespace

void Player::VisitFields(engine::FieldVisitor& v) {
  v.Field("maxMoving", maxMoving);
  v.Field("leftRightSpeed", leftRightSpeed);
  v.Field("layerMask", layerMask);
  v.Field("finalCameraOffcet", finalCameraOffcet);
}

void Player::Awake() {
  _animator = GetComponentInChildren<engine::Animator>();
  handTransform = transform().GetChild(0);
  if (engine::Transform* hand = handTransform.get()) {
    defaultHandLocalY = hand->localPosition().y;
  } else {
    engine::Log::Error("the character " + gameObject().name() + " has no body (first child)");
  }
}

void Player::Start() { keysGenerator = world().FindObjectOfType<KeysGenerator>(); }

void Player::TapDown() {
  if (auto* animator = _animator.get()) animator->SetBool(GameManager::HASH_ANIM_Walk, true);
  // The old tween is killed so that two never pull the hand at once. Both taps aim at heights
  // measured from the stored resting height, not the current one, so quick tapping cannot make the
  // hand drift.
  downTween.Kill();
  if (engine::Transform* hand = handTransform.get()) {
    downTween = engine::Tweens::LocalMoveY(*hand, defaultHandLocalY - HAND_DIP, HAND_TWEEN_SECONDS);
  }
  tapIsDown = true;
}

void Player::TapUp() {
  // On the bonus run the hand stays lowered and the walk animation goes on, but the finger flag
  // below is still cleared, which affects speed and steering.
  if (!isOnBonus) {
    if (auto* animator = _animator.get()) animator->SetBool(GameManager::HASH_ANIM_Walk, false);
    downTween.Kill();
    if (engine::Transform* hand = handTransform.get()) {
      downTween = engine::Tweens::LocalMoveY(*hand, defaultHandLocalY, HAND_TWEEN_SECONDS);
    }
  }
  tapIsDown = false;
}

void Player::Update() {
  float dt = world().time.deltaTime;
  if (_state == State::Walk) {
    Walk(dt);
  } else if (dance) {
    Dance(dt);
  }
}

void Player::Walk(float dt) {
  LevelLogic* level = LevelLogic::Instance.get();
  GameplaySettings* settings = GameplaySettings::Instance.get();
  if (!level || !settings) return;

  // Finger down: base speed plus the boost. Finger up: twice the base speed, no boost.
  float tap = tapIsDown ? 1.0f : 2.0f;
  // The factors multiply: a raised finger on the bonus run gives 2 * 2 = 4 times the base speed.
  // ParticlesPoolSystem::PrepareFor sizes its pools by that same 4, so change the two together.
  float bonus = isOnBonus ? 2.0f : 1.0f;
  distanceTravelled += boosSpeed + tap * (settings->mainPlayerMovingSpeed * dt * bonus);
  // Grown after the move, so this frame used the previous value. Holding for two seconds adds
  // 0.02.
  boosSpeed = tapIsDown ? engine::Mathf::Clamp(boosSpeed + dt * 0.01f, 0.0f, MAX_BOOST) : 0.0f;
  UpdatePositionOnPath();
  // The gameplay screen's bar follows the walk; it completes at the path's end.
  if (UIManager* ui = UIManager::Instance.get()) ui->ProgressBarUI(level->LevelProgress());

  // Returning here means no key is pressed on the frame that ends the level.
  if (distanceTravelled >= level->pathLength() || bonusStop) {
    EndLevel();
    return;
  }

  engine::Animator* animator = _animator.get();
  if (isOnBonus) {
    if (animator) animator->SetFloat(HASH_SpeedUp, 2);
    if (level->energyPercent <= 0) {
      if (animator) animator->SetFloat(HASH_SpeedUp, 0);
      // Read by the end check above, so the level ends on the next frame's walk.
      bonusStop = true;
    }
  } else if (animator) {
    animator->SetFloat(HASH_SpeedUp, boosSpeed + 1);
  }

  Key* key = GetPianoKey();
  if (!key) return;
  KeyType t = key->keyType;
  // The ray can meet the same key on many frames; one already marked as pressed is passed over, so
  // it costs no further energy.
  if (tapIsDown && !key->preess) {
    key->KeyPressed();
    if (t == KeyType::Bonus) {
      if (KeysGenerator* generator = keysGenerator.get()) {
        // The run's length sets the price of a key: with a bonusLength of 20 each takes 0.05, and
        // twenty of them use up a full bar of 1.
        level->RemoveEnergy(1.0f / static_cast<float>(generator->bonusLength));
      } else {
        engine::Log::Error("a bonus key was pressed on a level without a KeysGenerator");
      }
    } else if (t == KeyType::Black) {
      if (animator) animator->SetTrigger(GameManager::HASH_ANIM_Wrong);
      boosSpeed = 0;
      level->RemoveEnergy(1);
      PlayCharacterEffect();
    }
    level->PlayerPressedKey(t);
  }
  // Stands outside the press block so that it also works with the finger up. Such a key is not
  // pressed now: TapDown sets the flag, and the next frame's walk can press it.
  if (t == KeyType::Bonus) {
    // Walking onto the bonus run lowers the hand by itself, so every bonus key gets pressed.
    boosSpeed = 0;
    if (animator) animator->SetFloat(HASH_SpeedUp, 2);
    isOnBonus = true;
    TapDown();
  }
}

void Player::UpdatePositionOnPath() {
  LevelLogic* level = LevelLogic::Instance.get();
  engine::PathComponent* path = level ? level->_path() : nullptr;
  if (!path) return;
  engine::World& w = world();
  float dt = w.time.deltaTime;
  float mouseX = w.input.GetAxis("Mouse X");

  if (tapIsDown) {
    float a = engine::Mathf::Clamp(mouseX, -1.0f, 1.0f);
    // With an axis of 0.5, a frame of 0.02 s and a leftRightSpeed of 5 the offset changes by 0.05.
    // Lifting the finger keeps the offset reached.
    movingLeftRight += engine::Mathf::Clamp(a * dt * leftRightSpeed, -1.0f, 1.0f);
  }
  movingLeftRight = engine::Mathf::Clamp(movingLeftRight, -maxMoving, maxMoving);

  engine::Transform& t = transform();
  // Position and rotation are set afresh from the path each frame, so neither the sideways offset
  // nor the 90 degree roll below adds up. The offset has to come before the roll, since it reads
  // the up axis that the roll turns.
  t.SetPositionAndRotation(path->GetPointAtDistance(distanceTravelled, endOfPathInstruction),
                           path->GetRotationAtDistance(distanceTravelled, endOfPathInstruction));
  // The path's rotation has its up axis sideways: that is the steering direction. The roll
  // then stands the character upright.
  t.SetPosition(t.position() + t.up() * movingLeftRight);
  engine::Vector3 euler = t.eulerAngles();
  t.SetEulerAngles({euler.x, euler.y, euler.z + 90});

  if (engine::Transform* hand = handTransform.get()) {
    // A drag of 0.1 at a leftRightSpeed of 5 asks for 15 degrees; a raised finger asks for 0, so
    // the hand swings back to straight.
    float yaw = tapIsDown ? engine::Mathf::Clamp(mouseX * 30 * leftRightSpeed, -30.0f, 30.0f) : 0.0f;
    hand->SetLocalRotation(engine::Lerp(hand->localRotation(), engine::Quaternion::Euler(0, yaw, 0),
                                        engine::Mathf::Clamp01(dt * 5)));
  }
}

Key* Player::GetPianoKey() {
  engine::Transform& t = transform();
  // Starts one unit above the character and points down through it, to find what it stands over.
  engine::Ray ray{t.position() + t.up(), -t.up()};
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(world(), ray, hit, engine::Mathf::Infinity, layerMask.value)) {
    return nullptr;
  }
  if (!hit.collider) return nullptr;
  engine::GameObject& object = hit.collider->gameObject();
  if (object.CompareTag("DestroyEnergy")) {
    // A drain empties the bar on every frame it is under the ray, whatever the finger does.
    if (auto* clip = object.GetComponentInParent<engine::Animation>()) clip->Play();
    if (LevelLogic* level = LevelLogic::Instance.get()) level->RemoveEnergy(1);
    PlayCharacterEffect();
    return nullptr;
  }
  // Null when neither the object hit nor a parent has a Key; Walk then presses nothing.
  return object.GetComponentInParent<Key>();
}

void Player::PlayCharacterEffect() {
  if (auto* effect = GetComponentInChildren<engine::ParticleSystem>()) effect->Play();
}

// --- the end of the level ---

void Player::EndLevel() {
  if (auto* animator = _animator.get()) animator->SetFloat(HASH_SpeedUp, 0);
  // Leaving Walk keeps this from running again on the next frame.
  _state = State::Wait;
  dance = true;
  if (LevelLogic* level = LevelLogic::Instance.get()) level->BeginLevelEnd();
}

void Player::Dance(float dt) {
  engine::Transform* hand = handTransform.get();
  if (hand) {
    hand->SetLocalRotation(engine::Lerp(hand->localRotation(), engine::Quaternion::Euler(0, 180, 0),
                                        engine::Mathf::Clamp01(dt * 10)));
  }
  LevelLogic* level = LevelLogic::Instance.get();
  float depth = 1;
  // True when the path was walked to its end. A bonus run that ran out of energy earlier skips
  // this block: the character dances where it stopped, with the hand at depth 1 instead of 0.4.
  if (level && distanceTravelled >= level->pathLength()) {
    // A flag rather than a null test, so a level lacking one of these objects is searched, and the
    // error logged, only once.
    if (!danceLookedUp_) {
      danceLookedUp_ = true;
      danceLevel_ = world().FindObjectOfType<StandardLevelLogic>();
      danceFinal_ = world().FindObjectOfType<Final>();
      danceFinish_ = world().FindWithTag("Finish");
      if (!danceFinish_) engine::Log::Error("the level has no object tagged Finish");
    }
    if (StandardLevelLogic* standard = danceLevel_.get()) standard->SetOffcet(finalCameraOffcet);
    if (Final* final = danceFinal_.get()) final->StartCannons();
    if (engine::GameObject* finish = danceFinish_.get()) {
      engine::Transform& t = transform();
      // Each frame covers a share of what remains: at 0.02 s, a fifth of the turn and a tenth of
      // the way. The clamp keeps a long frame from overshooting.
      t.SetRotation(engine::Lerp(t.rotation(), finish->transform().rotation(),
                                 engine::Mathf::Clamp01(dt * 10)));
      t.SetPosition(engine::Lerp(t.position(), finish->transform().position(),
                                 engine::Mathf::Clamp01(dt * 5)));
    }
    depth = 0.4f;
  }
  if (hand) {
    hand->SetLocalPosition(
        engine::Lerp(hand->localPosition(), engine::Vector3{0, 0.13f, depth}, engine::Mathf::Clamp01(dt * 5)));
  }
  if (auto* animator = _animator.get()) animator->Play(HASH_Dance);
}

void Player::Dead() {
  // dead_ is set further down, so a repeated call does not play the sound again.
  if (!dead_) sounds::Death(transform().position());
  if (GameManager* manager = GameManager::Instance.get()) manager->SetPlayerWon(false);
  if (auto* finish = world().FindObjectOfType<UI_FinishScreen>()) finish->ShowScreen();
  // The animator has to let go of the body before physics takes over, or it would go on posing the
  // parts that should fall.
  if (auto* animator = _animator.get()) animator->SetEnabled(false);
  std::vector<engine::Rigidbody*> bodies;
  GetComponentsInChildren<engine::Rigidbody>(bodies);
  for (engine::Rigidbody* body : bodies) {
    body->SetIsKinematic(false);
    body->AddForce({0, 5, 0}, engine::ForceMode::Impulse);
  }
  dead_ = true;
  SetEnabled(false);
}

}  // namespace game
