#pragma once

namespace engine {

// Registers the engine's own component and asset types under their data names. Safe to call
// more than once. It sits above every module, since it names them all: the modules themselves
// only include what lies below them.
void RegisterEngineTypes();

}  // namespace engine
