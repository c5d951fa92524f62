#include "engine/anim/ClipPlayer.h"

#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// A long frame over a very short looping clip still fires each loop's events, up to this many.
constexpr int MAX_LOOPS_PER_STEP = 64;
}  // namespace

void SendAnimationEvent(GameObject& object, std::string_view function) {
  // By index: a handler may add components.
  const auto& components = object.components();
  const std::size_t count = components.size();
  for (std::size_t i = 0; i < count && i < components.size(); ++i) {
    Component* component = components[i].get();
    if (!component->destroyPending()) component->OnAnimationEvent(function);
  }
}

const AnimationClip* ClipPlayer::clip() const {
  return static_cast<const AnimationClip*>(clip_.GetObject());
}

void ClipStatePool::Reserve(std::size_t tracks) {
  if (tracks > tracks_) {
    tracks_ = tracks;
    for (ClipPlayState* s = firstFree_; s; s = s->nextFree) s->Reserve(tracks_);
  }
  if (states_.size() < ROOM) Give(Make());
}

ClipPlayState* ClipStatePool::Make() {
  auto& state = states_.emplace_back(std::make_unique<ClipPlayState>());
  state->pool = this;
  state->Reserve(tracks_);
  return state.get();
}

ClipPlayState* ClipStatePool::Take() {
  // More players away from their rest poses at once than were made room for: one more.
  if (!firstFree_) return Make();
  ClipPlayState* state = firstFree_;
  firstFree_ = state->nextFree;
  state->nextFree = nullptr;
  --free_;
  return state;
}

void ClipStatePool::Give(ClipPlayState* state) {
  state->bindings.clear();
  state->rests.clear();
  state->nextFree = firstFree_;
  firstFree_ = state;
  ++free_;
}

ClipPlayer::~ClipPlayer() {
  if (!state_) return;
  if (state_->pool) {
    state_->pool->Give(state_);
  } else {
    delete state_;
  }
}

void ClipPlayer::Start(const AnimationClip* clip, GameObject& root, ClipStatePool* pool) {
  clip_.SetObject(clip);
  time_ = 0;
  playing_ = true;
  fresh_ = true;
  ++serial_;
  if (state_) state_->bindings.clear();
  if (!clip) return;
  if (!state_) {
    if (pool) {
      state_ = pool->Take();
    } else {
      state_ = new ClipPlayState;
    }
  }
  for (const AnimationTrack& track : clip->tracks) {
    Transform* target = track.keys.empty() ? nullptr : root.transform().Find(track.path);
    state_->bindings.push_back(target ? RestFor(*target) : -1);
  }
}

void ClipPlayer::Reserve(std::size_t tracks) {
  if (!state_) state_ = new ClipPlayState;
  state_->Reserve(tracks);
}

void ClipPlayer::Stop() {
  playing_ = false;
  ++serial_;
  GiveBackAtRest();
}

void ClipPlayer::GiveBackAtRest() {
  if (playing_ || !state_ || !state_->pool) return;
  for (const Rest& rest : state_->rests) {
    if (!rest.ref.GetObject()) continue;
    const RestPose now = RestPose::Of(*rest.target);
    if (std::memcmp(&now, &rest.pose, sizeof now) != 0) return;
  }
  state_->pool->Give(state_);
  state_ = nullptr;
}

int ClipPlayer::RestFor(Transform& target) {
  auto& rests_ = state_->rests;
  int vacant = -1;
  for (std::size_t i = 0; i < rests_.size(); ++i) {
    Object* alive = rests_[i].ref.GetObject();
    if (alive == &target) return static_cast<int>(i);
    if (!alive && vacant < 0) vacant = static_cast<int>(i);
  }
  Rest rest;
  rest.ref.SetObject(&target);
  rest.target = &target;
  rest.pose = RestPose::Of(target);
  rest.writtenVersion = target.localVersion();
  if (vacant >= 0) {
    rests_[vacant] = std::move(rest);
    return vacant;
  }
  rests_.push_back(std::move(rest));
  return static_cast<int>(rests_.size()) - 1;
}

void ClipPlayer::RefreshRests() {
  if (!state_) return;
  auto& rests_ = state_->rests;
  // A target moved by something else since this player last posed it has a new rest pose: the
  // game put it there. One we left untouched keeps its old rest, even if a clip left it offset.
  for (int index : state_->bindings) {
    if (index < 0) continue;
    Rest& rest = rests_[index];
    if (!rest.ref.GetObject()) continue;
    if (rest.target->localVersion() != rest.writtenVersion) {
      rest.pose = RestPose::Of(*rest.target);
      rest.writtenVersion = rest.target->localVersion();
    }
  }
}

void ClipPlayer::Pose(const AnimationClip& clip, float clipTime) {
  if (!state_) return;
  const auto& bindings_ = state_->bindings;
  auto& rests_ = state_->rests;
  const std::size_t count = std::min(bindings_.size(), clip.tracks.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (bindings_[i] < 0) continue;
    Rest& rest = rests_[bindings_[i]];
    if (!rest.ref.GetObject()) continue;
    const AnimationTrack& track = clip.tracks[i];
    track.Apply(*rest.target, track.Evaluate(clipTime), rest.pose);
    rest.writtenVersion = rest.target->localVersion();
  }
}

void ClipPlayer::Advance(float deltaTime, WrapMode mode, const Behaviour& owner) {
  if (!playing_) return;
  const float from = time_;
  const float to = time_ + deltaTime;
  time_ = to;
  const bool first = fresh_;
  fresh_ = false;
  const AnimationClip* clip = this->clip();
  if (!clip) return;
  if (first) RefreshRests();
  Pose(*clip, clip->WrappedTime(to, mode));
  if (mode == WrapMode::Once && to >= clip->length) playing_ = false;
  if (!clip->events.empty() && deltaTime >= 0) FireEvents(*clip, from, to, first, mode, owner);
  if (!playing_) GiveBackAtRest();
}

bool ClipPlayer::Fire(const AnimationEvent& event, std::uint32_t serial, const Behaviour& owner) {
  SendAnimationEvent(owner.gameObject(), event.function);
  return serial_ == serial && owner.isActiveAndEnabled();
}

void ClipPlayer::FireEvents(const AnimationClip& clip, float from, float to, bool first,
                            WrapMode mode, const Behaviour& owner) {
  const std::uint32_t serial = serial_;
  // Playback passes an event at unwrapped time u when from < u <= to; the first step of a play
  // also takes u == from, so events at 0 fire.
  auto passed = [&](float u) { return (u > from || (first && u >= from)) && u <= to; };
  const auto& events = clip.events;
  const float length = clip.length;

  if (length <= 0 || mode == WrapMode::Once || mode == WrapMode::ClampForever) {
    const float end = length > 0 ? std::fmin(to, length) : (first ? from : -1.0f);
    for (const AnimationEvent& event : events) {
      const float u = length > 0 ? event.time : from;
      if (u <= end && passed(u) && !Fire(event, serial, owner)) return;
    }
    return;
  }

  int firstLoop = static_cast<int>(std::floor(from / length));
  const int lastLoop = static_cast<int>(std::floor(to / length));
  if (lastLoop - firstLoop >= MAX_LOOPS_PER_STEP) firstLoop = lastLoop - MAX_LOOPS_PER_STEP + 1;
  for (int loop = firstLoop; loop <= lastLoop; ++loop) {
    const float base = static_cast<float>(loop) * length;
    const bool backwards = mode == WrapMode::PingPong && loop % 2 != 0;
    if (!backwards) {
      for (const AnimationEvent& event : events) {
        // At the turn of a ping-pong the event at 0 has just fired on the way back.
        if (mode == WrapMode::PingPong && loop > 0 && event.time <= 0) continue;
        if (passed(base + event.time) && !Fire(event, serial, owner)) return;
      }
    } else {
      for (auto it = events.rbegin(); it != events.rend(); ++it) {
        // The event at the end has just fired on the way out.
        if (it->time >= length) continue;
        if (passed(base + length - it->time) && !Fire(*it, serial, owner)) return;
      }
    }
  }
}

}  // namespace engine
