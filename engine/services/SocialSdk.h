#pragma once

#include <functional>

namespace engine {

// Local stand-in for the social platform: initialising succeeds at once and overlays only appear
// when the debug tools or tests simulate one. Main thread only.
class SocialSdk {
 public:
  using InitDelegate = std::function<void()>;
  using HideDelegate = std::function<void(bool isGameShown)>;

  static bool IsInitialized();
  // Marks the SDK initialised, then calls onInitComplete before returning. Calling it again once
  // initialised only calls onInitComplete again; the first hide delegate stays.
  static void Init(InitDelegate onInitComplete, HideDelegate onHideGame);
  static void ActivateApp();
  static int ActivationCount();
  // Calls the hide delegate as the platform would when its overlay opens (false) or closes (true).
  static void SimulateOverlay(bool isGameShown);

  static void ResetForTests();
  // Makes Init leave the SDK uninitialised (it still calls onInitComplete), like a real SDK that
  // reports completion with an error.
  static void SetFailInitForTests(bool fail);
};

}  // namespace engine
