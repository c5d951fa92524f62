/*
 * Keeps the vibration flag per thread, so a value set on one thread is not seen on another.
 */
#include "engine/services/Haptics.h"

namespace engine::Haptics {
namespace {
thread_local bool hapticsActive = false;
}  // namespace

void SetHapticsActive(bool active) {
  hapticsActive = active;
}
bool HapticsActive() {
  return hapticsActive;
}

}  // namespace engine::Haptics
