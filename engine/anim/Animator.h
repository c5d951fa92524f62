#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

// Runs an AnimatorController on its object ("type": "Animator"): parameters addressed by hashed
// names drive the transitions between states, and the current state's clip poses the object's
// hierarchy. It is evaluated in the animation system's update, after the behaviours' Update;
// clip events reach OnAnimationEvent of this object's components. A disabled animator stands
// still, but its parameters still take values; enabled again it carries on where it was.
// An enabled animator is never idle: its state's time runs on after the clip ends (exit times
// and the normalized time read it), so it ticks every frame. A scene has few of them.
class Animator : public Behaviour {
 public:
  // The id of a parameter or state name; the same name always gives the same id.
  static int StringToHash(std::string_view name);

  Ref<AnimatorController> controller;
  // Advances on unscaled time (menus that animate while the game is paused).
  bool unscaledTime = false;

  // Parameters need not be declared by the controller: any id stores a value. Those it declares
  // start at their defaults. Values are kept as floats (integers are exact up to 2^24).
  void SetBool(int id, bool value);
  bool GetBool(int id) const;
  void SetFloat(int id, float value);
  float GetFloat(int id) const;
  void SetInteger(int id, int value);
  int GetInteger(int id) const;
  void SetTrigger(int id);
  void ResetTrigger(int id);
  // True while a trigger is set and not yet consumed by a state change.
  bool IsTriggerSet(int id) const;

  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  bool IsTriggerSet(std::string_view name) const { return IsTriggerSet(StringToHash(name)); }

  // Switches to a state from its start; the current state keeps running instead (calling it
  // every frame does not restart it). False when the controller has no such state.
  bool Play(int stateHash);
  bool Play(std::string_view stateName) { return Play(StringToHash(stateName)); }

  bool IsInState(int stateHash) const;
  bool IsInState(std::string_view stateName) const { return IsInState(StringToHash(stateName)); }
  // Empty while there is no current state (no controller yet).
  const std::string& currentStateName() const;
  // Time in the current state over its length: 1 at the end of the first play, growing on.
  float currentNormalizedTime() const;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimationSystem;

  struct Parameter {
    int id;
    float value;
  };
  Parameter& Find(int id);
  const Parameter* FindConst(int id) const;

  const AnimatorState* CurrentState() const;
  // Takes up a new or changed controller: defaults for its parameters, then its default state.
  void EnsureController();
  void Enter(int state);
  bool ConditionsHold(const AnimatorTransition& transition) const;
  void ConsumeTriggers(const AnimatorTransition& transition);
  void TryTransitions();
  void Tick(float deltaTime);

  std::vector<Parameter> parameters_;
  ClipPlayer player_;
  RefBase controllerInUse_;
  int state_ = -1;
  AnimationSystem* system_ = nullptr;  // while enabled
  AnimationSystem::Membership membership_;
};

}  // namespace engine
