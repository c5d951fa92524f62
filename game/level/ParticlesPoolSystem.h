#pragma once

#include <deque>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/particles/ParticleSystem.h"

namespace engine {
class GameObject;
}

namespace game {

// Ready-made copies of effect templates, so an effect can be shown at a point without making
// an object each time. One pool object lives for the whole run; it owns every copy it makes.
class ParticlesPoolSystem : public engine::Behaviour {
 public:
  static inline engine::Ref<ParticlesPoolSystem> Instance;

  static void CreateParticles(const engine::ParticleSystem& ps, engine::Vector3 position,
                              engine::Quaternion rotation);
  static void CreateParticles(const engine::ParticleSystem& ps, engine::Vector3 position);
  static engine::GameObject* CreateParticlesGM(const engine::ParticleSystem& ps,
                                               engine::Vector3 position,
                                               engine::Quaternion rotation);
  static engine::GameObject* CreateParticlesGM(const engine::ParticleSystem& ps,
                                               engine::Vector3 position);

  // Switches off every copy of the looping pools (before a scene reload).
  void DisableLoopedParticles();

  void Awake() override;

  // Key: the template's instance id. Head of each queue = next candidate for reuse.
  const std::unordered_map<int, std::deque<engine::Ref<engine::ParticleSystem>>>& pools() const {
    return poolDictionary;
  }
  const std::vector<int>& looped() const { return loopedParticlesIDs; }

 private:
  void InitializePools();
  void CreatePool(const engine::ParticleSystem& ps, int poolSize);
  void ReuseObject(const engine::ParticleSystem& ps, int poolKey, engine::Vector3 position,
                   engine::Quaternion rotation);
  engine::GameObject* ReuseObjectGM(const engine::ParticleSystem& ps, int poolKey,
                                    engine::Vector3 position, engine::Quaternion rotation);

  std::unordered_map<int, std::deque<engine::Ref<engine::ParticleSystem>>> poolDictionary;
  std::vector<int> loopedParticlesIDs;
};

}  // namespace game
