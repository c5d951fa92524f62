/*
 * Turns typed tween requests into the one form TweenSystem stores. An end value is packed into a
 * Vector4 and passed, with either a get/set pair or a Kind, to one of the system's Make functions,
 * whose handle goes back to the caller. No state is kept here and nothing is advanced here. Kill
 * and ActiveCount only look the system up, so asking about a world that has none gives 0 and does
 * not add one.
 */
#include "engine/tween/Tweens.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

namespace {

// A single number travels in x with the rest zero, so an end value of 2 becomes {2, 0, 0, 0}. The
// Kind or accessor type passed alongside tells the system how many components count.
Vector4 Packed(float v) {
  return {v, 0, 0, 0};
}
Vector4 Packed(Vector2 v) {
  return {v.x, v.y, 0, 0};
}
Vector4 Packed(Vector3 v) {
  return {v.x, v.y, v.z, 0};
}
// Alpha lands in w here, matching the rgba order that Tween::from and Tween::to keep.
Vector4 Packed(Color c) {
  return {c.r, c.g, c.b, c.a};
}

// Finds the world by asking what the object really is. A component is asked InWorld() first
// because world() yields a reference and cannot express "none". An object that is neither a
// component nor a game object gives null, which Kill reports as 0 tweens.
World* WorldOf(const Object& object) {
  if (auto* component = dynamic_cast<const Component*>(&object)) {
    return component->InWorld() ? &component->world() : nullptr;
  }
  if (auto* gameObject = dynamic_cast<const GameObject*>(&object)) return gameObject->world();
  return nullptr;
}

}  // namespace

TweenHandle Tweens::To(World& world, std::function<float()> get, std::function<void(float)> set,
                       float end, float duration) {
  return TweenSystem::MakeAccessTween<float>(world, std::move(get), std::move(set), Packed(end),
                                             duration);
}
TweenHandle Tweens::To(World& world, std::function<Vector2()> get, std::function<void(Vector2)> set,
                       Vector2 end, float duration) {
  return TweenSystem::MakeAccessTween<Vector2>(world, std::move(get), std::move(set), Packed(end),
                                               duration);
}
TweenHandle Tweens::To(World& world, std::function<Vector3()> get, std::function<void(Vector3)> set,
                       Vector3 end, float duration) {
  return TweenSystem::MakeAccessTween<Vector3>(world, std::move(get), std::move(set), Packed(end),
                                               duration);
}
TweenHandle Tweens::To(World& world, std::function<Color()> get, std::function<void(Color)> set,
                       Color end, float duration) {
  return TweenSystem::MakeAccessTween<Color>(world, std::move(get), std::move(set), Packed(end),
                                             duration);
}

// The target height is sent in x, not y: the LocalPositionY kind marks it as a lone number.
TweenHandle Tweens::LocalMoveY(Transform& transform, float y, float duration) {
  return TweenSystem::MakeTransformTween(transform, TweenSystem::Kind::LocalPositionY, Packed(y),
                                         duration);
}
TweenHandle Tweens::LocalMove(Transform& transform, Vector3 localPosition, float duration) {
  return TweenSystem::MakeTransformTween(transform, TweenSystem::Kind::LocalPosition,
                                         Packed(localPosition), duration);
}
TweenHandle Tweens::Move(Transform& transform, Vector3 position, float duration) {
  return TweenSystem::MakeTransformTween(transform, TweenSystem::Kind::Position, Packed(position),
                                         duration);
}
TweenHandle Tweens::Scale(Transform& transform, Vector3 localScale, float duration) {
  return TweenSystem::MakeTransformTween(transform, TweenSystem::Kind::LocalScale,
                                         Packed(localScale), duration);
}
// A factor of 2 becomes {2, 2, 2}, so x, y and z end equal even if they started different.
TweenHandle Tweens::Scale(Transform& transform, float uniformScale, float duration) {
  return Scale(transform, Vector3{uniformScale, uniformScale, uniformScale}, duration);
}
// The quaternion is laid out by hand as xyzw, the order Tween::from and Tween::to use for
// rotations; any other order would produce a different rotation.
TweenHandle Tweens::LocalRotate(Transform& transform, Quaternion localRotation, float duration) {
  const Vector4 to{localRotation.x, localRotation.y, localRotation.z, localRotation.w};
  return TweenSystem::MakeTransformTween(transform, TweenSystem::Kind::LocalRotation, to, duration);
}

TweenHandle Tweens::MaterialColor(World& world, Material& material, int propertyId, Color color,
                                  float duration) {
  return TweenSystem::MakeMaterialTween(world, material, TweenSystem::Kind::MaterialColor,
                                        propertyId, Packed(color), duration);
}
// The alpha is packed as a single number, so 0.25 arrives as {0.25, 0, 0, 0} and not in w as it
// would for a colour. The MaterialAlpha kind keeps the two layouts apart.
TweenHandle Tweens::MaterialFade(World& world, Material& material, int propertyId, float alpha,
                                 float duration) {
  return TweenSystem::MakeMaterialTween(world, material, TweenSystem::Kind::MaterialAlpha,
                                        propertyId, Packed(alpha), duration);
}

// The wait is the tween's duration and the callback is its completion handler, so the returned
// handle refers to the pending call as it would to any other tween.
TweenHandle Tweens::DelayedCall(World& world, float seconds, std::function<void()> callback) {
  TweenHandle handle = TweenSystem::MakeCall(world, seconds);
  handle.OnComplete(std::move(callback));
  return handle;
}

int Tweens::Kill(const Object& target) {
  World* world = WorldOf(target);
  return world ? Kill(*world, target) : 0;
}

// Takes the world from the caller, which makes it the overload for targets such as materials, from
// which no world can be worked out.
int Tweens::Kill(World& world, const Object& target) {
  auto* system = world.GetSystem<TweenSystem>();
  return system ? system->KillTarget(target) : 0;
}

int Tweens::ActiveCount(World& world) {
  auto* system = world.GetSystem<TweenSystem>();
  return system ? system->activeCount() : 0;
}

}  // namespace engine
