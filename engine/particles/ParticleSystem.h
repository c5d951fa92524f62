#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/ActiveList.h"
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {

// What a particle system does to its object once it has finished playing.
enum class ParticleSystemStopAction : int { None, Disable, Destroy };
constexpr auto EnumNames(ParticleSystemStopAction) {
  return std::array<std::string_view, 3>{"None", "Disable", "Destroy"};
}

// Local particles ride along with the object; world particles stay where they were born.
enum class ParticleSystemSimulationSpace : int { Local, World };
constexpr auto EnumNames(ParticleSystemSimulationSpace) {
  return std::array<std::string_view, 2>{"Local", "World"};
}

// Where new particles are born and which way they leave. Shapes open along the object's +Z:
// Hemisphere is the +Z half of the sphere, Cone widens along +Z from a disc in the XY plane,
// Box emits along +Z, Circle is a disc in the XY plane emitting outwards within it.
enum class ParticleSystemShapeType : int { Sphere, Hemisphere, Cone, Box, Circle };
constexpr auto EnumNames(ParticleSystemShapeType) {
  return std::array<std::string_view, 5>{"Sphere", "Hemisphere", "Cone", "Box", "Circle"};
}

struct Particle {
  // In the system's local space (Local) or in world space (World).
  Vector3 position;
  Vector3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 1;       // after sizeOverLifetime
  Color color;          // after colorOverLifetime
  float startSize = 1;  // as born
  Color startColor;
};

// A CPU particle effect with a fixed capacity: the particle array is allocated when the
// component wakes (and again only if maxParticles changes), never while emitting.
//
// It starts whenever its object becomes active (playOnAwake; a pooled effect is reused by
// reactivating it) and clears when deactivated. A non-looping system has finished once its
// duration has passed and its last particle has died; a stopped one once its last particle has
// died. Then the stop action applies, once per Play.
class ParticleSystem : public Behaviour {
 public:
  // What data may ask for; a file beyond these is clamped and reported when read. A capacity
  // has to fit in memory, and a frame's emission (rate times seconds, plus bursts) has to stay
  // far inside an int.
  static constexpr int MAX_PARTICLES = 10000;
  static constexpr float MAX_RATE = 100000;   // particles per second
  static constexpr float MAX_SECONDS = 3600;  // durations, delays, lifetimes, burst times

  struct MainModule {
    float duration = 1;
    bool loop = false;
    bool playOnAwake = true;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
    float startDelay = 0;
    float startLifetime = 1;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::white();
    // Multiplies the earth's 9.81 m/s² pull along world -Y.
    float gravityModifier = 0;
    int maxParticles = 100;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    void VisitFields(FieldVisitor& v);
  };

  struct Burst {
    float time = 0;  // seconds into each cycle
    int count = 10;
    void VisitFields(FieldVisitor& v);
  };

  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10;  // particles per second
    std::vector<Burst> bursts;
    void VisitFields(FieldVisitor& v);
  };

  struct ShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float radius = 1;
    float angle = 25;  // Cone: degrees off +Z at the rim
    Vector3 boxSize{1, 1, 1};
    void VisitFields(FieldVisitor& v);
  };

  // Multiplies the start colour from `start` at birth to `end` at death.
  struct ColorOverLifetimeModule {
    bool enabled = false;
    Color start = Color::white();
    Color end{1, 1, 1, 0};
    void VisitFields(FieldVisitor& v);
  };

  // Multiplies the start size from `start` at birth to `end` at death.
  struct SizeOverLifetimeModule {
    bool enabled = false;
    float start = 1;
    float end = 1;
    void VisitFields(FieldVisitor& v);
  };

  // Force fields (ForceField) and AddExternalAcceleration act on the particles only while this
  // is enabled; switching it on mid-flight takes effect from the next simulation step.
  struct ExternalForcesModule {
    bool enabled = false;
    // Scales the pull and drag of every field on this system (not the fields' kill radius).
    float multiplier = 1;
    // The layers of the fields that act on this system: bit n for layer n; -1 for all.
    int influenceLayerMask = -1;
    void VisitFields(FieldVisitor& v);
  };

  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  ColorOverLifetimeModule colorOverLifetime;
  SizeOverLifetimeModule sizeOverLifetime;
  ExternalForcesModule externalForces;

  // Restarts from the beginning, without particles.
  void Play();
  // Stops emitting. The live particles finish their lives unless `clear` removes them at once.
  void Stop(bool clear = false);
  // Removes the live particles; playback goes on.
  void Clear();
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_ && !emissionOver_; }
  int particleCount() const { return count_; }
  // Seconds into the current cycle: 0 during the start delay, then up to duration (a looping
  // system starts again from 0).
  float time() const { return cycleTime_; }
  std::span<const Particle> particles() const { return {particles_.data(), std::size_t(count_)}; }

  // World-space acceleration (m/s²) for the next simulation step, the same for every particle
  // (a gust of wind from code; ForceField components pull each particle on their own). Added up
  // over a frame, applied (times externalForces.multiplier) only when externalForces is
  // enabled, then cleared.
  void AddExternalAcceleration(Vector3 acceleration) { externalAcceleration_ += acceleration; }

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  ActiveListSlot& activeListSlot() { return activeListSlot_; }

  // One simulation step; Update calls it with the frame's delta time.
  void Simulate(float deltaTime);

 private:
  void Allocate();
  void Advance(float deltaTime);
  void RunEmission(float deltaTime);
  // Bursts in [from, to) of the cycle, and the rate over `length` seconds.
  void EmitInWindow(float from, float to, float length);
  void Emit(int count);
  void Finish();
  void Halt();
  float NextFloat();  // [0, 1)

  std::vector<Particle> particles_;
  int count_ = 0;
  bool playing_ = false;
  bool emitting_ = false;
  float delayLeft_ = 0;
  float cycleTime_ = 0;
  bool emissionOver_ = false;
  double emitDebt_ = 0;
  Vector3 externalAcceleration_;
  std::uint64_t randomState_ = 0x9E3779B97F4A7C15ull;
  ActiveListSlot activeListSlot_;
};

}  // namespace engine
