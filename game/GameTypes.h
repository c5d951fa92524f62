#pragma once

namespace game {

// Registers the engine's and the game's component and settings types under their data names.
// Safe to call more than once, from any thread: the work is done on the first call.
void RegisterGameTypes();

}  // namespace game
