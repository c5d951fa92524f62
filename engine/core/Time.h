#pragma once

namespace engine {

// Frame timing of a World. Scaled values follow timeScale; unscaled ones run on regardless.
// Inside the fixed step, deltaTime is fixedDeltaTime and time is the fixed step's time.
struct Time {
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float time = 0;           // scaled game time since the world started
  float unscaledTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  float fixedTime = 0;
  // A long frame (a debugger stop, a slow load) advances the game by at most this much.
  float maximumDeltaTime = 1.0f / 3.0f;
  int frameCount = 0;
  bool inFixedTimeStep = false;
};

}  // namespace engine
