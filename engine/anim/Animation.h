#pragma once

#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

// Plays clips on its object's hierarchy, one at a time ("type": "Animation"). Clips are found
// by their asset name. Playing runs in the animation system's update, after the behaviours'
// Update; events reach OnAnimationEvent of this object's components. A stopped or finished clip
// leaves its targets where it last posed them.
class Animation : public Behaviour {
 public:
  // The switches first, so that they fit in the tail of Behaviour: a level holds thousands
  // of Animations.
  // Plays `clip` whenever the object becomes active (or the component enabled).
  bool playAutomatically = true;
  // Advances on unscaled time (menus that animate while the game is paused).
  bool unscaledTime = false;
  Ref<AnimationClip> clip;
  std::vector<Ref<AnimationClip>> clips;

  // The default clip from its start (a playing clip restarts). False without one.
  bool Play();
  // The named clip (among `clips` and the default) from its start. False when unknown.
  bool Play(std::string_view clipName);
  void Stop();
  // True from Play until a Once clip reaches its end or Stop is called.
  bool IsPlaying() const { return player_.playing(); }
  bool isPlaying() const { return player_.playing(); }
  bool IsPlaying(std::string_view clipName) const;

  // The clip of that name among `clips` and the default, or null.
  AnimationClip* GetClip(std::string_view clipName) const;
  // The clip last played (null before any).
  const AnimationClip* currentClip() const { return player_.clip(); }
  // Seconds since the current clip started.
  float time() const { return player_.time(); }

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimationSystem;
  void Tick(float deltaTime);
  bool PlayClip(const AnimationClip& clip);
  // The world's system while enabled (a member of it), else null. Found when asked rather than
  // kept: a level has an Animation on every key, and plays few of them at once.
  AnimationSystem* system() const;

  ClipPlayer player_;
  AnimationSystem::Membership membership_;
};

}  // namespace engine
