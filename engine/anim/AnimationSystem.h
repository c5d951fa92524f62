#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/WorldSystem.h"

namespace engine {

class Animation;
class Animator;

// Advances a world's enabled Animation and Animator components in the Update hook, after the
// behaviours' Update: animators evaluate their state machines, and every playing clip poses its
// targets and fires its events. Components join when enabled and leave when disabled or
// destroyed; one enabled during the update waits for the next frame.
class AnimationSystem final : public WorldSystem {
 public:
  // The world's animation system; added on first use.
  static AnimationSystem& Of(World& world);

  SystemOrder order() const override { return SystemOrder::Animation; }

  void Update(World& world) override;

  void Add(Animation& animation);
  void Remove(Animation& animation);
  void Add(Animator& animator);
  void Remove(Animator& animator);

  std::size_t animationCount() const { return animationCount_; }
  std::size_t animatorCount() const { return animatorCount_; }

 private:
  template <class T>
  static void Join(std::vector<T*>& list, T& member, std::size_t& count);
  // True when it left a hole (during the update).
  template <class T>
  static bool Leave(std::vector<T*>& list, T& member, std::size_t& count, bool updating);

  // Leaving during the update leaves a hole, closed once the update is over.
  std::vector<Animation*> animations_;
  std::vector<Animator*> animators_;
  std::size_t animationCount_ = 0;
  std::size_t animatorCount_ = 0;
  bool updating_ = false;
  bool holes_ = false;
};

}  // namespace engine
