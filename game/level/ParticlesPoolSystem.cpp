#include "game/level/ParticlesPoolSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "game/level/Key.h"
#include "game/level/LevelLogic.h"
#include "game/level/Star.h"
#include "game/progression/GameplaySettings.h"

namespace game {

namespace {

// A level whose keys carry no path positions would otherwise ask for a copy per key.
constexpr int MAX_PREPARED = 64;
// A finished effect notices its end in its next update: a few frames of slack.
constexpr float SLACK_SECONDS = 0.1f;

// How long an effect can stay busy after it starts: until its last particle, born at the end
// of emission (the duration, or the last burst of a burst-only effect), has lived its life.
// Unbounded when it loops.
float BusySeconds(const engine::ParticleSystem& ps) {
  if (ps.main.loop) return std::numeric_limits<float>::infinity();
  float lastBirth = 0;
  if (ps.emission.rateOverTime > 0) {
    lastBirth = ps.main.duration;
  } else {
    for (const auto& burst : ps.emission.bursts) {
      if (burst.time < ps.main.duration) lastBirth = std::max(lastBirth, burst.time);
    }
  }
  return ps.main.startDelay + std::max(ps.main.duration, lastBirth + ps.main.startLifetime) +
         SLACK_SECONDS;
}

// The most of `points` (distances, sorted) that lie within one stretch of `window`.
int MostWithin(const std::vector<float>& points, float window) {
  int most = 0;
  std::size_t first = 0;
  for (std::size_t last = 0; last < points.size(); ++last) {
    while (points[last] - points[first] > window) ++first;
    most = std::max(most, static_cast<int>(last - first + 1));
  }
  return most;
}

}  // namespace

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
  for (int i = 0; i < poolSize; ++i) AddIdleCopy(ps, queue);
}

void ParticlesPoolSystem::AddIdleCopy(const engine::ParticleSystem& ps,
                                      std::deque<engine::Ref<engine::ParticleSystem>>& queue) {
  engine::ParticleSystem* copy = world().Instantiate(ps, &transform(), true);
  queue.emplace_back(copy);
  copy->gameObject().SetActive(false);
}

void ParticlesPoolSystem::Prepare(engine::ParticleSystem& ps, int count) {
  // On the template itself, as in InitializePools: copies made in play inherit it too.
  ps.main.stopAction = engine::ParticleSystemStopAction::Disable;
  auto& queue = poolDictionary[ps.GetInstanceID()];
  std::erase_if(queue, [](const engine::Ref<engine::ParticleSystem>& r) { return !r; });
  count = std::min(count, MAX_PREPARED);
  while (static_cast<int>(queue.size()) < count) AddIdleCopy(ps, queue);
}

void ParticlesPoolSystem::PrepareFor(const LevelLogic& level) {
  GameplaySettings* settings = GameplaySettings::Instance.get();
  if (!settings) return;
  // The fastest walk: a lifted finger doubles the speed, and so does the bonus run.
  const float fastest = 4 * std::max(settings->mainPlayerMovingSpeed, 0.0f);

  // The keys' effects, by the distance along the path where they would be shown.
  std::vector<float> wrong;
  std::vector<float> right;
  for (const auto& ref : level._keys()) {
    const Key* key = ref.get();
    // Positions are layout data: a bad one is left out rather than spoil the sort.
    if (!key || !std::isfinite(key->keyPositionOnPath)) continue;
    switch (key->keyType) {
      case KeyType::White:
        break;
      case KeyType::Black:
        wrong.push_back(key->keyPositionOnPath);
        break;
      case KeyType::Bonus:
      case KeyType::BonusRemove:
        right.push_back(key->keyPositionOnPath);
        break;
    }
  }
  auto prepareAlongPath = [&](engine::ParticleSystem* ps, std::vector<float>& points) {
    if (!ps || points.empty()) return;
    std::sort(points.begin(), points.end());
    const float window = BusySeconds(*ps) * fastest;
    Prepare(*ps,
            std::isfinite(window) ? MostWithin(points, window) : static_cast<int>(points.size()));
  };
  prepareAlongPath(settings->wrongNoteFX.get(), wrong);
  prepareAlongPath(settings->correntNoteFX.get(), right);

  // Stars have no path position: those within the window in a straight line, which is never
  // longer than the walk between them, are counted together.
  std::vector<Star*> stars;
  level.GetComponentsInChildren<Star>(stars, true);
  for (const Star* star : stars) {
    const engine::GameObject* burstObject = star->particlesStars.get();
    auto* burst = burstObject ? burstObject->GetComponent<engine::ParticleSystem>() : nullptr;
    if (!burst) continue;
    const float window = BusySeconds(*burst) * fastest;
    int near = 0;
    for (const Star* other : stars) {
      if (other->particlesStars.get() != burstObject) continue;
      const float apart =
          engine::Distance(star->transform().position(), other->transform().position());
      if (!(apart > window)) ++near;
    }
    Prepare(*burst, near);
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
    // Only when the level's preparation fell short: play is meant to make no objects.
    engine::ParticleSystem* copy = world().Instantiate(ps, position, rotation, &transform());
    queue.emplace_back(copy);
    return &copy->gameObject();
  }
  // Head to tail in place: popping and pushing would make the deque take and free blocks.
  std::rotate(queue.begin(), queue.begin() + 1, queue.end());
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
