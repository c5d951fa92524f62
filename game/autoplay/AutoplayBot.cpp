/*
 * Fills in each frame's pointer input from the state of the level, so that the game is driven as
 * by a finger. Poll first counts down a pending tap, then handles a level change and the screens,
 * and last hands the frame to random, standard or bonus play. All presses and releases go through
 * Press and Release, which keep held_ in step with the frame's flags. A releaseIn_ above 0 marks a
 * tap in progress, which the play methods let run out before they act. Standard play also needs a
 * survey of the level, taken once before its first decision there.
 */
#include "game/autoplay/AutoplayBot.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/path/PathComponent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/level/BonusKeyboard.h"
#include "game/level/BonusPianoKey.h"
#include "game/level/Key.h"
#include "game/level/LevelLogic.h"
#include "game/level/Player.h"
#include "game/level/RotatingObstacle.h"
#include "game/progression/GameManager.h"
#include "game/progression/GameplaySettings.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_FinishScreen.h"
#include "game/ui/UI_LaunchScreen.h"

namespace game {

namespace {
// How far the hand reaches along the path around the character's point, in world units: an
// obstacle closer than this to the hand's point must find the hand up.
constexpr float REACH_AHEAD = 1.2f;
constexpr float REACH_BEHIND = 0.8f;
// Frames between a bonus key lighting and the bot's press: a quick but human reaction.
constexpr int BONUS_REACTION_FRAMES = 9;
}  // namespace

// The seed is mixed into a constant because xorshift can never leave an all-zero state. A 32-bit
// seed reaches only the low half of the constant, so the state starts nonzero for every seed.
AutoplayBot::AutoplayBot(Kind kind, std::uint32_t seed)
    : kind_(kind), random_(0x9E3779B97F4A7C15ull ^ seed) {
  // Room for the obstacles of the shipped levels, so that surveying a new level in play (the
  // bot stands in for a finger) does not allocate; a level with more grows the lists once.
  constexpr std::size_t USUAL_OBSTACLES = 64;
  hazards_.reserve(USUAL_OBSTACLES);
  drains_.reserve(USUAL_OBSTACLES);
}

float AutoplayBot::NextRandom() {
  // xorshift64*: the bot keeps its own sequence so that it never shifts the game's.
  random_ ^= random_ >> 12;
  random_ ^= random_ << 25;
  random_ ^= random_ >> 27;
  // The product wraps at 64 bits by design. Its top 24 bits divided by 2^24 fit a float exactly,
  // so the result is at least 0 and always below 1.
  return static_cast<float>((random_ * 2685821657736338717ull) >> 40) / static_cast<float>(1 << 24);
}

void AutoplayBot::Press(engine::InputFrame& frame, engine::Vector2 at) {
  frame.pointerPosition = at;
  frame.pointerMoved = true;
  // A press while the pointer is already held only moves it; pointerDown is raised just on the
  // change from up to down.
  if (held_) return;
  frame.pointerDown = true;
  frame.pointerHeld = true;
  held_ = true;
}

bool AutoplayBot::TapButton(const engine::World& world, engine::InputFrame& frame,
                            const engine::GameObject* button) {
  if (!button || held_ || releaseIn_ > 0 || !engine::EventSystem::IsClickable(world, *button)) return false;
  std::optional<engine::Vector2> at = engine::EventSystem::ScreenPointOf(*button);
  if (!at) return false;
  Press(frame, *at);
  // Poll counts this down at its start: 2 becomes 1 on the next frame and 0 on the one after,
  // which releases. The button is thus held for two frames.
  releaseIn_ = 2;
  return true;
}

void AutoplayBot::Release(engine::InputFrame& frame) {
  // Callers need not check whether the pointer is down: without a press there is no pointerUp to
  // report.
  if (!held_) return;
  frame.pointerUp = true;
  frame.pointerHeld = false;
  held_ = false;
}

void AutoplayBot::Poll(const engine::World& world, engine::InputFrame& frame) {
  // Done ahead of all the early returns below, so a tap ends on time even if the level or the
  // screen changes meanwhile.
  if (releaseIn_ > 0 && --releaseIn_ == 0) Release(frame);
  GameManager* manager = GameManager::Instance.get();
  LevelLogic* level = LevelLogic::Instance.get();
  engine::Vector2 centre{world.screen.width * 0.5f, world.screen.height * 0.4f};
  if (!manager || !level) {
    Release(frame);
    return;
  }
  if (level != level_.get()) {
    level_ = level;
    surveyed_ = nullptr;
    // Without this, a note with the same number in the next bonus level would count as already
    // pressed.
    lastPressedNote_ = -1;
    waitFrames_ = 0;
    // A long hold is dropped with the old level, while a tap in progress is left to its own
    // countdown.
    if (releaseIn_ == 0) Release(frame);
  }
  // The screens: the continue button once a level has ended, the start button before play.
  if (UIManager* ui = UIManager::Instance.get()) {
    if (UI_FinishScreen* finish = ui->ui_FinishScreen.get();
        finish && TapButton(world, frame, finish->continueButton.get())) {
      return;
    }
    // A level without a main player is taken as a bonus level. It skips the launch button and is
    // started by the tap at the centre further down.
    bool bonus = !level->mainPlayer();
    if (manager->currentControlState == GameManager::ControlState::TapOff && !bonus) {
      if (UI_LaunchScreen* launch = ui->ui_LaunchScreen.get()) TapButton(world, frame, launch->startGameplayButton.get());
      return;
    }
  }
  if (kind_ == Kind::Random) {
    PlayRandom(world, frame);
    return;
  }
  if (manager->currentControlState == GameManager::ControlState::TapOff) {
    // Start the level with a tap.
    if (!held_ && releaseIn_ == 0) {
      Press(frame, centre);
      releaseIn_ = 2;
    }
    return;
  }
  if (releaseIn_ > 0) return;
  if (level->mainPlayer()) {
    Player& player = *level->mainPlayer();
    if (player.isDead() || player.isDancing() || player._state != Player::State::Walk) {
      Release(frame);
      return;
    }
    PlayStandard(world, frame, player);
  } else {
    PlayBonus(world, frame);
  }
}

// Turns each obstacle and drain into a stretch of path distance, so that play compares plain
// numbers each frame instead of searching the world. Positions are those at the time of the
// survey; later movement along the path is not followed.
void AutoplayBot::Survey(const engine::World& world, const LevelLogic& level) {
  surveyed_ = &level;
  hazards_.clear();
  drains_.clear();
  engine::PathComponent* path = level._path();
  if (!path) return;
  world.ForEachInHierarchy([&](engine::GameObject& object) {
    if (object.GetComponent<RotatingObstacle>()) {
      float along = path->GetClosestDistanceAlongPath(object.transform().position());
      float radius = 0.5f;
      if (auto* collider = object.GetComponent<engine::Collider>()) {
        engine::Vector3 size = collider->bounds().size();
        // Half the largest side is used whichever way it points, because the obstacle is measured
        // at one angle only. Bounds of 3 x 1 x 0.5 give a radius of 1.5.
        radius = std::max({size.x, size.y, size.z}) * 0.5f;
      }
      hazards_.push_back({along - radius - REACH_BEHIND, along + radius + REACH_AHEAD});
    }
    if (object.CompareTag("DestroyEnergy")) {
      engine::Vector3 position = object.transform().position();
      float along = path->GetClosestDistanceAlongPath(position);
      engine::Quaternion rotation = path->GetRotationAtDistance(along);
      // The signed offset is measured along the path rotation's up, the same axis on which
      // BlackKeyAt shifts its point, so the two can be compared with the player's sideways offset.
      float side = engine::Dot(position - path->GetPointAtDistance(along),
                               rotation * engine::Vector3::up());
      float half = 0.75f;
      if (auto* collider = object.GetComponent<engine::Collider>()) {
        engine::Vector3 size = collider->bounds().size();
        half = std::max(size.x, size.z) * 0.5f;
      }
      drains_.push_back({along - half, along + half, side});
    }
    return true;
  });
}

bool AutoplayBot::BlackKeyAt(const engine::World& world, const engine::PathComponent& path,
                             float distance, float sideways) const {
  engine::Quaternion rotation = path.GetRotationAtDistance(distance);
  engine::Vector3 point = path.GetPointAtDistance(distance) + rotation * engine::Vector3::up() * sideways;
  // The character stands rolled a quarter turn: its up is the path rotation's left.
  engine::Vector3 up = -(rotation * engine::Vector3::right());
  engine::RaycastHit hit;
  Player* player = level_ ? level_->mainPlayer() : nullptr;
  int mask = player ? player->layerMask.value : -1;
  // The ray starts one unit above the point and looks back down through it, using the player's own
  // layer mask. Only the nearest hit counts, so anything else on those layers lying over a key
  // hides it. A black key that is already pressed gives false.
  if (!engine::Physics::Raycast(world, engine::Ray{point + up, -up}, hit, engine::Mathf::Infinity, mask))
    return false;
  if (!hit.collider) return false;
  Key* key = hit.collider->GetComponentInParent<Key>();
  return key && key->keyType == KeyType::Black && !key->preess;
}

void AutoplayBot::PlayStandard(const engine::World& world, engine::InputFrame& frame, Player& player) {
  LevelLogic* level = level_.get();
  GameplaySettings* settings = GameplaySettings::Instance.get();
  engine::PathComponent* path = level ? level->_path() : nullptr;
  if (!path || !settings) return;
  if (surveyed_ != level) Survey(world, *level);

  float dt = world.time.deltaTime;
  float bonus = player.isOnBonusRun() ? 2.0f : 1.0f;
  float step = settings->mainPlayerMovingSpeed * dt * bonus;
  float d = player.distanceTravelled;
  // With d = 10, a boost of 0.5 and a step of 0.1, nextDown is 10.6 and afterDown 10.7. The hazard
  // test below adds one more step, so the hand lifts for a hazard that starts at 10.8 or before.
  float nextDown = d + player.boost() + step;  // where a held finger puts the hand this frame
  float afterDown = nextDown + step;           // and the frame after

  bool lift = false;
  for (const Hazard& hazard : hazards_) {
    if (hazard.to >= d && hazard.from <= afterDown + step) lift = true;
  }
  float side = player.sidewaysOffset();
  // On a bonus run the pointer is released below whatever lies ahead, so the two ray casts are
  // skipped.
  if (!lift && !player.isOnBonusRun()) {
    lift = BlackKeyAt(world, *path, nextDown, side) || BlackKeyAt(world, *path, afterDown, side);
  }

  // Keep to the side away from any drain ahead; the middle otherwise.
  float target = 0;
  for (const Drain& drain : drains_) {
    // A drain matters from 14 units ahead until half a unit after it is passed. One at side 0.3
    // sends the target to 90 percent of the maximum offset on the negative side.
    if (drain.to >= d - 0.5f && drain.from <= d + 14) {
      target = (drain.side > 0 ? -1.0f : 1.0f) * player.maxSidewaysOffset() * 0.9f;
    }
  }

  engine::Vector2 pointer = frame.pointerPosition;
  if (lift || player.isOnBonusRun()) {
    Release(frame);
    frame.pointerPosition = {world.screen.width * 0.5f, pointer.y};
    frame.pointerMoved = true;
    return;
  }
  if (!held_) {
    Press(frame, {world.screen.width * 0.5f, world.screen.height * 0.4f});
    return;
  }
  // Steer: the offset moves by (pointer pixels × 0.1, clamped to ±1) × dt × leftRightSpeed.
  float error = target - side;
  float perFrame = dt * player.leftRightSpeed;
  if (std::fabs(error) > 0.02f && perFrame > 0) {
    // Ten pixels give the full rate. With perFrame 0.1, an error of 0.05 gives a = 0.5 and a drag
    // of 5 pixels, while an error of 0.5 is clamped to 1 and drags 10. Errors up to 0.02 are left
    // alone, so the pointer does not tremble around the target.
    float a = engine::Mathf::Clamp(error / perFrame, -1.0f, 1.0f);
    frame.pointerPosition = {pointer.x + a * 10.0f, pointer.y};
    frame.pointerMoved = true;
  }
}

void AutoplayBot::PlayBonus(const engine::World& world, engine::InputFrame& frame) {
  BonusKeyboard* keyboard = keyboard_.get();
  if (!keyboard) {
    keyboard = world.FindObjectOfType<BonusKeyboard>();
    keyboard_ = keyboard;
  }
  engine::Camera* camera = engine::Camera::main(world);
  if (!keyboard || !camera) return;
  BonusPianoKey* lit = keyboard->litKey();
  int note = keyboard->currentNote();
  if (!lit || note == lastPressedNote_) {
    waitFrames_ = 0;
    return;
  }
  // Counts the frames for which an unpressed note stays lit and presses on the ninth. Storing the
  // note afterwards keeps a key that is still lit from being pressed twice.
  if (++waitFrames_ < BONUS_REACTION_FRAMES) return;
  engine::Vector3 screen = camera->WorldToScreenPoint(lit->PressPosition());
  Press(frame, {screen.x, screen.y});
  releaseIn_ = 2;
  lastPressedNote_ = note;
  waitFrames_ = 0;
}

// Chances are per frame: a hold ends with 5 percent, about 20 frames on average, and a new press
// comes with 4 percent, about 25 frames. While a tap is pending no number is drawn.
void AutoplayBot::PlayRandom(const engine::World& world, engine::InputFrame& frame) {
  if (releaseIn_ > 0) return;
  float chance = NextRandom();
  if (held_) {
    if (chance < 0.05f) Release(frame);
  } else if (chance < 0.04f) {
    Press(frame, {NextRandom() * world.screen.width, NextRandom() * world.screen.height});
    // NextRandom stays below 1, so the cast gives 0 to 2 and the tap lasts 1 to 3 frames.
    if (NextRandom() < 0.3f) releaseIn_ = 1 + static_cast<int>(NextRandom() * 3);
  }
  if (held_ && NextRandom() < 0.3f) {
    frame.pointerPosition = {frame.pointerPosition.x + (NextRandom() - 0.5f) * 40.0f,
                             frame.pointerPosition.y};
    frame.pointerMoved = true;
  }
}

}  // namespace game
