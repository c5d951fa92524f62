/*
 * Plays a particle effect from a pool in which the live particles fill the first count_ slots.
 * Play resets the run, and each Update calls Simulate, which ages and moves the live particles in
 * Advance and then lets RunEmission cut the step into windows of the cycle, which EmitInWindow
 * turns into counts for Emit. Emission can end through Stop or when a cycle that does not loop
 * runs out, while particles already born live on. Finish runs the stop action once none are left.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/math/Matrix4x4.h"
#include "engine/particles/ForceField.h"

namespace engine {

namespace {

constexpr float GRAVITY = 9.81f;
// A looping cycle shorter than this would make one frame run through thousands of cycles.
constexpr float MIN_CYCLE = 0.001f;
// At the shortest cycle of 0.001 s, 64 cycles cover 0.064 s; the rest of a longer step emits
// nothing.
constexpr int MAX_CYCLES_PER_STEP = 64;

// An even z from -1 to 1 spreads points evenly over the sphere's area, where even angles would
// crowd the poles. The max guards the root against rounding below 0.
Vector3 OnUnitSphere(float u, float v) {
  const float z = 2.0f * u - 1.0f;
  const float phi = 2.0f * Mathf::PI * v;
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

}  // namespace

void ParticleSystem::MainModule::VisitFields(FieldVisitor& v) {
  v.Field("duration", duration, 0.0f, MAX_SECONDS);
  v.Field("loop", loop);
  v.Field("playOnAwake", playOnAwake);
  v.Field("stopAction", stopAction);
  v.Field("startDelay", startDelay, 0.0f, MAX_SECONDS);
  v.Field("startLifetime", startLifetime, 0.0f, MAX_SECONDS);
  v.Field("startSpeed", startSpeed);
  v.Field("startSize", startSize);
  v.Field("startColor", startColor);
  v.Field("gravityModifier", gravityModifier);
  v.Field("maxParticles", maxParticles, 0, MAX_PARTICLES);
  v.Field("simulationSpace", simulationSpace);
}

void ParticleSystem::Burst::VisitFields(FieldVisitor& v) {
  v.Field("time", time, 0.0f, MAX_SECONDS);
  v.Field("count", count, 0, MAX_PARTICLES);
}

void ParticleSystem::EmissionModule::VisitFields(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("rateOverTime", rateOverTime, 0.0f, MAX_RATE);
  v.Field("bursts", bursts);
}

void ParticleSystem::ShapeModule::VisitFields(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("shapeType", shapeType);
  v.Field("radius", radius);
  v.Field("angle", angle);
  v.Field("boxSize", boxSize);
}

void ParticleSystem::ColorOverLifetimeModule::VisitFields(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("start", start);
  v.Field("end", end);
}

void ParticleSystem::SizeOverLifetimeModule::VisitFields(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("start", start);
  v.Field("end", end);
}

void ParticleSystem::ExternalForcesModule::VisitFields(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("multiplier", multiplier);
  v.Field("influenceLayerMask", influenceLayerMask);
}

void ParticleSystem::VisitFields(FieldVisitor& v) {
  v.Field("main", main);
  v.Field("emission", emission);
  v.Field("shape", shape);
  v.Field("colorOverLifetime", colorOverLifetime);
  v.Field("sizeOverLifetime", sizeOverLifetime);
  v.Field("externalForces", externalForces);
}

// --- playback ---

void ParticleSystem::Awake() {
  // Seeded per object so that pooled copies of one effect, fired together, do not look alike;
  // instance ids follow creation order, so a replay of the same run looks the same.
  randomState_ = 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(GetInstanceID()) << 17);
  Allocate();
}

// Follows main.maxParticles, which may change during play. Lowering it from 100 to 40 with 70
// alive keeps the first 40 and cuts count_ to match, so that later loops stay inside the pool.
void ParticleSystem::Allocate() {
  const auto capacity = static_cast<std::size_t>(std::clamp(main.maxParticles, 0, MAX_PARTICLES));
  if (particles_.size() == capacity) return;
  particles_.resize(capacity);
  particles_.shrink_to_fit();
  count_ = std::min(count_, static_cast<int>(capacity));
}

// Also restarts a running system, dropping its live particles. randomState_ carries on, so a
// second run differs from the first.
void ParticleSystem::Play() {
  Allocate();
  playing_ = true;
  emitting_ = true;
  count_ = 0;
  delayLeft_ = std::max(0.0f, main.startDelay);
  cycleTime_ = 0;
  emissionOver_ = false;
  emitDebt_ = 0;
  externalAcceleration_ = {};
}

// Without `clear`, live particles play out and Simulate finishes the run later. With none left,
// the stop action runs inside this call, but not for a system that has already stopped.
void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  if (clear) Clear();
  if (playing_ && count_ == 0) Finish();
}

void ParticleSystem::Clear() {
  count_ = 0;
}

void ParticleSystem::OnEnable() {
  // The renderer draws the systems of this list.
  if (InWorld()) world().Active<ParticleSystem>().Add(*this);
  if (main.playOnAwake) Play();
}

// Halt and not Finish, as the stop action would disable or destroy an object that is already being
// disabled.
void ParticleSystem::OnDisable() {
  if (InWorld()) world().Active<ParticleSystem>().Remove(*this);
  Halt();
}

void ParticleSystem::Halt() {
  playing_ = false;
  emitting_ = false;
  count_ = 0;
}

// The flags go down before the action, so a call that comes back into Stop or Simulate does not
// run it twice.
void ParticleSystem::Finish() {
  playing_ = false;
  emitting_ = false;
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

void ParticleSystem::Update() {
  Simulate(world().time.deltaTime);
}

// Old particles move before new ones are emitted, so a newborn is not aged by the step it is born
// in. The finish test comes last: a looping system between bursts has no particles but is not
// over.
void ParticleSystem::Simulate(float deltaTime) {
  Allocate();
  if (playing_ && deltaTime > 0) {
    Advance(deltaTime);
    RunEmission(deltaTime);
  }
  // External acceleration lasts one step and is dropped even when nothing was simulated.
  externalAcceleration_ = {};
  if (playing_ && count_ == 0 && (!emitting_ || emissionOver_)) Finish();
}

// --- simulation ---

void ParticleSystem::Advance(float deltaTime) {
  Vector3 acceleration{0, -GRAVITY * main.gravityModifier, 0};
  if (externalForces.enabled) acceleration += externalAcceleration_ * externalForces.multiplier;
  const bool local = main.simulationSpace == ParticleSystemSimulationSpace::Local;
  if (local) acceleration = transform().InverseTransformDirection(acceleration);

  // The fields work in world space; local particles go there and back through the full
  // transform (scale included), the way they are drawn.
  std::span<const ForceFieldSample> fields;
  // Sampled once, so that all particles of the step see the same fields. The span points into the
  // system's own list, so the loop below must not call Sample.
  if (externalForces.enabled && InWorld()) {
    if (auto* system = world().GetSystem<ForceFieldSystem>()) {
      fields = system->Sample(externalForces.influenceLayerMask);
    }
  }
  Matrix4x4 toWorld = Matrix4x4::identity();
  Matrix4x4 toLocal = Matrix4x4::identity();
  if (local && !fields.empty()) {
    toWorld = transform().localToWorldMatrix();
    toLocal = transform().worldToLocalMatrix();
  }
  const float fieldScale = externalForces.multiplier;

  int i = 0;
  while (i < count_) {
    Particle& p = particles_[i];
    p.age += deltaTime;
    // Age is above 0 here, so a lifetime of 0 ends at once and never reaches the division below.
    // The last live particle fills the gap, and `i` stays put because that one has not been
    // advanced yet.
    if (p.age >= p.lifetime) {
      // Order does not matter to a renderer that blends additively or sorts by depth.
      p = particles_[--count_];
      continue;
    }
    p.velocity += acceleration * deltaTime;
    if (fields.empty()) {
      p.position += p.velocity * deltaTime;
    } else {
      const Vector3 from = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
      const ForceFieldEffect effect = EvaluateForceFields(fields, from);
      const Vector3 pull =
          local ? toLocal.MultiplyVector(effect.acceleration) : effect.acceleration;
      p.velocity += pull * (fieldScale * deltaTime);
      // The result does not depend on the step size: a drag of 0.5 has the rate 0.693, which
      // leaves 0.933 of the speed after 0.1 s and 0.5 after ten such steps. An infinite rate gives
      // a factor of 0, and the fieldScale test keeps infinity times 0 out of the exponent.
      if (effect.dragRate > 0 && fieldScale > 0) {
        p.velocity *= std::exp(-effect.dragRate * fieldScale * deltaTime);
      }
      p.position += p.velocity * deltaTime;
      const Vector3 to = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
      if (ReachesForceFieldKillRadius(fields, from, to)) {
        p = particles_[--count_];
        continue;
      }
    }
    const float t = p.age / p.lifetime;
    // Taken from the size at birth, so the change does not compound from step to step.
    p.size = sizeOverLifetime.enabled ? p.startSize * Mathf::LerpUnclamped(sizeOverLifetime.start,
                                                                           sizeOverLifetime.end, t)
                                      : p.startSize;
    p.color = colorOverLifetime.enabled
                  ? p.startColor * LerpUnclamped(colorOverLifetime.start, colorOverLifetime.end, t)
                  : p.startColor;
    ++i;
  }
}

void ParticleSystem::RunEmission(float deltaTime) {
  if (!emitting_ || emissionOver_) return;
  float remaining = deltaTime;
  // What the delay leaves of the step still emits: with 0.05 s of delay and a step of 0.08 s, the
  // cycle runs 0.03 s.
  if (delayLeft_ > 0) {
    const float waited = std::min(delayLeft_, remaining);
    delayLeft_ -= waited;
    remaining -= waited;
    if (delayLeft_ > 0 || remaining <= 0) return;
  }
  const float duration = std::max(main.duration, MIN_CYCLE);
  for (int cycles = 0; remaining > 0 && cycles < MAX_CYCLES_PER_STEP; ++cycles) {
    // A step may cross a cycle's end: with a duration of 1, a cycle time of 0.9 and a step of 0.3,
    // the windows of a looping system are 0.9 to 1.0 and 0 to 0.2.
    const float step = std::min(remaining, duration - cycleTime_);
    EmitInWindow(cycleTime_, cycleTime_ + step, step);
    cycleTime_ += step;
    remaining -= step;
    if (cycleTime_ < duration) break;
    if (!main.loop) {
      cycleTime_ = duration;
      emissionOver_ = true;
      break;
    }
    cycleTime_ = 0;
  }
}

void ParticleSystem::EmitInWindow(float from, float to, float length) {
  if (!emission.enabled) return;
  // Counts stop at the free room, so that no sum of bursts and no rate set from code can
  // overflow on the way to an int.
  const int room = static_cast<int>(particles_.size()) - count_;
  int count = 0;
  for (const Burst& burst : emission.bursts) {
    // The window includes its start but not its end, so a burst on the border of two steps fires
    // once.
    if (burst.time >= from && burst.time < to) count += std::clamp(burst.count, 0, room - count);
  }
  // Carries the fraction over: 25 per second in steps of 0.1 s gives 2.5, so 2 are emitted, and
  // the 0.5 kept makes 3 in the next step.
  emitDebt_ += static_cast<double>(std::max(0.0f, emission.rateOverTime)) * length;
  // The tolerance keeps 10 per second × 1/10 s from coming out a hair short of one.
  const double whole = std::floor(emitDebt_ + 1e-6);
  // The whole count comes off even when the pool is too full for it, so no backlog bursts out once
  // room appears. The tolerance can round past the debt, hence the max.
  emitDebt_ = std::max(0.0, emitDebt_ - whole);
  count += static_cast<int>(std::min(whole, static_cast<double>(room - count)));
  Emit(count);
}

void ParticleSystem::Emit(int count) {
  const bool worldSpace = main.simulationSpace == ParticleSystemSimulationSpace::World;
  const int room = static_cast<int>(particles_.size()) - count_;
  count = std::min(count, room);
  for (int n = 0; n < count; ++n) {
    Vector3 position;
    Vector3 direction = Vector3::forward();
    if (shape.enabled) {
      const float radius = std::max(0.0f, shape.radius);
      switch (shape.shapeType) {
        case ParticleSystemShapeType::Sphere:
        case ParticleSystemShapeType::Hemisphere: {
          direction = OnUnitSphere(NextFloat(), NextFloat());
          if (shape.shapeType == ParticleSystemShapeType::Hemisphere) {
            direction.z = std::fabs(direction.z);
          }
          // The cube root fills the volume evenly: half the radius holds an eighth of it, and
          // cbrt(0.125) = 0.5.
          position = direction * (radius * std::cbrt(NextFloat()));
          break;
        }
        case ParticleSystemShapeType::Cone: {
          // The square root fills a disc evenly: half the radius holds a quarter of the area, and
          // sqrt(0.25) = 0.5.
          const float fraction = std::sqrt(NextFloat());
          const float phi = 2.0f * Mathf::PI * NextFloat();
          const float c = std::cos(phi), s = std::sin(phi);
          position = {c * radius * fraction, s * radius * fraction, 0};
          // The rim leaves at the full angle, the centre straight ahead.
          const float tilt = std::clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad * fraction;
          direction = {std::sin(tilt) * c, std::sin(tilt) * s, std::cos(tilt)};
          break;
        }
        case ParticleSystemShapeType::Box: {
          const float x = NextFloat() - 0.5f, y = NextFloat() - 0.5f, z = NextFloat() - 0.5f;
          position = {x * shape.boxSize.x, y * shape.boxSize.y, z * shape.boxSize.z};
          break;
        }
        case ParticleSystemShapeType::Circle: {
          const float fraction = std::sqrt(NextFloat());
          const float phi = 2.0f * Mathf::PI * NextFloat();
          direction = {std::cos(phi), std::sin(phi), 0};
          position = direction * (radius * fraction);
          break;
        }
      }
    }
    // The slot may hold a dead particle's values, so every field that Advance reads must be
    // written here.
    Particle& p = particles_[count_++];
    p.age = 0;
    p.lifetime = main.startLifetime;
    p.startSize = main.startSize;
    p.startColor = main.startColor;
    p.size = sizeOverLifetime.enabled ? p.startSize * sizeOverLifetime.start : p.startSize;
    p.color = colorOverLifetime.enabled ? p.startColor * colorOverLifetime.start : p.startColor;
    // In world space the transform is applied once, at birth, so the particle stays behind when
    // the object moves.
    p.position = worldSpace ? transform().TransformPoint(position) : position;
    const Vector3 velocity = direction * main.startSpeed;
    p.velocity = worldSpace ? transform().TransformDirection(velocity) : velocity;
  }
}

// The state must not be 0, which the shifts would never leave. The top 24 bits, as many as a float
// holds exactly, are scaled by 1 / 2^24, so the result is at least 0 and below 1.
float ParticleSystem::NextFloat() {
  // xorshift64*: tiny state, good enough spread for sparks.
  randomState_ ^= randomState_ >> 12;
  randomState_ ^= randomState_ << 25;
  randomState_ ^= randomState_ >> 27;
  const std::uint64_t bits = randomState_ * 0x2545F4914F6CDD1Dull;
  return static_cast<float>(bits >> 40) * (1.0f / 16777216.0f);
}

}  // namespace engine
