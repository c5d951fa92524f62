#include "engine/anim/AnimationSystem.h"

#include <algorithm>
#include <memory>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"

namespace engine {

AnimationSystem& AnimationSystem::Of(World& world) {
  if (auto* existing = world.GetSystem<AnimationSystem>()) return *existing;
  return world.AddSystem(std::make_unique<AnimationSystem>());
}

template <class T>
void AnimationSystem::Join(TickList<T>& list, T& member) {
  Membership& m = member.membership_;
  if (m.joined) return;
  m.joined = true;
  m.stamp = nextStamp_++;
  ++list.members;
  // Room for every member to play at once, made as they are enabled (at load), so that a clip
  // started in play never grows the list.
  if (list.entries.capacity() < list.members) {
    list.entries.reserve(2 * list.members);
    list.grew = true;
  }
}

template <class T>
void AnimationSystem::Leave(TickList<T>& list, T& member) {
  Membership& m = member.membership_;
  if (!m.joined) return;
  // Takes the entry out as well, so the list keeps no pointer to a member that has left.
  StopTicking(list, member);
  m.joined = false;
  --list.members;
}

template <class T>
void AnimationSystem::StartTicking(TickList<T>& list, T& member) {
  Membership& m = member.membership_;
  if (!m.joined || m.ticking) return;
  m.ticking = true;
  ++list.ticking;
  // Before any hole of the same member, so that one restarted from its own tick is not
  // ticked twice in one update.
  auto place = std::lower_bound(list.entries.begin(), list.entries.end(), m.stamp,
                                [](const auto& entry, std::uint64_t s) { return entry.stamp < s; });
  const auto index = static_cast<std::size_t>(place - list.entries.begin());
  list.entries.insert(place, {m.stamp, &member});
  // An insertion at or before the cursor pushes the current entry one place on, and the cursor
  // must follow or that entry would be ticked again: at cursor 2, inserting at 1 moves it to 3.
  // Shifting the cursor of a list not being walked does no harm, as Tick starts from 0.
  if (updating_ && index <= list.cursor) ++list.cursor;
}

template <class T>
void AnimationSystem::StopTicking(TickList<T>& list, T& member) {
  Membership& m = member.membership_;
  if (!m.ticking) return;
  m.ticking = false;
  --list.ticking;
  // Holes of this member can carry the same stamp, so the walk after the search compares the
  // member pointer too.
  auto place = std::lower_bound(list.entries.begin(), list.entries.end(), m.stamp,
                                [](const auto& entry, std::uint64_t s) { return entry.stamp < s; });
  while (place != list.entries.end() && place->member != &member) ++place;
  if (place == list.entries.end()) return;
  // Erasing an entry at or before the cursor would move the later ones down and make the loop skip
  // one.
  if (updating_) {
    place->member = nullptr;
    list.holes = true;
    return;
  }
  list.entries.erase(place);
}

template <class T>
void AnimationSystem::Tick(TickList<T>& list, float scaled, float unscaled) {
  // By index, through the cursor: a tick may start or stop any member, which moves entries.
  for (list.cursor = 0; list.cursor < list.entries.size(); ++list.cursor) {
    // This reference can dangle once the member's tick inserts entries and the vector grows, so it
    // is read only before that call.
    const auto& entry = list.entries[list.cursor];
    T* member = entry.member;
    if (!member || entry.stamp > lastStampBeforeUpdate_) continue;
    member->Tick(member->unscaledTime ? unscaled : scaled);
  }
}

template <class T>
void AnimationSystem::Trim(TickList<T>& list) {
  // The doubling above leaves up to as much room again as a level's load needed; once the
  // load is over, keep room for every member and a margin for those play enables.
  if (!list.grew) return;
  list.grew = false;
  const std::size_t room = list.members + TRIM_MARGIN;
  if (list.entries.capacity() <= room + TRIM_MARGIN || list.entries.size() > room) return;
  std::vector<typename TickList<T>::Entry> trimmed;
  trimmed.reserve(room);
  trimmed.assign(list.entries.begin(), list.entries.end());
  list.entries.swap(trimmed);
}

template <class T>
void AnimationSystem::CloseHoles(TickList<T>& list) {
  if (!list.holes) return;
  std::erase_if(list.entries, [](const auto& entry) { return entry.member == nullptr; });
  list.holes = false;
}

void AnimationSystem::Add(Animation& animation) {
  Join(animations_, animation);
}
void AnimationSystem::Remove(Animation& animation) {
  Leave(animations_, animation);
}
void AnimationSystem::Playing(Animation& animation) {
  StartTicking(animations_, animation);
}
void AnimationSystem::Stopped(Animation& animation) {
  StopTicking(animations_, animation);
}
void AnimationSystem::Add(Animator& animator) {
  Join(animators_, animator);
}
void AnimationSystem::Remove(Animator& animator) {
  Leave(animators_, animator);
}
void AnimationSystem::Ticking(Animator& animator) {
  StartTicking(animators_, animator);
}

void AnimationSystem::Update(World& world) {
  updating_ = true;
  lastStampBeforeUpdate_ = nextStamp_ - 1;
  const float scaled = world.time.deltaTime;
  const float unscaled = world.time.unscaledDeltaTime;
  Tick(animators_, scaled, unscaled);
  Tick(animations_, scaled, unscaled);
  updating_ = false;
  CloseHoles(animators_);
  CloseHoles(animations_);
  Trim(animators_);
  Trim(animations_);
}

}  // namespace engine
