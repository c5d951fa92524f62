#include "engine/routine/RoutineSystem.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

// Frame deltas are floats summed in double: 25 frames of 0.02f come to a hair under 0.5 s, and
// a half-second wait should still end on the 25th frame. Far below any real frame time.
constexpr double WAIT_TOLERANCE = 1e-6;

int KindOf(RoutineStep step) {
  return step == RoutineStep::FixedUpdate ? 1 : 0;
}

}  // namespace

RoutineSystem& RoutineSystem::Of(World& world) {
  if (auto* existing = world.GetSystem<RoutineSystem>()) return *existing;
  return world.AddSystem(std::make_unique<RoutineSystem>());
}

RoutineSystem::~RoutineSystem() {
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].inUse) End(i);
  }
}

// --- starting and stopping ---

RoutineHandle RoutineSystem::Start(const Component& owner, Routine routine, RoutineStep step) {
  Frame frame = routine.Release();
  if (!frame) {
    Log::Error("a routine can be started once; this one was started already or moved from");
    return {};
  }
  const GameObject& object = owner.gameObject();
  if (owner.destroyPending() || object.destroyPending() || !object.activeInHierarchy()) {
    Log::Error("a routine cannot start on \"" + object.name() +
               "\": the object is inactive or being destroyed");
    frame.destroy();
    return {};
  }

  const std::uint32_t index = Acquire();
  Slot& slot = slots_[index];
  slot.frame = frame;
  slot.owner.SetObject(&owner);
  slot.object = &object;
  slot.step = step;
  slot.waitSeconds = 0;
  slot.waited = 0;
  slot.inUse = true;
  slot.running = false;
  slot.stopping = false;
  frame.promise().owner_ = &object;
  ++runningCount_;

  const int kind = KindOf(step);
  std::vector<Entry>& order = order_[kind];
  if (advancing_[kind] == 0 && order.size() == order.capacity()) Compact(step);
  order.push_back({index, slot.generation});

  const RoutineHandle handle(this, index, slot.generation);
  Resume(index, Stamp(owner.world()));
  return handle;
}

int RoutineSystem::StopAll(const Object& owner) {
  const auto* object = dynamic_cast<const GameObject*>(&owner);
  int stopped = 0;
  // By index: a frame's destructors may start routines and grow the pool.
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    if (!slot.inUse || slot.stopping) continue;
    const bool owned = object ? slot.object == object : slot.owner.GetObject() == &owner;
    if (!owned) continue;
    ++stopped;
    StopSlot(i);
  }
  return stopped;
}

bool RoutineSystem::IsRunning(std::uint32_t index, std::uint32_t generation) const {
  if (index >= slots_.size()) return false;
  const Slot& slot = slots_[index];
  return slot.inUse && slot.generation == generation && !slot.stopping;
}

void RoutineSystem::Stop(std::uint32_t index, std::uint32_t generation) {
  if (IsRunning(index, generation)) StopSlot(index);
}

void RoutineSystem::StopSlot(std::uint32_t index) {
  Slot& slot = slots_[index];
  // A routine stopped from inside its own step (directly or through code it called) cannot
  // lose its frame under its feet; it ends as soon as the step returns.
  if (slot.running) {
    slot.stopping = true;
  } else {
    End(index);
  }
}

// --- slots ---

std::uint32_t RoutineSystem::Acquire() {
  if (!free_.empty()) {
    const std::uint32_t index = free_.back();
    free_.pop_back();
    return index;
  }
  slots_.emplace_back();
  // Every slot can be free at once; growing here keeps End from allocating.
  free_.reserve(slots_.capacity());
  return static_cast<std::uint32_t>(slots_.size() - 1);
}

void RoutineSystem::End(std::uint32_t index) {
  Slot& slot = slots_[index];
  const Frame frame = std::exchange(slot.frame, {});
  slot.owner.Reset();
  slot.object = nullptr;
  slot.inUse = false;
  slot.running = false;
  slot.stopping = false;
  ++slot.generation;
  free_.push_back(index);
  --runningCount_;
  // Last, with the slot already free: the locals' destructors may start or stop routines.
  if (frame) frame.destroy();
}

void RoutineSystem::Resume(std::uint32_t index, StepStamp now) {
  const Frame frame = slots_[index].frame;
  slots_[index].running = true;
  frame.resume();
  // The step may have started routines and moved the pool.
  Slot& slot = slots_[index];
  slot.running = false;
  if (frame.done() || slot.stopping || !OwnerAlive(slot)) {
    End(index);
    return;
  }
  slot.waitSeconds = frame.promise().waitSeconds_;
  slot.waited = 0;
  slot.stamp = now;
}

bool RoutineSystem::OwnerAlive(const Slot& slot) const {
  const auto* owner = static_cast<const Component*>(slot.owner.GetObject());
  if (!owner || owner->destroyPending()) return false;
  const GameObject& object = owner->gameObject();
  return !object.destroyPending() && object.activeInHierarchy();
}

// --- steps ---

RoutineSystem::StepStamp RoutineSystem::Stamp(const World& world) {
  return {world.time.frameCount, world.time.fixedTime};
}

bool RoutineSystem::SameStep(const Slot& slot, StepStamp now) const {
  if (slot.stamp.frame != now.frame) return false;
  // Several fixed steps can run in one frame; each has its own fixed time. Outside the fixed
  // steps fixedTime still holds the last one's, which a later fixed step never repeats.
  return slot.step == RoutineStep::Update || slot.stamp.fixedTime == now.fixedTime;
}

void RoutineSystem::Advance(World& world, RoutineStep step) {
  const int kind = KindOf(step);
  const StepStamp now = Stamp(world);
  const double delta = world.time.deltaTime;
  ++advancing_[kind];
  // By index and by value: steps may start routines, which appends to this list.
  for (std::size_t i = 0; i < order_[kind].size(); ++i) {
    const Entry entry = order_[kind][i];
    Slot& slot = slots_[entry.index];
    if (!slot.inUse || slot.generation != entry.generation || slot.running) continue;
    // Suspended during this very step (started by another routine, or earlier in the frame).
    if (SameStep(slot, now)) continue;
    if (!OwnerAlive(slot)) {
      End(entry.index);
      continue;
    }
    if (slot.waitSeconds > 0) {
      slot.waited += delta;
      // A positive wait needs time to pass: with a time scale of 0 it holds for good.
      const bool due = slot.waited > 0 &&
                       slot.waited + WAIT_TOLERANCE * (1.0 + slot.waitSeconds) >= slot.waitSeconds;
      if (!due) continue;
    }
    Resume(entry.index, now);
  }
  if (--advancing_[kind] == 0) Compact(step);
}

void RoutineSystem::Compact(RoutineStep step) {
  std::erase_if(order_[KindOf(step)], [this](const Entry& entry) {
    const Slot& slot = slots_[entry.index];
    return !slot.inUse || slot.generation != entry.generation;
  });
}

void RoutineSystem::FixedStep(World& world) {
  Advance(world, RoutineStep::FixedUpdate);
}

void RoutineSystem::Update(World& world) {
  Advance(world, RoutineStep::Update);
}

void RoutineSystem::LateUpdate(World&) {
  if (runningCount_ == 0) return;
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    if (slot.inUse && !slot.running && !OwnerAlive(slot)) End(i);
  }
}

void RoutineSystem::OnObjectDestroyed(GameObject& object) {
  if (runningCount_ == 0) return;
  // The components still exist here, so the frames' locals may still touch them as they go.
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    if (slot.inUse && !slot.stopping && slot.object == &object) StopSlot(i);
  }
}

void RoutineSystem::OnObjectDeactivated(GameObject& object) {
  if (runningCount_ > 0) StopAll(object);
}

}  // namespace engine
