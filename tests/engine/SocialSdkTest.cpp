/*
 * Checks how SocialSdk starts up, reports overlays and counts activations, driving it only through
 * its static calls. Its state belongs to the whole process, so the fixture resets it before and
 * after each test; otherwise an earlier Init or failure switch would leak into the next case.
 * Lambdas passed to Init count or record what the SDK reports, and the captured log shows the
 * warning for a failed start.
 */
#include "engine/services/SocialSdk.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/Log.h"

namespace engine {
namespace {

class SocialSdkTest : public testing::Test {
 protected:
  void SetUp() override { SocialSdk::ResetForTests(); }
  void TearDown() override { SocialSdk::ResetForTests(); }

  LogCapture log_;
};

TEST_F(SocialSdkTest, InitCallsBackOnceAlreadyInitialised) {
  EXPECT_FALSE(SocialSdk::IsInitialized());
  int calls = 0;
  bool initialisedDuringCallback = false;
  SocialSdk::Init(
      [&] {
        ++calls;
        initialisedDuringCallback = SocialSdk::IsInitialized();
      },
      nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(initialisedDuringCallback);
  EXPECT_TRUE(SocialSdk::IsInitialized());
}

TEST_F(SocialSdkTest, InitAgainOnlyCallsBackAgain) {
  std::vector<bool> firstOverlay;
  std::vector<bool> secondOverlay;
  int calls = 0;
  SocialSdk::Init([&] { ++calls; }, [&](bool shown) { firstOverlay.push_back(shown); });
  // Already initialised, so this call runs its first callback but drops its overlay delegate; the
  // delegate from the first Init stays in place and gets the report below.
  SocialSdk::Init([&] { ++calls; }, [&](bool shown) { secondOverlay.push_back(shown); });
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(SocialSdk::IsInitialized());

  SocialSdk::SimulateOverlay(false);
  EXPECT_EQ(firstOverlay, std::vector<bool>{false});
  EXPECT_TRUE(secondOverlay.empty());
}

TEST_F(SocialSdkTest, InitWithoutCallbacksIsFine) {
  SocialSdk::Init(nullptr, nullptr);
  EXPECT_TRUE(SocialSdk::IsInitialized());
  SocialSdk::SimulateOverlay(true);  // no delegate: nothing happens
}

TEST_F(SocialSdkTest, CountsActivations) {
  EXPECT_EQ(SocialSdk::ActivationCount(), 0);
  SocialSdk::Init(nullptr, nullptr);
  SocialSdk::ActivateApp();
  SocialSdk::ActivateApp();
  SocialSdk::ActivateApp();
  EXPECT_EQ(SocialSdk::ActivationCount(), 3);
  SocialSdk::ResetForTests();
  EXPECT_EQ(SocialSdk::ActivationCount(), 0);
  EXPECT_FALSE(SocialSdk::IsInitialized());
}

TEST_F(SocialSdkTest, OverlayReportsWhetherTheGameIsShown) {
  std::vector<bool> reports;
  SocialSdk::SimulateOverlay(false);  // before Init: nobody to tell
  SocialSdk::Init(nullptr, [&](bool shown) { reports.push_back(shown); });
  SocialSdk::SimulateOverlay(false);
  SocialSdk::SimulateOverlay(true);
  EXPECT_EQ(reports, (std::vector<bool>{false, true}));
}

TEST_F(SocialSdkTest, OverlayDelegateMayResetTheSdkWhileRunning) {
  int calls = 0;
  // The delegate wipes the SDK state, itself included, while it is still running. The second
  // SimulateOverlay then finds no delegate, so calls stays at 1.
  SocialSdk::Init(nullptr, [&](bool) {
    ++calls;
    SocialSdk::ResetForTests();
  });
  SocialSdk::SimulateOverlay(false);
  SocialSdk::SimulateOverlay(false);
  EXPECT_EQ(calls, 1);
}

TEST_F(SocialSdkTest, FailedInitStillCallsBackButStaysUninitialised) {
  SocialSdk::SetFailInitForTests(true);
  int calls = 0;
  // The callback says that the attempt has ended, not that it worked; only IsInitialized tells the
  // two apart.
  SocialSdk::Init([&] { ++calls; }, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(SocialSdk::IsInitialized());
  EXPECT_EQ(log_.CountLevel(LogLevel::Warning), 1);

  // Once the platform recovers, a retry succeeds.
  SocialSdk::SetFailInitForTests(false);
  SocialSdk::Init([&] { ++calls; }, nullptr);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(SocialSdk::IsInitialized());
}

TEST_F(SocialSdkTest, ResetClearsTheFailureSwitch) {
  SocialSdk::SetFailInitForTests(true);
  SocialSdk::ResetForTests();
  SocialSdk::Init(nullptr, nullptr);
  EXPECT_TRUE(SocialSdk::IsInitialized());
}

}  // namespace
}  // namespace engine
