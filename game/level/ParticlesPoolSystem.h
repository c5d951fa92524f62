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

class LevelLogic;

// Ready-made copies of effect templates, so an effect can be shown at a point without making
// an object each time. One pool object lives for the whole run; it owns every copy it makes.
//
// Play must make no objects, so when a level is loaded the pool grows ahead of need: each
// effect the level's keys and stars can show gets as many copies as can be busy at once. A
// copy is still made in play if every one is busy after all (a walk faster than planned for).
class ParticlesPoolSystem : public engine::Behaviour {
 public:
  static inline thread_local engine::Ref<ParticlesPoolSystem> Instance;  // one game per thread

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

  // Grows the pools of the effects this level can show to what its busiest moment needs.
  void PrepareFor(const LevelLogic& level);
  // At least `count` copies of the effect; the pool's template then deactivates its object when
  // the effect has finished, as the pools of the settings do, so its copies come back.
  void Prepare(engine::ParticleSystem& ps, int count);

  void Awake() override;

  // Key: the template's instance id. Head of each queue = next candidate for reuse.
  const std::unordered_map<int, std::deque<engine::Ref<engine::ParticleSystem>>>& pools() const {
    return poolDictionary;
  }
  const std::vector<int>& looped() const { return loopedParticlesIDs; }

 private:
  void InitializePools();
  void CreatePool(const engine::ParticleSystem& ps, int poolSize);
  void AddIdleCopy(const engine::ParticleSystem& ps,
                   std::deque<engine::Ref<engine::ParticleSystem>>& queue);
  void ReuseObject(const engine::ParticleSystem& ps, int poolKey, engine::Vector3 position,
                   engine::Quaternion rotation);
  engine::GameObject* ReuseObjectGM(const engine::ParticleSystem& ps, int poolKey,
                                    engine::Vector3 position, engine::Quaternion rotation);

  std::unordered_map<int, std::deque<engine::Ref<engine::ParticleSystem>>> poolDictionary;
  std::vector<int> loopedParticlesIDs;
};

}  // namespace game
