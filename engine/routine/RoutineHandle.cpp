/*
 * Passes each call on with slot index and generation, so a stale handle matches nothing.
 */
#include "engine/routine/RoutineHandle.h"

#include "engine/routine/RoutineSystem.h"

namespace engine {

bool RoutineHandle::IsRunning() const {
  return system_ && system_->IsRunning(index_, generation_);
}

void RoutineHandle::Stop() {
  if (system_) system_->Stop(index_, generation_);
}

}  // namespace engine
