#pragma once

// Whether the player wants vibration feedback. Off until the settings turn it on.
namespace engine::Haptics {
void SetHapticsActive(bool active);
bool HapticsActive();
}  // namespace engine::Haptics
