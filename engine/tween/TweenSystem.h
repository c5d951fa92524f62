#pragma once

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/WorldSystem.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"

namespace engine {

class Material;
class Transform;

// Runs a world's tweens. Tweens live in pooled slots that are reused, so a game that keeps
// starting tweens allocates nothing once the pool has grown to its busiest moment. They advance
// in the Update hook, after the behaviours' Update and the per-frame routines. Callbacks may
// create, kill, complete or restart any tween, their own included; tweens created or restarted
// by a callback during the update wait for the next frame.
class TweenSystem final : public WorldSystem {
 public:
  // The world's tween system; added on first use.
  static TweenSystem& Of(World& world);

  SystemOrder order() const override { return SystemOrder::Tweens; }

  void Update(World& world) override;

  // Tweens alive (playing, paused or kept after completing).
  int activeCount() const { return activeCount_; }
  // Kills the tweens of a target (and, for a game object, those of its components); returns how
  // many.
  int KillTarget(const Object& target);

 private:
  friend class TweenHandle;
  friend class Tweens;

  // What a tween writes to. The shortcuts name a kind and keep plain pointers (checked through
  // `owner` before use) so that starting one creates no std::function.
  enum class Kind : std::uint8_t {
    Call,
    Float,
    Vector2,
    Vector3,
    Color,
    LocalPositionY,
    LocalPosition,
    Position,
    LocalScale,
    LocalRotation,
    MaterialColor,
    MaterialAlpha,
  };

  template <class T>
  struct Access {
    std::function<T()> get;
    std::function<void(T)> set;
  };
  using Accessors = std::variant<std::monostate, Access<float>, Access<engine::Vector2>,
                                 Access<engine::Vector3>, Access<engine::Color>>;

  struct Tween {
    Accessors access;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    RefBase owner;   // the transform or material a shortcut writes to
    RefBase target;  // set by SetTarget, or the owner
    Transform* transform = nullptr;
    Material* material = nullptr;
    Vector4 from;  // colours as rgba, rotations as xyzw
    Vector4 to;
    float duration = 0;
    float delay = 0;
    float elapsed = 0;
    float delayElapsed = 0;
    int loops = 1;
    int completedLoops = 0;
    int propertyId = 0;
    std::uint32_t generation = 1;
    std::uint32_t bornSerial = 0;
    Kind kind = Kind::Call;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    bool inUse = false;
    bool playing = false;
    bool started = false;
    bool completed = false;
    bool autoKill = true;
    bool unscaled = false;
  };

  template <class T>
  static TweenHandle MakeAccessTween(World& world, std::function<T()> get,
                                     std::function<void(T)> set, Vector4 end, float duration);
  static TweenHandle MakeTransformTween(Transform& transform, Kind kind, Vector4 end,
                                        float duration);
  static TweenHandle MakeMaterialTween(World& world, Material& material, Kind kind, int propertyId,
                                       Vector4 end, float duration);
  static TweenHandle MakeCall(World& world, float duration);

  TweenHandle Create(Kind kind, float duration);
  Tween* Get(const TweenHandle& handle);
  const Tween* Get(const TweenHandle& handle) const;
  bool Alive(std::uint32_t index, std::uint32_t generation) const;
  static bool TargetsAlive(const Tween& tween);

  void Advance(std::uint32_t index, float deltaTime);
  void CaptureStart(Tween& tween);
  void Apply(Tween& tween, float progress);
  void Finish(std::uint32_t index);
  void Complete(std::uint32_t index);
  void Restart(std::uint32_t index);
  void Release(std::uint32_t index);
  void Recycle(std::uint32_t index);
  void Invoke(std::uint32_t index, std::function<void()> Tween::*callback);

  std::vector<Tween> slots_;
  std::vector<std::uint32_t> free_;
  std::vector<std::uint32_t> deferred_;
  std::uint32_t updateSerial_ = 0;
  int activeCount_ = 0;
  bool updating_ = false;
};

}  // namespace engine
