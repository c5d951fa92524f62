#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// An animation controller: parameters addressed by hashed names drive its states.
class Animator : public Behaviour {
 public:
  // The id of a parameter or state name; the same name always gives the same id.
  static int StringToHash(std::string_view name);

  void SetBool(int id, bool value);
  bool GetBool(int id) const;
  void SetFloat(int id, float value);
  float GetFloat(int id) const;
  void SetTrigger(int id);
  void ResetTrigger(int id);
  // True while a trigger is set and not yet consumed by a state change.
  bool IsTriggerSet(int id) const;

 private:
  struct Parameter {
    int id;
    float value;
  };
  Parameter& Find(int id);
  const Parameter* FindConst(int id) const;

  std::vector<Parameter> parameters_;
};

}  // namespace engine
