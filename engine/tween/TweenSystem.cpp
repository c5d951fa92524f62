/*
 * Keeps a world's tweens in a reusable array of slots and moves them forward once per Update. A
 * tween reads its start value when its delay has run out, then writes an eased mix of start and
 * end through a setter, a Transform or a Material. Values of different types share one Vector4
 * form, and the kind decides how it is read. User functions may create, kill or restart tweens in
 * the middle of a step, so slots are found again by index and checked by generation afterwards.
 * Slots released during an update are recycled only when it ends.
 */
#include "engine/tween/TweenSystem.h"

#include <memory>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Material.h"

namespace engine {

namespace {

// A single number travels in x, which is why the Y position and alpha kinds read from.x and to.x.
Vector4 Pack(float v) {
  return {v, 0, 0, 0};
}
Vector4 Pack(Vector2 v) {
  return {v.x, v.y, 0, 0};
}
Vector4 Pack(Vector3 v) {
  return {v.x, v.y, v.z, 0};
}
Vector4 Pack(Color c) {
  return {c.r, c.g, c.b, c.a};
}
Vector4 Pack(Quaternion q) {
  return {q.x, q.y, q.z, q.w};
}

// Declared without a general body: a type that has no specialisation below cannot be unpacked.
// Floats and quaternions are read from the Vector4 directly.
template <class T>
T Unpack(Vector4 v);
template <>
Vector2 Unpack<Vector2>(Vector4 v) {
  return {v.x, v.y};
}
template <>
Vector3 Unpack<Vector3>(Vector4 v) {
  return {v.x, v.y, v.z};
}
template <>
Color Unpack<Color>(Vector4 v) {
  return {v.x, v.y, v.z, v.w};
}

Vector3 Between(Vector4 from, Vector4 to, float t) {
  return LerpUnclamped(Unpack<Vector3>(from), Unpack<Vector3>(to), t);
}

}  // namespace

TweenSystem& TweenSystem::Of(World& world) {
  // The system is made on first use, so a world that never tweens has none.
  if (auto* existing = world.GetSystem<TweenSystem>()) return *existing;
  auto system = std::make_unique<TweenSystem>();
  // Room for the screens' tweens and the play's bounces at once, made before play: the slots
  // grow only past that.
  constexpr std::size_t ROOM = 128;
  system->slots_.reserve(ROOM);
  system->free_.reserve(ROOM);
  system->deferred_.reserve(ROOM);
  return world.AddSystem(std::move(system));
}

// --- slots ---

TweenHandle TweenSystem::Create(Kind kind, float duration) {
  std::uint32_t index;
  // A recycled slot was already reset by Recycle, so only the fields set below differ from a fresh
  // one, along with its generation.
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
    // Every slot can be free, or waiting to be, at once: growing here keeps Release from
    // allocating.
    free_.reserve(slots_.capacity());
    deferred_.reserve(slots_.capacity());
  }
  Tween& t = slots_[index];
  t.kind = kind;
  t.duration = duration;
  t.inUse = true;
  t.playing = true;
  // Made during the update (by a callback): it waits for the next frame.
  t.bornSerial = updating_ ? updateSerial_ : updateSerial_ - 1;
  ++activeCount_;
  return TweenHandle(this, index, t.generation);
}

// T picks both the kind and the Access<T> that is stored. The two must agree, since CaptureStart
// and Apply use the kind to choose which Access to take out.
template <class T>
TweenHandle TweenSystem::MakeAccessTween(World& world, std::function<T()> get,
                                         std::function<void(T)> set, Vector4 end, float duration) {
  TweenSystem& system = Of(world);
  Kind kind = Kind::Float;
  if constexpr (std::is_same_v<T, engine::Vector2>) kind = Kind::Vector2;
  if constexpr (std::is_same_v<T, engine::Vector3>) kind = Kind::Vector3;
  if constexpr (std::is_same_v<T, engine::Color>) kind = Kind::Color;
  TweenHandle handle = system.Create(kind, duration);
  Tween& t = system.slots_[handle.index_];
  t.access = Access<T>{std::move(get), std::move(set)};
  t.to = end;
  return handle;
}

// The template's body lives in this file, so other files can use it only for the four types
// instantiated here.
template TweenHandle TweenSystem::MakeAccessTween<float>(World&, std::function<float()>,
                                                         std::function<void(float)>, Vector4,
                                                         float);
template TweenHandle TweenSystem::MakeAccessTween<Vector2>(World&, std::function<Vector2()>,
                                                           std::function<void(Vector2)>, Vector4,
                                                           float);
template TweenHandle TweenSystem::MakeAccessTween<Vector3>(World&, std::function<Vector3()>,
                                                           std::function<void(Vector3)>, Vector4,
                                                           float);
template TweenHandle TweenSystem::MakeAccessTween<Color>(World&, std::function<Color()>,
                                                         std::function<void(Color)>, Vector4,
                                                         float);

// The layout of `end` depends on the kind: the Y position alone sits in x, while a local rotation
// fills all four numbers with a quaternion.
TweenHandle TweenSystem::MakeTransformTween(Transform& transform, Kind kind, Vector4 end,
                                            float duration) {
  TweenSystem& system = Of(transform.world());
  TweenHandle handle = system.Create(kind, duration);
  Tween& t = system.slots_[handle.index_];
  t.transform = &transform;
  // The owner guards the raw transform pointer. It is kept apart from the target because SetTarget
  // may later point the target at another object.
  t.owner.SetObject(&transform);
  t.target.SetObject(&transform);
  t.to = end;
  return handle;
}

TweenHandle TweenSystem::MakeMaterialTween(World& world, Material& material, Kind kind,
                                           int propertyId, Vector4 end, float duration) {
  TweenSystem& system = Of(world);
  TweenHandle handle = system.Create(kind, duration);
  Tween& t = system.slots_[handle.index_];
  t.material = &material;
  t.propertyId = propertyId;
  t.owner.SetObject(&material);
  t.target.SetObject(&material);
  t.to = end;
  return handle;
}

// A tween that moves nothing: CaptureStart and Apply skip this kind, so it only lets time pass
// until its callbacks run.
TweenHandle TweenSystem::MakeCall(World& world, float duration) {
  TweenSystem& system = Of(world);
  TweenHandle handle = system.Create(Kind::Call, duration);
  // Timed on unscaled time, so a time scale of 0 does not hold it up.
  system.slots_[handle.index_].unscaled = true;
  return handle;
}

// The generation tells a slot's present tween from earlier ones: a handle of generation 3 fails
// once Release has raised the slot to 4, even after the slot is in use again.
bool TweenSystem::Alive(std::uint32_t index, std::uint32_t generation) const {
  return index < slots_.size() && slots_[index].inUse && slots_[index].generation == generation;
}

// The pointer holds only until slots_ grows, so it must not be kept across a call that may create
// a tween.
TweenSystem::Tween* TweenSystem::Get(const TweenHandle& handle) {
  return Alive(handle.index_, handle.generation_) ? &slots_[handle.index_] : nullptr;
}

const TweenSystem::Tween* TweenSystem::Get(const TweenHandle& handle) const {
  return Alive(handle.index_, handle.generation_) ? &slots_[handle.index_] : nullptr;
}

bool TweenSystem::TargetsAlive(const Tween& tween) {
  return !tween.owner.IsMissing() && !tween.target.IsMissing();
}

void TweenSystem::Release(std::uint32_t index) {
  Tween& t = slots_[index];
  if (!t.inUse) return;
  t.inUse = false;
  // Makes existing handles stale at once, even while the slot still waits in deferred_.
  ++t.generation;
  --activeCount_;
  // During the update a user setter or callback of this very slot may still be on the stack,
  // so its functions are let go once the update is over.
  if (updating_) {
    deferred_.push_back(index);
  } else {
    Recycle(index);
  }
}

void TweenSystem::Recycle(std::uint32_t index) {
  Tween& t = slots_[index];
  // Carried over the reset; otherwise the count would start again and an old handle could match a
  // later tween.
  std::uint32_t generation = t.generation;
  t = Tween{};
  t.generation = generation;
  free_.push_back(index);
}

// --- playing ---

void TweenSystem::Update(World& world) {
  // Raised before the loop, so tweens born or restarted during this pass carry the current serial
  // and are skipped until the next one.
  ++updateSerial_;
  updating_ = true;
  const float scaled = world.time.deltaTime;
  const float unscaled = world.time.unscaledDeltaTime;
  // By index: callbacks may add slots (and move the vector) while this runs.
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    const Tween& t = slots_[i];
    if (!t.inUse || !t.playing || t.completed || t.bornSerial == updateSerial_) continue;
    Advance(i, t.unscaled ? unscaled : scaled);
  }
  // Cleared before recycling, so that a Release from here on recycles its slot directly.
  updating_ = false;
  for (std::uint32_t index : deferred_) Recycle(index);
  deferred_.clear();
}

void TweenSystem::Advance(std::uint32_t index, float deltaTime) {
  // User getters, setters and callbacks may add slots, so the slot is looked up again after each.
  Tween* t = &slots_[index];
  const std::uint32_t generation = t->generation;
  if (!TargetsAlive(*t)) {
    Release(index);
    return;
  }
  if (t->delayElapsed < t->delay) {
    t->delayElapsed += deltaTime;
    if (t->delayElapsed < t->delay) return;
    // The time left over after the delay goes into the play. With a delay of 0.5, 0.4 already
    // waited and a step of 0.25, the play starts 0.15 in.
    deltaTime = t->delayElapsed - t->delay;
    t->delayElapsed = t->delay;
  }
  // Happens once per tween, after the delay, so the start is the value at that moment and not at
  // creation. Restart leaves `started` set and so keeps this value.
  if (!t->started) {
    t->started = true;
    CaptureStart(*t);
    if (!Alive(index, generation)) return;
    t = &slots_[index];
  }
  t->elapsed += deltaTime;
  bool finished = false;
  // A tween without length finishes on its first step, whatever its loop count. It must also stay
  // out of the loop below, which could not use up any time with a duration of 0.
  if (t->duration <= 0) {
    finished = true;
  } else {
    // One long step may span several plays. With duration 1, 3 loops and elapsed 2.25, two plays
    // are taken off, leaving 0.25 of the third. With loops at -1 the finishing branch is never
    // taken.
    while (t->elapsed >= t->duration) {
      if (t->loops >= 0 && t->completedLoops + 1 >= t->loops) {
        finished = true;
        t->elapsed = t->duration;
        break;
      }
      t->elapsed -= t->duration;
      ++t->completedLoops;
    }
  }
  const float played = finished ? 1.0f : t->elapsed / t->duration;
  // Odd plays of a yoyo run back. The progress is turned round before easing, so the way back
  // retraces the same curve: 0.25 into such a play evaluates the ease at 0.75.
  const bool backwards = t->loopType == LoopType::Yoyo && t->completedLoops % 2 == 1;
  Apply(*t, Evaluate(t->ease, backwards ? 1 - played : played));
  if (!Alive(index, generation)) return;
  if (slots_[index].onUpdate) {
    Invoke(index, &Tween::onUpdate);
    // If the update callback completed the tween itself, Finish has already run and must not run
    // again.
    if (!Alive(index, generation) || slots_[index].completed) return;
  }
  if (finished) Finish(index);
}

void TweenSystem::Finish(std::uint32_t index) {
  const std::uint32_t generation = slots_[index].generation;
  // Set before the callback, so that a Restart inside it can clear the flag; the check at the end
  // then sees a running tween and keeps it.
  slots_[index].completed = true;
  slots_[index].playing = false;
  if (slots_[index].onComplete) Invoke(index, &Tween::onComplete);
  // The callback may have restarted the tween (then it lives on) or killed it already.
  if (!Alive(index, generation)) return;
  const Tween& t = slots_[index];
  if (t.completed && t.autoKill) Release(index);
}

void TweenSystem::Invoke(std::uint32_t index, std::function<void()> Tween::*callback) {
  // Moved out while it runs: the callback may replace itself or free its slot. Moving a
  // std::function never allocates.
  const std::uint32_t generation = slots_[index].generation;
  std::function<void()> run = std::move(slots_[index].*callback);
  // A moved-from std::function has no specified content, so it is emptied explicitly for the test
  // after the call to mean something.
  slots_[index].*callback = nullptr;
  run();
  // Put back for later updates or replays, unless the slot was released or the callback installed
  // a successor.
  if (Alive(index, generation) && !(slots_[index].*callback)) {
    slots_[index].*callback = std::move(run);
  }
}

void TweenSystem::Complete(std::uint32_t index) {
  Tween* t = &slots_[index];
  const std::uint32_t generation = t->generation;
  if (t->completed) return;
  if (!TargetsAlive(*t)) {
    Release(index);
    return;
  }
  // Completing during the delay still needs the start value, since an even yoyo ends on it.
  if (!t->started) {
    t->started = true;
    CaptureStart(*t);
    if (!Alive(index, generation)) return;
    t = &slots_[index];
  }
  t->delayElapsed = t->delay;
  t->elapsed = t->duration;
  // Leaves the count as if the last play were running: 4 loops give 3. Endless tweens have no last
  // play, so their count stays and they end at the end value.
  if (t->loops > 0) t->completedLoops = t->loops - 1;
  // A yoyo with an even number of plays ends where it began.
  const bool backwards = t->loopType == LoopType::Yoyo && t->loops > 0 && t->loops % 2 == 0;
  // The end is applied without easing, so it is exactly the start or end value: a yoyo of 4 plays
  // lands on the start, one of 3 on the end.
  Apply(*t, backwards ? 0.0f : 1.0f);
  if (Alive(index, generation)) Finish(index);
}

void TweenSystem::Restart(std::uint32_t index) {
  Tween& t = slots_[index];
  if (!TargetsAlive(t)) {
    Release(index);
    return;
  }
  t.elapsed = 0;
  t.delayElapsed = 0;
  t.completedLoops = 0;
  t.completed = false;
  t.playing = true;
  // Keeps a tween restarted by a callback from also being advanced later in the same pass.
  if (updating_) t.bornSerial = updateSerial_;
  // Jumps back to the start value now, before any delay is waited out. A tween that never started
  // has no captured value, so its property is left alone.
  if (t.started) Apply(t, 0.0f);
}

// A GameObject matches tweens aimed at it or at one of its own components, but not at its
// children's; a component matches only its own tweens. Returns how many were killed, and no
// completion callback runs.
int TweenSystem::KillTarget(const Object& target) {
  int killed = 0;
  const auto* object = dynamic_cast<const GameObject*>(&target);
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    const Tween& t = slots_[i];
    if (!t.inUse) continue;
    const Object* own = t.target.GetObject();
    if (!own) continue;
    bool matches = own == &target;
    if (!matches && object) {
      const auto* component = dynamic_cast<const Component*>(own);
      matches = component && &component->gameObject() == object;
    }
    if (matches) {
      Release(i);
      ++killed;
    }
  }
  return killed;
}

// --- values ---

void TweenSystem::CaptureStart(Tween& t) {
  switch (t.kind) {
    case Kind::Call:
      break;
    case Kind::Float:
      t.from = Pack(std::get<Access<float>>(t.access).get());
      break;
    case Kind::Vector2:
      t.from = Pack(std::get<Access<engine::Vector2>>(t.access).get());
      break;
    case Kind::Vector3:
      t.from = Pack(std::get<Access<engine::Vector3>>(t.access).get());
      break;
    case Kind::Color:
      t.from = Pack(std::get<Access<engine::Color>>(t.access).get());
      break;
    case Kind::LocalPositionY:
      t.from = Pack(t.transform->localPosition().y);
      break;
    case Kind::LocalPosition:
      t.from = Pack(t.transform->localPosition());
      break;
    case Kind::Position:
      t.from = Pack(t.transform->position());
      break;
    case Kind::LocalScale:
      t.from = Pack(t.transform->localScale());
      break;
    case Kind::LocalRotation:
      t.from = Pack(t.transform->localRotation());
      break;
    case Kind::MaterialColor:
      t.from = Pack(t.material->GetColor(t.propertyId));
      break;
    case Kind::MaterialAlpha:
      t.from = Pack(t.material->GetColor(t.propertyId).a);
      break;
  }
}

void TweenSystem::Apply(Tween& t, float p) {
  switch (t.kind) {
    case Kind::Call:
      break;
    case Kind::Float:
      std::get<Access<float>>(t.access).set(Mathf::LerpUnclamped(t.from.x, t.to.x, p));
      break;
    case Kind::Vector2:
      std::get<Access<engine::Vector2>>(t.access).set(
          LerpUnclamped(Unpack<engine::Vector2>(t.from), Unpack<engine::Vector2>(t.to), p));
      break;
    case Kind::Vector3:
      std::get<Access<engine::Vector3>>(t.access).set(Between(t.from, t.to, p));
      break;
    case Kind::Color:
      std::get<Access<engine::Color>>(t.access).set(
          LerpUnclamped(Unpack<engine::Color>(t.from), Unpack<engine::Color>(t.to), p));
      break;
    case Kind::LocalPositionY: {
      // The position is read afresh on each step and only y replaced, so x and z can be moved by
      // other code meanwhile.
      Vector3 position = t.transform->localPosition();
      position.y = Mathf::LerpUnclamped(t.from.x, t.to.x, p);
      t.transform->SetLocalPosition(position);
      break;
    }
    case Kind::LocalPosition:
      t.transform->SetLocalPosition(Between(t.from, t.to, p));
      break;
    case Kind::Position:
      t.transform->SetPosition(Between(t.from, t.to, p));
      break;
    case Kind::LocalScale:
      t.transform->SetLocalScale(Between(t.from, t.to, p));
      break;
    case Kind::LocalRotation: {
      const Quaternion from{t.from.x, t.from.y, t.from.z, t.from.w};
      const Quaternion to{t.to.x, t.to.y, t.to.z, t.to.w};
      // Rotations turn along the arc between the two quaternions instead of mixing the four
      // numbers one by one.
      t.transform->SetLocalRotation(SlerpUnclamped(from, to, p));
      break;
    }
    case Kind::MaterialColor:
      t.material->SetColor(t.propertyId, LerpUnclamped(Unpack<engine::Color>(t.from),
                                                       Unpack<engine::Color>(t.to), p));
      break;
    case Kind::MaterialAlpha: {
      // The current colour is read again so that changes to red, green and blue during the fade
      // survive.
      Color color = t.material->GetColor(t.propertyId);
      color.a = Mathf::LerpUnclamped(t.from.x, t.to.x, p);
      t.material->SetColor(t.propertyId, color);
      break;
    }
  }
}

}  // namespace engine
