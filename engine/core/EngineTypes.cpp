/*
 * Enters the engine's component and asset types in the global type registry, each under the name
 * string given here.
 */
#include "engine/core/EngineTypes.h"

#include "engine/anim/Animator.h"
#include "engine/assets/BuildSettings.h"
#include "engine/core/TypeRegistry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/path/PathComponent.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

void RegisterEngineTypes() {
  TypeRegistry& registry = TypeRegistry::Global();
  registry.Register<BuildSettings>("BuildSettings");
  registry.Register<Material>("Material");
  // Persistent calls look up their component name in this same registry, so changing a string can
  // leave stored calls naming an unknown type.
  registry.Register<Camera>("Camera");
  registry.Register<MeshRenderer>("MeshRenderer");
  registry.Register<Animator>("Animator");
  registry.Register<PathComponent>("PathComponent");
  registry.Register<ParticleSystem>("ParticleSystem");
}

}  // namespace engine
