#pragma once

#include <array>
#include <string_view>

#include "engine/core/Component.h"

namespace engine {

// What a particle system does to its object once it has finished playing.
enum class ParticleSystemStopAction : int { None, Disable, Destroy };
constexpr auto EnumNames(ParticleSystemStopAction) {
  return std::array<std::string_view, 3>{"None", "Disable", "Destroy"};
}

// A particle effect. It starts when its object becomes active (playOnAwake) and plays for its
// duration, or for ever when looping; then its stop action applies.
class ParticleSystem : public Behaviour {
 public:
  struct MainModule {
    float duration = 1;
    bool loop = false;
    bool playOnAwake = true;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
    void VisitFields(FieldVisitor& v);
  };

  MainModule main;

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  float time() const { return elapsed_; }

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool playing_ = false;
  float elapsed_ = 0;
};

}  // namespace engine
