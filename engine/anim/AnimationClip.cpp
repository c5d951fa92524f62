/*
 * Turns keyframed tracks into poses. WrappedTime folds a playback time into the clip, Evaluate
 * interpolates a track's keys at that time, and Apply writes the value to a transform, by itself
 * or on top of a rest pose; Sample runs this path for a whole hierarchy. Evaluate relies on keys
 * sorted by time, which OnAfterDeserialize sees to, so tracks filled in by code must be sorted
 * there.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

RestPose RestPose::Of(const Transform& transform) {
  return {transform.localPosition(), transform.localRotation(), transform.localScale()};
}

void AnimationKey::VisitFields(FieldVisitor& v) {
  v.Field("time", time);
  v.Field("value", value);
}

void AnimationTrack::VisitFields(FieldVisitor& v) {
  v.Field("path", path);
  v.Field("property", property);
  v.Field("keys", keys);
  v.Field("smooth", smooth);
  v.Field("relative", relative);
}

void AnimationEvent::VisitFields(FieldVisitor& v) {
  v.Field("time", time);
  v.Field("function", function);
}

Vector3 AnimationTrack::Evaluate(float time) const {
  if (keys.empty()) return Vector3::zero();
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Finds the first key later than `time`. The early returns leave only times strictly between the
  // first and last key, so this key and the one before it both exist. With keys at 0, 1 and 3,
  // time 1 gives the pair 1 and 3.
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](float t, const AnimationKey& key) { return t < key.time; });
  const AnimationKey& b = *after;
  const AnimationKey& a = *(after - 1);
  const float span = b.time - a.time;
  if (span <= 0) return b.value;
  float s = (time - a.time) / span;
  // Flattens the slope at both keys and keeps the midpoint: s = 0.25 becomes 0.0625 * 2.5 =
  // 0.15625, and 0.5 stays 0.5.
  if (smooth) s = s * s * (3 - 2 * s);
  return LerpUnclamped(a.value, b.value, s);
}

void AnimationTrack::Apply(Transform& target, Vector3 value, const RestPose& rest) const {
  switch (property) {
    case AnimatedProperty::LocalPosition:
      target.SetLocalPosition(relative ? rest.position + value : value);
      break;
    case AnimatedProperty::LocalEulerAngles:
      // The order matters, as quaternion products do not commute: the rest rotation stays on the
      // left.
      target.SetLocalRotation(relative ? rest.rotation * Quaternion::Euler(value)
                                       : Quaternion::Euler(value));
      break;
    case AnimatedProperty::LocalScale:
      // A relative scale that changes nothing is (1, 1, 1), not zero as for positions and angles.
      target.SetLocalScale(relative ? engine::Scale(rest.scale, value) : value);
      break;
  }
}

float AnimationClip::WrappedTime(float playbackTime, WrapMode mode) const {
  // Keeps a zero length away from Repeat and PingPong; such a clip shows its start under every
  // mode.
  if (length <= 0) return 0;
  // With a length of 2, playback time 2.5 shows 0.5 under Loop, 1.5 under PingPong and 2 under the
  // clamping modes.
  switch (mode) {
    case WrapMode::Loop:
      return Mathf::Repeat(playbackTime, length);
    case WrapMode::PingPong:
      return Mathf::PingPong(playbackTime, length);
    case WrapMode::Once:
    case WrapMode::ClampForever:
      break;
  }
  return Mathf::Clamp(playbackTime, 0.0f, length);
}

void AnimationClip::Sample(GameObject& root, float time) const {
  const float at = WrappedTime(time);
  // Relative keys build on this fixed pose rather than on the target's current one, so repeated
  // sampling does not accumulate.
  const RestPose identity;
  for (const AnimationTrack& track : tracks) {
    if (track.keys.empty()) continue;
    if (Transform* target = root.transform().Find(track.path)) {
      track.Apply(*target, track.Evaluate(at), identity);
    }
  }
}

void AnimationClip::VisitFields(FieldVisitor& v) {
  v.Field("name", nameInData_);
  v.Field("length", length);
  v.Field("wrapMode", wrapMode);
  v.Field("tracks", tracks);
  v.Field("events", events);
}

void AnimationClip::OnAfterDeserialize() {
  if (!nameInData_.empty()) SetName(nameInData_);
  auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
  float last = 0;
  for (AnimationTrack& track : tracks) {
    // Stable, so keys that share a time keep their order in the data. Keys at 0, 1, 1 and 2 make
    // the value jump at 1, from the first of the pair to the second.
    std::stable_sort(track.keys.begin(), track.keys.end(), byTime);
    if (!track.keys.empty()) last = std::max(last, track.keys.back().time);
  }
  std::stable_sort(events.begin(), events.end(), byTime);
  if (!events.empty()) last = std::max(last, events.back().time);
  // Only a length that is not positive is filled in: keys up to 1.5 and an event at 2 give 2. A
  // positive length stands, even if keys lie beyond it.
  if (length <= 0) length = last;
}

}  // namespace engine
