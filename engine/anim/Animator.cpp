/*
 * Steps a state machine whose current state chooses the clip that poses an object. Parameters sit
 * in a flat list keyed by hashed name, and reading one that was never stored gives zero. Each Tick
 * takes up a swapped controller, makes at most one transition, scales the time step by the state's
 * speed and hands it to the clip player. The state index refers to the controller held in
 * `controllerInUse_`, so after a swap EnsureController has to run before a state can be entered or
 * played.
 */
#include <algorithm>
#include "engine/anim/Animator.h"

#include <cmath>
#include <cstdint>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

int Animator::StringToHash(std::string_view name) {
  // 32-bit FNV-1a: stable across runs and machines.
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    // The unsigned cast keeps bytes from 0x80 up positive; where char is signed they would
    // sign-extend and give a different hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<int>(hash);
}

// --- parameters ---

Animator::Parameter& Animator::Find(int id) {
  for (auto& p : parameters_) {
    if (p.id == id) return p;
  }
  parameters_.push_back({id, 0});
  // The reference holds only until the next parameter is added, since growth may move the
  // elements.
  return parameters_.back();
}

// Adds nothing for an unknown id, which lets EnsureController tell a stored zero from a value
// never set.
const Animator::Parameter* Animator::FindConst(int id) const {
  for (const auto& p : parameters_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

void Animator::SetBool(int id, bool value) {
  Find(id).value = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(int id) const {
  const Parameter* p = FindConst(id);
  return p && p->value != 0;
}
void Animator::SetFloat(int id, float value) {
  Find(id).value = value;
}
float Animator::GetFloat(int id) const {
  const Parameter* p = FindConst(id);
  return p ? p->value : 0.0f;
}
void Animator::SetInteger(int id, int value) {
  Find(id).value = static_cast<float>(value);
}
int Animator::GetInteger(int id) const {
  const Parameter* p = FindConst(id);
  // Rounds instead of truncating: a stored 2.9 reads as 3, and -2.5 as -3.
  return p ? static_cast<int>(std::lround(p->value)) : 0;
}
void Animator::SetTrigger(int id) {
  Find(id).value = 1;
}
void Animator::ResetTrigger(int id) {
  Find(id).value = 0;
}
bool Animator::IsTriggerSet(int id) const {
  return GetBool(id);
}

// --- states ---

void Animator::VisitFields(FieldVisitor& v) {
  v.Field("controller", controller);
  v.Field("unscaledTime", unscaledTime);
}

void Animator::OnEnable() {
  system_ = &AnimationSystem::Of(world());
  system_->Add(*this);
  system_->Ticking(*this);
  // With an unchanged controller this returns at once, so state and time survive a disable.
  EnsureController();
}

void Animator::OnDisable() {
  if (system_) system_->Remove(*this);
  system_ = nullptr;
}

void Animator::EnsureController() {
  const AnimatorController* current = controller.get();
  if (controllerInUse_.GetObject() == current) return;
  controllerInUse_.SetObject(current);
  // The old index means nothing in the new controller, and it stays -1 if that one has no states.
  state_ = -1;
  player_.Stop();
  if (!current) return;
  std::size_t tracks = 0;
  for (const auto& state : current->states) {
    if (state.clip) tracks = std::max(tracks, state.clip->tracks.size());
  }
  player_.Reserve(tracks);
  // Values stored under a previous controller count as set too, because a swap does not clear the
  // list.
  for (const AnimatorParameter& p : current->parameters) {
    // A value the game set before the controller came in wins over the default.
    if (!FindConst(p.hash)) Find(p.hash).value = p.defaultValue;
  }
  if (current->defaultStateIndex() >= 0) Enter(current->defaultStateIndex());
}

// Expects a valid index. Entering the current state again restarts its clip from time 0.
void Animator::Enter(int state) {
  state_ = state;
  player_.Start(controller->states[state].clip.get(), gameObject());
}

const AnimatorState* Animator::CurrentState() const {
  const AnimatorController* current = controller.get();
  // Between a swap and the next EnsureController the index still belongs to the old controller, so
  // no state is reported.
  if (state_ < 0 || !current || current != controllerInUse_.GetObject() ||
      state_ >= static_cast<int>(current->states.size()))
    return nullptr;
  return &current->states[state_];
}

bool Animator::Play(int stateHash) {
  EnsureController();
  const AnimatorController* current = controller.get();
  if (!current) return false;
  const int state = current->FindState(stateHash);
  if (state < 0) return false;
  if (state != state_) Enter(state);
  return true;
}

bool Animator::IsInState(int stateHash) const {
  const AnimatorState* state = CurrentState();
  return state && state->hash == stateHash;
}

const std::string& Animator::currentStateName() const {
  static const std::string NONE;
  const AnimatorState* state = CurrentState();
  return state ? state->name : NONE;
}

float Animator::currentNormalizedTime() const {
  const AnimatorState* state = CurrentState();
  if (!state) return 0;
  const float length = state->length();
  // Three seconds into a two-second clip gives 1.5. A zero length yields plain seconds, avoiding
  // the division.
  return length > 0 ? player_.time() / length : player_.time();
}

// An empty list holds, so a transition can depend on its exit time alone.
bool Animator::ConditionsHold(const AnimatorTransition& transition) const {
  for (const AnimatorCondition& c : transition.conditions) {
    const float value = GetFloat(c.hash);
    bool holds = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        holds = value != 0;
        break;
      case AnimatorConditionMode::IfNot:
        holds = value == 0;
        break;
      case AnimatorConditionMode::Greater:
        holds = value > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        holds = value < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        holds = value == c.threshold;
        break;
      case AnimatorConditionMode::NotEqual:
        holds = value != c.threshold;
        break;
    }
    if (!holds) return false;
  }
  return true;
}

void Animator::ConsumeTriggers(const AnimatorTransition& transition) {
  for (const AnimatorCondition& c : transition.conditions) {
    const AnimatorParameter* p = controller->FindParameter(c.hash);
    // Bools in the same conditions keep their value; only parameters declared as triggers are
    // cleared.
    if (p && p->type == AnimatorParameterType::Trigger) ResetTrigger(c.hash);
  }
}

void Animator::TryTransitions() {
  const AnimatorController& current = *controller;
  const float normalized = currentNormalizedTime();
  for (int pass = 0; pass < 2; ++pass) {
    const bool fromAny = pass == 0;
    for (const AnimatorTransition& t : current.transitions) {
      // Has to come before the source test: a transition with an unknown source also has
      // `fromState` -1 and would pass for an "Any" one.
      if (t.toState < 0) continue;
      if (fromAny) {
        if (t.fromState >= 0 || (t.toState == state_ && !t.canTransitionToSelf)) continue;
      } else if (t.fromState != state_) {
        continue;
      }
      // With an exit time of 0.5, a two-second clip must have reached 1 s by the previous Advance.
      if (t.exitTime > 0 && normalized < t.exitTime) continue;
      if (!ConditionsHold(t)) continue;
      ConsumeTriggers(t);
      Enter(t.toState);
      return;
    }
  }
}

void Animator::Tick(float deltaTime) {
  EnsureController();
  if (!CurrentState()) return;
  TryTransitions();
  // Fetched again because TryTransitions may have entered another state.
  const AnimatorState& state = *CurrentState();
  float speed = state.speed;
  // A speed parameter that was never set reads 0 and freezes the clip.
  if (state.speedParameterHash != 0) speed *= GetFloat(state.speedParameterHash);
  player_.Advance(deltaTime * speed, state.wrapMode(), *this);
}

}  // namespace engine
