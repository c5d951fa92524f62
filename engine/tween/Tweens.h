#pragma once

#include <functional>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/tween/TweenHandle.h"

namespace engine {

class Material;
class Object;
class Transform;
class World;

// Starting tweens. A tween reads its start value when it starts (after its delay) and eases to
// the end value over `duration` seconds of scaled time, OutQuad unless told otherwise. The
// shortcuts bind their transform or material, so a tween whose object is destroyed stops
// quietly; a tween made with To() does so once given a target (SetTarget).
class Tweens {
 public:
  Tweens() = delete;

  static TweenHandle To(World& world, std::function<float()> get, std::function<void(float)> set,
                        float end, float duration);
  static TweenHandle To(World& world, std::function<Vector2()> get,
                        std::function<void(Vector2)> set, Vector2 end, float duration);
  static TweenHandle To(World& world, std::function<Vector3()> get,
                        std::function<void(Vector3)> set, Vector3 end, float duration);
  static TweenHandle To(World& world, std::function<Color()> get, std::function<void(Color)> set,
                        Color end, float duration);

  // Transforms must belong to a world (not to a template).
  static TweenHandle LocalMoveY(Transform& transform, float y, float duration);
  static TweenHandle LocalMove(Transform& transform, Vector3 localPosition, float duration);
  // World position.
  static TweenHandle Move(Transform& transform, Vector3 position, float duration);
  static TweenHandle Scale(Transform& transform, Vector3 localScale, float duration);
  static TweenHandle Scale(Transform& transform, float uniformScale, float duration);
  static TweenHandle LocalRotate(Transform& transform, Quaternion localRotation, float duration);
  // Materials are assets with no world of their own, hence the world argument.
  static TweenHandle MaterialColor(World& world, Material& material, int propertyId, Color color,
                                   float duration);
  // Only the alpha of the colour property changes.
  static TweenHandle MaterialFade(World& world, Material& material, int propertyId, float alpha,
                                  float duration);

  // Calls `callback` after `seconds` of unscaled time: it runs even while the time scale is 0.
  static TweenHandle DelayedCall(World& world, float seconds, std::function<void()> callback);

  // Kills every tween of a target (for a game object, its components' tweens too); returns how
  // many.
  static int Kill(const Object& target);
  static int Kill(World& world, const Object& target);
  static int ActiveCount(World& world);
};

}  // namespace engine
