#pragma once

#include <cstdint>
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

// Plays one clip at a time on the hierarchy of the component that owns it (an Animation or an
// Animator). It binds the clip's tracks to objects by path, keeps each target's rest pose (its
// placement when first animated by this player; taken again if something else moved the
// target between plays), and fires the events that playback passes. Its buffers grow to the
// largest clip played and are reused, so playing allocates nothing once warmed up.
class ClipPlayer {
 public:
  // From the beginning. Without a clip only the time runs (an empty animator state).
  void Start(const AnimationClip* clip, GameObject& root);
  // Makes room for clips of up to this many tracks, so that the first play allocates nothing
  // (a key's press clip first plays in the middle of a level).
  void Reserve(std::size_t tracks);
  void Stop() {
    playing_ = false;
    ++serial_;
  }

  // Moves playback on by `deltaTime` seconds of clip time, poses the targets and then fires the
  // events passed, on the owner's object. A handler may stop or restart this player, or
  // disable the owner: the events left of this step are then dropped. A Once clip stops here
  // once it reaches its end, posed at its last frame.
  void Advance(float deltaTime, WrapMode mode, const Behaviour& owner);

  bool playing() const { return playing_; }
  // Seconds since the start, not wrapped.
  float time() const { return time_; }
  const AnimationClip* clip() const;

 private:
  struct Rest {
    RefBase ref;
    Transform* target = nullptr;
    RestPose pose;
    std::uint32_t writtenVersion = 0;
  };

  int RestFor(Transform& target);
  void RefreshRests();
  void Pose(const AnimationClip& clip, float clipTime);
  void FireEvents(const AnimationClip& clip, float from, float to, bool first, WrapMode mode,
                  const Behaviour& owner);
  bool Fire(const AnimationEvent& event, std::uint32_t serial, const Behaviour& owner);

  RefBase clip_;
  float time_ = 0;
  std::uint32_t serial_ = 0;
  bool playing_ = false;
  bool fresh_ = false;
  // Every animated key has these: from the object blocks rather than the general heap.
  // Per track: index into rests_, -1 when unbound.
  std::vector<int, object_memory::Allocator<int>> bindings_;
  std::vector<Rest, object_memory::Allocator<Rest>> rests_;
};

}  // namespace engine
