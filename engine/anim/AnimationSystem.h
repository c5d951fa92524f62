#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/anim/ClipPlayer.h"
#include "engine/core/WorldSystem.h"

namespace engine {

class Animation;
class Animator;

// Advances a world's Animation and Animator components in the Update hook, after the
// behaviours' Update: animators evaluate their state machines, and every playing clip poses its
// targets and fires its events.
//
// Only members with something to do are visited: an Animation while a clip plays, an Animator
// while enabled (its state's time always runs). A level holds thousands of keys whose press
// clips are idle, and a frame's cost must not grow with them. Members tick in
// the order they were enabled (re-enabling one puts it last), whenever they started playing;
// one enabled during the update waits for the next frame, and one that starts playing during
// the update still ticks in it when its turn is yet to come.
class AnimationSystem final : public WorldSystem {
 public:
  // The world's animation system; added on first use.
  static AnimationSystem& Of(World& world);

  SystemOrder order() const override { return SystemOrder::Animation; }

  void Update(World& world) override;

  // Enabled members.
  std::size_t animationCount() const { return animations_.members; }
  std::size_t animatorCount() const { return animators_.members; }
  // Members visited by the update.
  std::size_t tickingAnimationCount() const { return animations_.ticking; }
  std::size_t tickingAnimatorCount() const { return animators_.ticking; }
  // The playing states the Animations' players take while they play.
  const ClipStatePool& clipStates() const { return clipStates_; }

 private:
  friend class Animation;
  friend class Animator;

  // Where a member stands: its place in enable order, and whether it is in the ticked list.
  // One word: a level holds thousands of Animations.
  struct Membership {
    std::uint64_t stamp : 62 = 0;
    std::uint64_t joined : 1 = false;
    std::uint64_t ticking : 1 = false;
  };

  // The ticking members of one kind, sorted by stamp. Leaving during the update leaves a hole,
  // closed once the update is over.
  template <class T>
  struct TickList {
    struct Entry {
      std::uint64_t stamp;
      T* member;
    };
    std::vector<Entry> entries;
    std::size_t members = 0;
    std::size_t ticking = 0;
    std::size_t cursor = 0;  // the entry being ticked, while updating
    bool holes = false;
    bool grew = false;  // made room for more members since the last update
  };
  static constexpr std::size_t TRIM_MARGIN = 64;

  template <class T>
  void Join(TickList<T>& list, T& member);
  template <class T>
  void Leave(TickList<T>& list, T& member);
  template <class T>
  void StartTicking(TickList<T>& list, T& member);
  template <class T>
  void StopTicking(TickList<T>& list, T& member);
  template <class T>
  void Tick(TickList<T>& list, float scaled, float unscaled);
  template <class T>
  static void CloseHoles(TickList<T>& list);
  template <class T>
  static void Trim(TickList<T>& list);

  void Add(Animation& animation);
  void Remove(Animation& animation);
  void Playing(Animation& animation);
  void Stopped(Animation& animation);
  void Add(Animator& animator);
  void Remove(Animator& animator);
  void Ticking(Animator& animator);

  ClipStatePool clipStates_;
  TickList<Animator> animators_;
  TickList<Animation> animations_;
  std::uint64_t nextStamp_ = 1;
  // Members stamped after the update began joined during it: they wait for the next frame.
  std::uint64_t lastStampBeforeUpdate_ = 0;
  bool updating_ = false;
};

}  // namespace engine
