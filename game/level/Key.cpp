#include "game/level/Key.h"

#include <charconv>
#include <cmath>

#include "engine/anim/Animation.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/TextLabel.h"
#include "game/audio/GameSounds.h"
#include "game/level/KeyObstacle.h"
#include "game/level/LevelLogic.h"
#include "game/level/ParticlesPoolSystem.h"
#include "game/level/SpawnNote.h"
#include "game/progression/GameplaySettings.h"

namespace game {

namespace {

// The note spawner of the scene, looked up once rather than on every press: the lookup walks
// the hierarchy, and a level has thousands of keys ahead of it. One per thread, as each game of
// a `--jobs` run has its own.
SpawnNote* NoteSpawner(engine::World& world) {
  static thread_local engine::Ref<SpawnNote> cached;
  SpawnNote* spawner = cached.get();
  if (!spawner || &spawner->world() != &world || !spawner->gameObject().activeInHierarchy()) {
    spawner = world.FindObjectOfType<SpawnNote>();
    cached = spawner;
  }
  return spawner;
}

}  // namespace

void Key::VisitFields(engine::FieldVisitor& v) {
  v.Field("keyType", keyType);
  v.Field("keyPositionOnPath", keyPositionOnPath);
  v.Field("bonusPos", bonusPos);
  v.Field("preess", preess);
  v.Field("bonusValue", bonusValue);
}

std::optional<int> Key::ParseBonusLabel(std::string_view text) {
  std::size_t first = text.find('x');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(first + 1);
  std::string_view piece = rest.substr(0, rest.find('x'));
  int value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size() || piece.empty()) return std::nullopt;
  return value;
}

void Key::Awake() { _animation = GetComponent<engine::Animation>(); }

void Key::Start() {
  // Idle until pressed: a level of thousands of keys costs a frame only the keys that fade.
  SetUpdating(fading_);
  keyObstacle = GetComponentInChildren<KeyObstacle>();
  // A key whose look is lent (KeyVisuals) has its renderer already, and no child holding one.
  if (!r) r = GetComponentInChildren<engine::MeshRenderer>();
  bonusValue = 1;
  if (keyType != KeyType::Bonus) return;
  auto* label = GetComponentInChildren<engine::TextLabel>();
  if (!label) return;
  std::optional<int> value = ParseBonusLabel(label->text);
  if (value && *value >= 1) {
    bonusValue = *value;
  } else if (value) {
    // A multiplier below 1 would take the score below zero, or to zero for good.
    engine::Log::Error("bonus key " + gameObject().name() + ": the label \"" + label->text +
                       "\" multiplies by less than 1; the key keeps 1");
  } else {
    engine::Log::Error("bonus key " + gameObject().name() + ": the label \"" + label->text +
                       "\" shows no multiplier like x5; the key keeps 1");
  }
}

void Key::KeyPressed() {
  if (!preess) {
    if (auto* animation = _animation.get()) animation->Play();
    GameplaySettings* settings = GameplaySettings::Instance.get();
    engine::Vector3 position = transform().position();
    switch (keyType) {
      case KeyType::White: {
        if (auto* renderer = r.get()) renderer->SetColor(engine::Color{0, 1, 0, 1});
        SpawnNote* spawner = NoteSpawner(world());
        engine::Camera* camera = engine::Camera::main(world());
        if (spawner && camera) spawner->SpawnParticle(camera->WorldToScreenPoint(position));
        sounds::WhiteKey(position);
        break;
      }
      case KeyType::Black:
        if (settings && settings->wrongNoteFX) {
          ParticlesPoolSystem::CreateParticles(*settings->wrongNoteFX, position);
        }
        if (auto* renderer = r.get()) renderer->SetColor(engine::Color{1, 0, 0, 1});
        sounds::BlackKey(position);
        break;
      case KeyType::Bonus:
      case KeyType::BonusRemove:
        if (LevelLogic* level = LevelLogic::Instance.get()) level->bonusValue = bonusValue;
        if (settings && settings->correntNoteFX) {
          ParticlesPoolSystem::CreateParticles(*settings->correntNoteFX, position);
        }
        sounds::BonusKey(bonusPos, position);
        break;
    }
  }
  if (!preess) {
    fading_ = keyType != KeyType::Bonus;
    SetUpdating(fading_);
  }
  preess = true;
}

void Key::Update() {
  if (!fading_) return;
  engine::MeshRenderer* renderer = r.get();
  GameplaySettings* settings = GameplaySettings::Instance.get();
  if (!renderer || !settings) return;
  engine::Material* target = keyType == KeyType::White ? settings->whiteKeyMaterial.get()
                                                       : settings->blackKeyMaterial.get();
  if (!target) return;
  engine::Color goal = target->color();
  float t = engine::Mathf::Clamp01(world().time.deltaTime * 5);
  engine::Color now = engine::Lerp(renderer->color(), goal, t);
  // The blend only creeps closer once it is this near; the key shows its own colour for good.
  constexpr float CLOSE = 1e-3f;
  if (std::fabs(now.r - goal.r) < CLOSE && std::fabs(now.g - goal.g) < CLOSE &&
      std::fabs(now.b - goal.b) < CLOSE && std::fabs(now.a - goal.a) < CLOSE) {
    now = goal;
    fading_ = false;
    SetUpdating(false);
  }
  renderer->SetColor(now);
}

}  // namespace game
