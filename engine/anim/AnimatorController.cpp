/*
 * Holds the data of an animation state machine and turns its names into hashes and indices.
 * VisitFields exposes the named fields, then OnAfterDeserialize fills in the derived ones, which
 * Animator uses at run time in place of strings. Until that step has run, transitions have no
 * destination and lookups by hash do not work.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/anim/Animator.h"
#include "engine/core/FieldVisitor.h"
#include "engine/platform/Log.h"

namespace engine {

void AnimatorParameter::VisitFields(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("type", type);
  v.Field("default", defaultValue);
}

void AnimatorState::VisitFields(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("clip", clip);
  v.Field("speed", speed);
  v.Field("speedParameter", speedParameter);
  v.Field("loop", loop);
}

WrapMode AnimatorState::wrapMode() const {
  if (loop) return WrapMode::Loop;
  // Once becomes ClampForever because the player stops at the end of a Once clip, and the state's
  // time has to run on for exit times.
  if (!clip || clip->wrapMode == WrapMode::Once) return WrapMode::ClampForever;
  return clip->wrapMode;
}

float AnimatorState::length() const {
  return clip ? clip->length : 1.0f;
}

void AnimatorCondition::VisitFields(FieldVisitor& v) {
  v.Field("parameter", parameter);
  v.Field("mode", mode);
  v.Field("threshold", threshold);
}

void AnimatorTransition::VisitFields(FieldVisitor& v) {
  v.Field("from", from);
  v.Field("to", to);
  v.Field("conditions", conditions);
  v.Field("exitTime", exitTime);
  v.Field("canTransitionToSelf", canTransitionToSelf);
}

void AnimatorController::VisitFields(FieldVisitor& v) {
  v.Field("parameters", parameters);
  v.Field("states", states);
  v.Field("defaultState", defaultState);
  v.Field("transitions", transitions);
}

// With duplicate names the first state wins.
int AnimatorController::FindState(int hash) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].hash == hash) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::defaultStateIndex() const {
  return defaultIndex_;
}

const AnimatorParameter* AnimatorController::FindParameter(int hash) const {
  for (const auto& p : parameters) {
    if (p.hash == hash) return &p;
  }
  return nullptr;
}

void AnimatorController::OnAfterDeserialize() {
  for (auto& p : parameters) p.hash = Animator::StringToHash(p.name);
  for (auto& s : states) {
    s.hash = Animator::StringToHash(s.name);
    // Zero tells Animator::Tick that the state has no speed parameter.
    s.speedParameterHash = s.speedParameter.empty() ? 0 : Animator::StringToHash(s.speedParameter);
  }
  defaultIndex_ = states.empty() ? -1 : 0;
  if (!defaultState.empty()) {
    defaultIndex_ = FindState(Animator::StringToHash(defaultState));
    if (defaultIndex_ < 0) {
      Log::Error("animator controller " + name() + ": no state \"" + defaultState +
                 "\" for the default state");
      // An unknown default is logged and replaced by the first state, or by -1 when there are
      // none.
      defaultIndex_ = states.empty() ? -1 : 0;
    }
  }
  for (auto& t : transitions) {
    for (auto& c : t.conditions) c.hash = Animator::StringToHash(c.parameter);
    // "Any" is reserved here: a state with that name cannot be the source of a transition.
    t.fromState = t.from == "Any" ? -1 : FindState(Animator::StringToHash(t.from));
    t.toState = FindState(Animator::StringToHash(t.to));
    if ((t.from != "Any" && t.fromState < 0) || t.toState < 0) {
      Log::Error("animator controller " + name() + ": the transition " + t.from + " -> " + t.to +
                 " names an unknown state and is ignored");
      // Clearing the destination is what disables the transition, as TryTransitions skips negative
      // ones. A source of -1 alone would read as "Any".
      t.toState = -1;
    }
  }
}

}  // namespace engine
