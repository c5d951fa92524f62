#include "engine/particles/ParticleSystem.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"

namespace engine {

void ParticleSystem::MainModule::VisitFields(FieldVisitor& v) {
  v.Field("duration", duration);
  v.Field("loop", loop);
  v.Field("playOnAwake", playOnAwake);
  v.Field("stopAction", stopAction);
}

void ParticleSystem::VisitFields(FieldVisitor& v) { v.Field("main", main); }

void ParticleSystem::Play() {
  playing_ = true;
  elapsed_ = 0;
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::OnEnable() {
  if (main.playOnAwake) Play();
}

void ParticleSystem::OnDisable() { playing_ = false; }

void ParticleSystem::Update() {
  if (!playing_) return;
  elapsed_ += world().time.deltaTime;
  if (main.loop || elapsed_ < main.duration) return;
  playing_ = false;
  switch (main.stopAction) {
    case ParticleSystemStopAction::None:
      break;
    case ParticleSystemStopAction::Disable:
      gameObject().SetActive(false);
      break;
    case ParticleSystemStopAction::Destroy:
      world().Destroy(&gameObject());
      break;
  }
}

}  // namespace engine
