#pragma once

namespace engine {

// Registers the engine's own component and asset types under their data names. Safe to call
// more than once.
void RegisterEngineTypes();

}  // namespace engine
