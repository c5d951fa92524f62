#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class FieldVisitor;
class GameObject;
class Transform;

// What a clip does when playback runs past its length.
enum class WrapMode : int { Once, Loop, PingPong, ClampForever };
constexpr auto EnumNames(WrapMode) {
  return std::array<std::string_view, 4>{"Once", "Loop", "PingPong", "ClampForever"};
}

enum class AnimatedProperty : int { LocalPosition, LocalEulerAngles, LocalScale };
constexpr auto EnumNames(AnimatedProperty) {
  return std::array<std::string_view, 3>{"LocalPosition", "LocalEulerAngles", "LocalScale"};
}

// A target's own local placement, which relative tracks start from.
struct RestPose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale{1, 1, 1};

  static RestPose Of(const Transform& transform);
};

struct AnimationKey {
  float time = 0;
  Vector3 value;

  void VisitFields(FieldVisitor& v);
};

// One property of one object of the animated hierarchy over time. Keys (sorted by time) are
// joined by straight lines, or by gentle S-curves when `smooth`.
struct AnimationTrack {
  // The object's path below the animated object ("Mesh", "Arm/Hand"); empty for itself.
  std::string path;
  AnimatedProperty property = AnimatedProperty::LocalPosition;
  std::vector<AnimationKey> keys;
  bool smooth = false;
  // Relative keys are offsets from the rest pose (positions add, Euler angles turn from the
  // rest rotation, scales multiply); otherwise they are the placement itself.
  bool relative = true;

  // Zero without keys (such tracks are not applied).
  Vector3 Evaluate(float time) const;
  // Places the target for a key value.
  void Apply(Transform& target, Vector3 value, const RestPose& rest) const;

  void VisitFields(FieldVisitor& v);
};

// `function` is what OnAnimationEvent receives when playback passes `time`.
struct AnimationEvent {
  float time = 0;
  std::string function;

  void VisitFields(FieldVisitor& v);
};

// Keyframed placements of a hierarchy, with events: an asset ("type": "AnimationClip"), named
// by its file's stem unless it has a "name". Played by Animation and Animator components.
class AnimationClip final : public NamedObject {
 public:
  // Seconds. Left at 0 in data, it becomes the time of the last key or event.
  float length = 0;
  WrapMode wrapMode = WrapMode::Once;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;

  // The time within the clip that a playback time shows under a wrap mode.
  float WrappedTime(float playbackTime, WrapMode mode) const;
  float WrappedTime(float playbackTime) const { return WrappedTime(playbackTime, wrapMode); }

  // Poses root's hierarchy as the clip shows it at `time` (wrapped by the clip's mode). Relative
  // keys apply to an identity rest pose here; the players keep each target's real rest pose.
  // Tracks without keys, or whose path names no object, are skipped.
  void Sample(GameObject& root, float time) const;

  void VisitFields(FieldVisitor& v) override;
  // Sorts keys and events by time and fills in the length.
  void OnAfterDeserialize() override;

 private:
  std::string nameInData_;
};

}  // namespace engine
