/*
 * Fills the process-wide type registry with the engine's assets and components, pairing each C++
 * type with the string that names it in data. A single function does this as a flat run of
 * Register calls on the registry that TypeRegistry::Global() returns, and keeps no state of its
 * own. The list is written by hand: a new engine type needs both its include and its line here
 * before this function makes it known.
 */
#include "engine/EngineTypes.h"

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/BuildSettings.h"
#include "engine/core/DestroyAfter.h"
#include "engine/core/TypeRegistry.h"
#include "engine/particles/ForceField.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/path/PathComponent.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshAsset.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/text/SpriteSheet.h"
#include "engine/tween/TweenComponent.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"

namespace engine {

void RegisterEngineTypes() {
  TypeRegistry& registry = TypeRegistry::Global();
  // The string is what data writes as the type, as in "type": "Animation". It is independent of
  // the C++ identifier, so a class can be renamed without touching data as long as its string
  // stays.
  registry.Register<BuildSettings>("BuildSettings");
  registry.Register<Material>("Material");
  registry.Register<Camera>("Camera");
  registry.Register<DestroyAfter>("DestroyAfter");
  registry.Register<MeshRenderer>("MeshRenderer");
  registry.Register<Animator>("Animator");
  registry.Register<Animation>("Animation");
  // Assets and components go through the same call: this one is a NamedObject, while Animation
  // above it is a Behaviour.
  registry.Register<AnimationClip>("AnimationClip");
  registry.Register<AnimatorController>("AnimatorController");
  registry.Register<PathComponent>("PathComponent");
  registry.Register<ParticleSystem>("ParticleSystem");
  registry.Register<ForceField>("ForceField");
  // The collider shapes are registered one by one, as each concrete type needs its own data name.
  registry.Register<BoxCollider>("BoxCollider");
  registry.Register<SphereCollider>("SphereCollider");
  registry.Register<CapsuleCollider>("CapsuleCollider");
  registry.Register<Rigidbody>("Rigidbody");
  registry.Register<CharacterJoint>("CharacterJoint");
  registry.Register<ConfigurableJoint>("ConfigurableJoint");
  registry.Register<MeshFilter>("MeshFilter");
  // The one entry whose data name differs from its class name: data says "Mesh" for a MeshAsset.
  registry.Register<MeshAsset>("Mesh");
  registry.Register<Canvas>("Canvas");
  registry.Register<CanvasScaler>("CanvasScaler");
  registry.Register<RectTransform>("RectTransform");
  registry.Register<Image>("Image");
  registry.Register<TextLabel>("TextLabel");
  registry.Register<Shadow>("Shadow");
  registry.Register<SpriteSheet>("SpriteSheet");
  registry.Register<Button>("Button");
  registry.Register<Toggle>("Toggle");
  registry.Register<Dropdown>("Dropdown");
  registry.Register<InputField>("InputField");
  registry.Register<TweenComponent>("TweenComponent");
}

}  // namespace engine
