#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Ref.h"

namespace engine {

class Behaviour;
class GameObject;
class Transform;

// Sends an animation event to every component of an object (not to its children).
void SendAnimationEvent(GameObject& object, std::string_view function);

class ClipStatePool;

// What a player keeps of its targets while it plays, and after it while a target is off the
// rest pose the player took (see ClipPlayer).
struct ClipPlayState {
  struct Rest {
    RefBase ref;
    Transform* target = nullptr;
    RestPose pose;
    std::uint32_t writtenVersion = 0;
  };
  // From the object blocks rather than the general heap.
  // Per track: index into rests, -1 when unbound.
  std::vector<int, object_memory::Allocator<int>> bindings;
  std::vector<Rest, object_memory::Allocator<Rest>> rests;
  // The pool it is lent from (null: the player's own), and the next free state there.
  ClipStatePool* pool = nullptr;
  ClipPlayState* nextFree = nullptr;

  void Reserve(std::size_t tracks) {
    bindings.reserve(tracks);
    rests.reserve(tracks);
  }
};

// Playing states for many players whose clips play now and then (a level's thousands of keys,
// of which a few play at once). A player takes a state when it starts and gives it back once it
// has stopped with every target on its rest pose, where a new state would find them. Made
// while players are enabled (at load), so that play takes and gives back without allocating;
// only more players off their rest poses at once than the pool has states make another.
class ClipStatePool {
 public:
  // At most this many states are made ahead.
  static constexpr std::size_t ROOM = 64;

  ClipStatePool() = default;
  ClipStatePool(const ClipStatePool&) = delete;
  ClipStatePool& operator=(const ClipStatePool&) = delete;

  // For one more player of clips of up to `tracks` tracks.
  void Reserve(std::size_t tracks);
  ClipPlayState* Take();
  void Give(ClipPlayState* state);

  std::size_t stateCount() const { return states_.size(); }
  std::size_t freeCount() const { return free_; }

 private:
  ClipPlayState* Make();

  std::vector<std::unique_ptr<ClipPlayState>> states_;
  ClipPlayState* firstFree_ = nullptr;
  std::size_t free_ = 0;
  std::size_t tracks_ = 0;
};

// Plays one clip at a time on the hierarchy of the component that owns it (an Animation or an
// Animator). It binds the clip's tracks to objects by path, keeps each target's rest pose (its
// placement when first animated by this player; taken again if something else moved the
// target between plays), and fires the events that playback passes. Its buffers grow to the
// largest clip played and are reused, so playing allocates nothing once warmed up.
class ClipPlayer {
 public:
  ClipPlayer() = default;
  ClipPlayer(const ClipPlayer&) = delete;
  ClipPlayer& operator=(const ClipPlayer&) = delete;
  ~ClipPlayer();

  // From the beginning. Without a clip only the time runs (an empty animator state). A player
  // without a state of its own takes one from `pool` (or makes its own when there is none).
  void Start(const AnimationClip* clip, GameObject& root, ClipStatePool* pool = nullptr);
  // A state of its own with room for clips of up to this many tracks, so that the first play
  // allocates nothing.
  void Reserve(std::size_t tracks);
  void Stop();

  // Moves playback on by `deltaTime` seconds of clip time, poses the targets and then fires the
  // events passed, on the owner's object. A handler may stop or restart this player, or
  // disable the owner: the events left of this step are then dropped. A Once clip stops here
  // once it reaches its end, posed at its last frame.
  void Advance(float deltaTime, WrapMode mode, const Behaviour& owner);

  bool playing() const { return playing_; }
  // Holds a state lent by a pool.
  bool holdsPooledState() const { return state_ && state_->pool; }
  // Seconds since the start, not wrapped.
  float time() const { return time_; }
  const AnimationClip* clip() const;

 private:
  using Rest = ClipPlayState::Rest;

  int RestFor(Transform& target);
  void RefreshRests();
  void Pose(const AnimationClip& clip, float clipTime);
  void FireEvents(const AnimationClip& clip, float from, float to, bool first, WrapMode mode,
                  const Behaviour& owner);
  bool Fire(const AnimationEvent& event, std::uint32_t serial, const Behaviour& owner);
  // A stopped player gives a lent state back once every target is on its rest pose: taking
  // the rest poses again then finds the same ones.
  void GiveBackAtRest();

  RefBase clip_;
  ClipPlayState* state_ = nullptr;
  float time_ = 0;
  std::uint32_t serial_ = 0;
  bool playing_ = false;
  bool fresh_ = false;
};

}  // namespace engine
