#include "engine/anim/Animator.h"

#include <cstdint>

namespace engine {

int Animator::StringToHash(std::string_view name) {
  // 32-bit FNV-1a: stable across runs and machines.
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<int>(hash);
}

Animator::Parameter& Animator::Find(int id) {
  for (auto& p : parameters_) {
    if (p.id == id) return p;
  }
  parameters_.push_back({id, 0});
  return parameters_.back();
}

const Animator::Parameter* Animator::FindConst(int id) const {
  for (const auto& p : parameters_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

void Animator::SetBool(int id, bool value) { Find(id).value = value ? 1.0f : 0.0f; }
bool Animator::GetBool(int id) const {
  const Parameter* p = FindConst(id);
  return p && p->value != 0;
}
void Animator::SetFloat(int id, float value) { Find(id).value = value; }
float Animator::GetFloat(int id) const {
  const Parameter* p = FindConst(id);
  return p ? p->value : 0.0f;
}
void Animator::SetTrigger(int id) { Find(id).value = 1; }
void Animator::ResetTrigger(int id) { Find(id).value = 0; }
bool Animator::IsTriggerSet(int id) const { return GetBool(id); }

}  // namespace engine
