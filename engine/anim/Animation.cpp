/*
 * Plays one clip at a time on an object's hierarchy, linking the component's own player to the
 * world's animation system. Playing starts the player and enters the component in the ticked list;
 * Tick advances it and leaves the list once the clip ends. OnEnable must join the system before it
 * plays, since system() gives null until then.
 */
#include <algorithm>
#include "engine/anim/Animation.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

void Animation::VisitFields(FieldVisitor& v) {
  v.Field("clip", clip);
  v.Field("clips", clips);
  v.Field("playAutomatically", playAutomatically);
  v.Field("unscaledTime", unscaledTime);
}

// The list is searched before the default clip, so its entry wins when both share a name.
AnimationClip* Animation::GetClip(std::string_view clipName) const {
  for (const auto& candidate : clips) {
    if (candidate && candidate->name() == clipName) return candidate.get();
  }
  if (clip && clip->name() == clipName) return clip.get();
  return nullptr;
}

bool Animation::Play() {
  return clip && PlayClip(*clip);
}

bool Animation::Play(std::string_view clipName) {
  AnimationClip* found = GetClip(clipName);
  return found && PlayClip(*found);
}

AnimationSystem* Animation::system() const {
  return membership_.joined ? &AnimationSystem::Of(world()) : nullptr;
}

bool Animation::PlayClip(const AnimationClip& played) {
  AnimationSystem* system = this->system();
  // While disabled, the player starts without the shared states and is not ticked until OnEnable.
  player_.Start(&played, gameObject(), system ? &system->clipStates_ : nullptr);
  if (system) system->Playing(*this);
  return true;
}

void Animation::Stop() {
  player_.Stop();
  if (AnimationSystem* system = this->system()) system->Stopped(*this);
}

bool Animation::IsPlaying(std::string_view clipName) const {
  const AnimationClip* current = player_.clip();
  return player_.playing() && current && current->name() == clipName;
}

void Animation::OnEnable() {
  AnimationSystem& system = AnimationSystem::Of(world());
  system.Add(*this);
  // Takes the largest track count, not the sum: a default with 3 and listed clips with 5 and 2
  // give 5.
  std::size_t tracks = clip ? clip->tracks.size() : 0;
  for (const auto& each : clips) {
    if (each) tracks = std::max(tracks, each->tracks.size());
  }
  system.clipStates_.Reserve(tracks);
  if (playAutomatically && clip) {
    Play();
  } else if (player_.playing()) {
    // A clip stopped in its tracks by disabling goes on from where it was.
    system.Playing(*this);
  }
}

// The player itself is not stopped, which lets OnEnable resume its clip.
void Animation::OnDisable() {
  if (AnimationSystem* system = this->system()) system->Remove(*this);
}

void Animation::Tick(float deltaTime) {
  const AnimationClip* current = player_.clip();
  if (!current) {
    Stop();
    return;
  }
  player_.Advance(deltaTime, current->wrapMode, *this);
  // Idle keys cost nothing: a clip that has ended (and was not restarted by one of its
  // events) leaves the ticked list.
  if (!player_.playing()) {
    // During an update this only nulls the list entry, so the system's indices stay valid.
    if (AnimationSystem* system = this->system()) system->Stopped(*this);
  }
}

}  // namespace engine
