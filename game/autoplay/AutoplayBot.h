#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/Input.h"

namespace engine {
class GameObject;
class PathComponent;
}

namespace game {

class BonusKeyboard;
class Player;
class LevelLogic;

// Plays the game through its real input, as a player's finger would. It starts the level,
// looks ahead along the path, holds the pointer down over white keys and stars, lifts it
// before black keys and spinning obstacles, and steers around energy drains by dragging
// sideways. On a bonus level it presses the lit key where it is on the screen.
// The random kind presses and releases at random.
class AutoplayBot : public engine::InputSource {
 public:
  enum class Kind { Smart, Random };

  explicit AutoplayBot(Kind kind = Kind::Smart, std::uint32_t seed = 1);

  void Poll(const engine::World& world, engine::InputFrame& frame) override;

 private:
  struct Hazard {
    float from;  // path distances the hand must be up over
    float to;
  };
  struct Drain {
    float from;
    float to;
    float side;  // sideways offset of the drain's centre
  };

  void Press(engine::InputFrame& frame, engine::Vector2 at);
  // Taps a button of the screens where it is on the screen; false when it cannot be pressed.
  bool TapButton(const engine::World& world, engine::InputFrame& frame, const engine::GameObject* button);
  void Release(engine::InputFrame& frame);
  void PlayStandard(const engine::World& world, engine::InputFrame& frame, Player& player);
  void PlayBonus(const engine::World& world, engine::InputFrame& frame);
  void PlayRandom(const engine::World& world, engine::InputFrame& frame);
  void Survey(const engine::World& world, const LevelLogic& level);
  bool BlackKeyAt(const engine::World& world, const engine::PathComponent& path, float distance,
                  float sideways) const;
  float NextRandom();

  Kind kind_;
  std::uint64_t random_;
  bool held_ = false;
  int releaseIn_ = 0;  // frames until a tap's release
  float waitFrames_ = 0;
  const void* surveyed_ = nullptr;  // the level object whose obstacles are known
  engine::Ref<LevelLogic> level_;
  engine::Ref<BonusKeyboard> keyboard_;  // the bonus level's, found once
  std::vector<Hazard> hazards_;
  std::vector<Drain> drains_;
  int lastPressedNote_ = -1;  // the bonus melody note pressed last
};

}  // namespace game
