#include "engine/anim/AnimationSystem.h"

#include <algorithm>
#include <memory>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"

namespace engine {

template <class T>
void AnimationSystem::Join(std::vector<T*>& list, T& member, std::size_t& count) {
  if (member.registered_) return;
  member.registered_ = true;
  list.push_back(&member);
  ++count;
}

template <class T>
bool AnimationSystem::Leave(std::vector<T*>& list, T& member, std::size_t& count, bool updating) {
  if (!member.registered_) return false;
  member.registered_ = false;
  --count;
  auto found = std::find(list.begin(), list.end(), &member);
  if (found == list.end()) return false;
  if (updating) {
    *found = nullptr;
    return true;
  }
  list.erase(found);
  return false;
}

AnimationSystem& AnimationSystem::Of(World& world) {
  if (auto* existing = world.GetSystem<AnimationSystem>()) return *existing;
  return world.AddSystem(std::make_unique<AnimationSystem>());
}

void AnimationSystem::Add(Animation& animation) {
  Join(animations_, animation, animationCount_);
}
void AnimationSystem::Add(Animator& animator) {
  Join(animators_, animator, animatorCount_);
}

void AnimationSystem::Remove(Animation& animation) {
  holes_ |= Leave(animations_, animation, animationCount_, updating_);
}
void AnimationSystem::Remove(Animator& animator) {
  holes_ |= Leave(animators_, animator, animatorCount_, updating_);
}

void AnimationSystem::Update(World& world) {
  updating_ = true;
  const float scaled = world.time.deltaTime;
  const float unscaled = world.time.unscaledDeltaTime;
  // Counts taken first: members that join meanwhile start next frame.
  const std::size_t animators = animators_.size();
  for (std::size_t i = 0; i < animators; ++i) {
    if (Animator* animator = animators_[i])
      animator->Tick(animator->unscaledTime ? unscaled : scaled);
  }
  const std::size_t animations = animations_.size();
  for (std::size_t i = 0; i < animations; ++i) {
    Animation* animation = animations_[i];
    if (animation && animation->IsPlaying()) {
      animation->Tick(animation->unscaledTime ? unscaled : scaled);
    }
  }
  updating_ = false;
  if (holes_) {
    std::erase(animations_, nullptr);
    std::erase(animators_, nullptr);
    holes_ = false;
  }
}

}  // namespace engine
