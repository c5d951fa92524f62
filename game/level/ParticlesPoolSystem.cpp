#include "game/level/ParticlesPoolSystem.h"

#include "engine/core/World.h"
#include "game/progression/GameplaySettings.h"

namespace game {

void ParticlesPoolSystem::Awake() {
  Instance = this;
  InitializePools();
  world().DontDestroyOnLoad(gameObject());
}

void ParticlesPoolSystem::InitializePools() {
  loopedParticlesIDs.clear();
  GameplaySettings* settings = GameplaySettings::Instance.get();
  if (!settings) return;
  for (const GameplaySettings::FXAndWeight& entry : settings->GetParticlesTemplates()) {
    engine::ParticleSystem* ps = entry.ps.get();
    if (!ps) continue;
    // On the template itself, so every copy made from now on inherits it.
    ps->main.stopAction = engine::ParticleSystemStopAction::Disable;
    if (ps->main.loop) loopedParticlesIDs.push_back(ps->GetInstanceID());
    CreatePool(*ps, entry.createOnStart);
  }
}

void ParticlesPoolSystem::CreatePool(const engine::ParticleSystem& ps, int poolSize) {
  int key = ps.GetInstanceID();
  if (poolDictionary.count(key)) return;
  auto& queue = poolDictionary[key];
  for (int i = 0; i < poolSize; ++i) {
    engine::ParticleSystem* copy = world().Instantiate(ps, &transform(), true);
    queue.emplace_back(copy);
    copy->gameObject().SetActive(false);
  }
}

engine::GameObject* ParticlesPoolSystem::ReuseObjectGM(const engine::ParticleSystem& ps,
                                                       int poolKey, engine::Vector3 position,
                                                       engine::Quaternion rotation) {
  auto& queue = poolDictionary[poolKey];
  // Copies lost some other way (never by the game) are forgotten rather than followed.
  std::erase_if(queue, [](const engine::Ref<engine::ParticleSystem>& r) { return !r; });
  engine::ParticleSystem* head = queue.empty() ? nullptr : queue.front().get();
  bool headBusy = head && head->gameObject().activeInHierarchy() && head->isPlaying();
  if (!head || headBusy) {
    engine::ParticleSystem* copy = world().Instantiate(ps, position, rotation, &transform());
    queue.emplace_back(copy);
    return &copy->gameObject();
  }
  queue.pop_front();
  queue.emplace_back(head);
  head->gameObject().SetActive(true);
  head->transform().SetPositionAndRotation(position, rotation);
  return &head->gameObject();
}

void ParticlesPoolSystem::ReuseObject(const engine::ParticleSystem& ps, int poolKey,
                                      engine::Vector3 position, engine::Quaternion rotation) {
  ReuseObjectGM(ps, poolKey, position, rotation);
}

void ParticlesPoolSystem::DisableLoopedParticles() {
  for (int id : loopedParticlesIDs) {
    auto found = poolDictionary.find(id);
    if (found == poolDictionary.end()) continue;
    for (const auto& instance : found->second) {
      if (instance) instance->gameObject().SetActive(false);
    }
  }
}

engine::GameObject* ParticlesPoolSystem::CreateParticlesGM(const engine::ParticleSystem& ps,
                                                           engine::Vector3 position,
                                                           engine::Quaternion rotation) {
  ParticlesPoolSystem* pool = Instance.get();
  if (!pool) return nullptr;
  int key = ps.GetInstanceID();
  if (!pool->poolDictionary.count(key)) pool->CreatePool(ps, 1);
  return pool->ReuseObjectGM(ps, key, position, rotation);
}

engine::GameObject* ParticlesPoolSystem::CreateParticlesGM(const engine::ParticleSystem& ps,
                                                           engine::Vector3 position) {
  return CreateParticlesGM(ps, position, ps.transform().rotation());
}

void ParticlesPoolSystem::CreateParticles(const engine::ParticleSystem& ps,
                                          engine::Vector3 position, engine::Quaternion rotation) {
  CreateParticlesGM(ps, position, rotation);
}

void ParticlesPoolSystem::CreateParticles(const engine::ParticleSystem& ps,
                                          engine::Vector3 position) {
  CreateParticlesGM(ps, position);
}

}  // namespace game
