#pragma once

#include <cstdint>

namespace engine {

class RoutineSystem;

// A small value naming one started routine. It goes stale when the routine ends or is stopped,
// and its slot may then serve another routine without the old handle ever reaching it. A
// default handle names nothing. A handle must not be used after its world is gone.
class RoutineHandle {
 public:
  RoutineHandle() = default;

  // Started and neither finished nor stopped since.
  bool IsRunning() const;
  // Destroys the routine's frame at once (its locals are destroyed, it is not resumed). A
  // routine that stops itself from inside its own step ends when that step reaches its next
  // co_await. Does nothing once the routine has ended.
  void Stop();

  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

 private:
  friend class RoutineSystem;
  RoutineHandle(RoutineSystem* system, std::uint32_t index, std::uint32_t generation)
      : system_(system), index_(index), generation_(generation) {}

  RoutineSystem* system_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

}  // namespace engine
