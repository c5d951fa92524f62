#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/WorldSystem.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineHandle.h"

namespace engine {

class Component;
class GameObject;
class Object;

// Runs a world's routines. Per-frame routines resume in the Update hook, fixed ones in the
// FixedStep hook, each list in the order the routines were started. Routines live in pooled
// slots that are reused, so resuming and waiting allocate nothing; starting one allocates only
// when the FramePool has no ended frame of its size. A routine started while another is resumed has run its first step inside
// Start and waits for the next step for its second.
class RoutineSystem final : public WorldSystem {
 public:
  // The world's routine system; added on first use.
  static RoutineSystem& Of(World& world);

  RoutineSystem() = default;
  ~RoutineSystem() override;
  RoutineSystem(const RoutineSystem&) = delete;
  RoutineSystem& operator=(const RoutineSystem&) = delete;

  SystemOrder order() const override { return SystemOrder::Routines; }

  RoutineHandle Start(const Component& owner, Routine routine, RoutineStep step);
  // Stops the routines of a component, or of every component of a game object; returns how
  // many.
  int StopAll(const Object& owner);

  void FixedStep(World& world) override;
  void Update(World& world) override;
  // Catches owners destroyed or switched off after the Update hook, before they are deleted.
  void LateUpdate(World& world) override;
  void OnObjectDestroyed(GameObject& object) override;
  // At once, so that switching the object back on before the next step does not revive them.
  void OnObjectDeactivated(GameObject& object) override;

  // Routines started and not ended yet.
  int runningCount() const { return runningCount_; }
  // Slots ever made; stays at the busiest moment's count.
  std::size_t slotCount() const { return slots_.size(); }

 private:
  friend class RoutineHandle;

  using Frame = std::coroutine_handle<Routine::promise_type>;

  // Which step of its kind a routine last ran in: the frame number, and for fixed routines
  // the fixed step's time within that frame.
  struct StepStamp {
    int frame = 0;
    float fixedTime = 0;
  };

  struct Slot {
    Frame frame;
    RefBase owner;                       // the component; reads false once it is deleted
    const GameObject* object = nullptr;  // the owner's object, compared by address only
    double waited = 0;                   // scaled seconds since the last suspension
    float waitSeconds = 0;
    StepStamp stamp;
    std::uint32_t generation = 1;
    RoutineStep step = RoutineStep::Update;
    bool inUse = false;
    bool running = false;  // inside resume(): its frame cannot be destroyed now
    bool stopping = false;
  };

  struct Entry {
    std::uint32_t index;
    std::uint32_t generation;
  };

  bool IsRunning(std::uint32_t index, std::uint32_t generation) const;
  void Stop(std::uint32_t index, std::uint32_t generation);

  std::uint32_t Acquire();
  // Runs one step; the slot ends if the routine finished or lost its owner meanwhile.
  void Resume(std::uint32_t index, StepStamp now);
  void End(std::uint32_t index);
  void StopSlot(std::uint32_t index);
  bool OwnerAlive(const Slot& slot) const;
  bool SameStep(const Slot& slot, StepStamp now) const;
  void Advance(World& world, RoutineStep step);
  void Compact(RoutineStep step);
  static StepStamp Stamp(const World& world);

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::vector<Entry> order_[2];  // per step kind, in start order; stale entries are skipped
  int advancing_[2] = {0, 0};
  int runningCount_ = 0;
};

}  // namespace engine
