#pragma once

namespace game {

// Registers the engine's and the game's component and settings types under their data names.
// Safe to call more than once.
void RegisterGameTypes();

}  // namespace game
