#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

class FieldVisitor;

enum class AnimatorParameterType : int { Float, Int, Bool, Trigger };
constexpr auto EnumNames(AnimatorParameterType) {
  return std::array<std::string_view, 4>{"Float", "Int", "Bool", "Trigger"};
}

// If / IfNot test a bool or trigger; the others compare a number with the threshold.
enum class AnimatorConditionMode : int { If, IfNot, Greater, Less, Equals, NotEqual };
constexpr auto EnumNames(AnimatorConditionMode) {
  return std::array<std::string_view, 6>{"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};
}

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  // A number for every type: bools and triggers take 0 or 1.
  float defaultValue = 0;
  int hash = 0;

  void VisitFields(FieldVisitor& v);
};

struct AnimatorState {
  std::string name;
  Ref<AnimationClip> clip;
  float speed = 1;
  // A float parameter multiplying the speed; empty for none.
  std::string speedParameter;
  // Loops the clip; otherwise the clip's own wrap mode applies, a Once clip holding its last
  // frame while the state lasts.
  bool loop = false;
  int hash = 0;
  int speedParameterHash = 0;

  WrapMode wrapMode() const;
  // Seconds; an empty state counts as one second long.
  float length() const;

  void VisitFields(FieldVisitor& v);
};

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;
  int hash = 0;

  void VisitFields(FieldVisitor& v);
};

struct AnimatorTransition {
  // A state name, or "Any" for every state.
  std::string from;
  std::string to;
  std::vector<AnimatorCondition> conditions;
  // Normalized time of the source state from which the transition may fire; 0 for none.
  float exitTime = 0;
  // For an "Any" transition: may it fire while its destination is already the state?
  bool canTransitionToSelf = false;
  int fromState = -1;  // index into states; -1 for "Any"
  int toState = -1;

  void VisitFields(FieldVisitor& v);
};

// A state machine of clips driven by parameters: an asset ("type": "AnimatorController") used by
// Animator components. Transitions are instant; "Any" transitions are tried before those of the
// current state, each group in file order.
class AnimatorController final : public NamedObject {
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  // Empty for the first state.
  std::string defaultState;
  std::vector<AnimatorTransition> transitions;

  // -1 when there is no such state.
  int FindState(int hash) const;
  int defaultStateIndex() const;
  const AnimatorParameter* FindParameter(int hash) const;

  void VisitFields(FieldVisitor& v) override;
  // Hashes the names and links the transitions to their states (after edits in code too).
  void OnAfterDeserialize() override;

 private:
  int defaultIndex_ = -1;
};

}  // namespace engine
