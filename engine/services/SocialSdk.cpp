#include "engine/services/SocialSdk.h"

#include <utility>

#include "engine/platform/Log.h"

namespace engine {
namespace {

struct SocialState {
  bool initialized = false;
  bool failInit = false;
  int activationCount = 0;
  SocialSdk::HideDelegate onHideGame;
};

SocialState& State() {
  static thread_local SocialState state;
  return state;
}

}  // namespace

bool SocialSdk::IsInitialized() {
  return State().initialized;
}

void SocialSdk::Init(InitDelegate onInitComplete, HideDelegate onHideGame) {
  SocialState& state = State();
  if (!state.initialized) {
    state.onHideGame = std::move(onHideGame);
    if (state.failInit) {
      Log::Warning("social: initialisation failed");
    } else {
      state.initialized = true;
    }
  }
  // Marked first, so the callback (or anything it calls) already sees the SDK as ready.
  if (onInitComplete) {
    onInitComplete();
  }
}

void SocialSdk::ActivateApp() {
  ++State().activationCount;
}

int SocialSdk::ActivationCount() {
  return State().activationCount;
}

void SocialSdk::SimulateOverlay(bool isGameShown) {
  // A copy, so the delegate may replace itself (or reset the SDK) while it runs.
  HideDelegate onHideGame = State().onHideGame;
  if (onHideGame) {
    onHideGame(isGameShown);
  }
}

void SocialSdk::ResetForTests() {
  State() = SocialState{};
}

void SocialSdk::SetFailInitForTests(bool fail) {
  State().failInit = fail;
}

}  // namespace engine
