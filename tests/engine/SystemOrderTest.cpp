/*
 * Checks that a world calls the frame hooks of its systems by their SystemOrder and not by when
 * they were added. Recorder systems write each hook they get into one journal held by the fixture,
 * a step runs the frame, and the journal is compared entry by entry, so both the order and the
 * number of calls count. The last test does the same with a real routine and a real tween, and
 * swaps which of the two is used first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/core/WorldSystem.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tweens.h"
#include "support/EngineFixture.h"

using engine::SystemOrder;
using engine::World;
using testing::ElementsAre;

namespace {

// Writes "hook:name" for every frame hook it receives.
class Recorder : public engine::WorldSystem {
 public:
  // The journal is held by reference, so it has to stay alive for as long as hooks can arrive.
  Recorder(std::string name, SystemOrder order, std::vector<std::string>& journal)
      : name_(std::move(name)), order_(order), journal_(journal) {}

  // Runs after Update has been recorded, so whatever it sets off shows up later in the journal. It
  // may be left empty.
  std::function<void()> onUpdate;

  SystemOrder order() const override { return order_; }
  void EarlyUpdate(World&) override { Record("EarlyUpdate"); }
  void FixedStep(World&) override { Record("FixedStep"); }
  void Update(World&) override {
    Record("Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate(World&) override { Record("LateUpdate"); }

 private:
  void Record(const char* hook) { journal_.push_back(std::string(hook) + ":" + name_); }

  std::string name_;
  SystemOrder order_;
  std::vector<std::string>& journal_;
};

class SystemOrderTest : public testsupport::EngineFixture {
 protected:
  // Hands over a recorder that writes to hooks_ and returns it, so that a test can still set its
  // onUpdate.
  Recorder& Add(const std::string& name, SystemOrder order) {
    return world_->AddSystem(std::make_unique<Recorder>(name, order, hooks_));
  }

  std::vector<std::string> hooks_;
};

TEST_F(SystemOrderTest, HooksRunInTheFixedOrderWhateverOrderTheSystemsCameIn) {
  Add("tweens", SystemOrder::Tweens);
  Add("layout", SystemOrder::UiLayout);
  Add("physics", SystemOrder::Physics);
  Add("events", SystemOrder::UiEvents);
  Add("routines", SystemOrder::Routines);
  Add("animation", SystemOrder::Animation);
  Add("second routines", SystemOrder::Routines);

  Step(1, 0.02f);  // exactly one fixed step
  const std::vector<std::string> order = {"events",  "animation", "routines", "second routines",
                                          "physics", "tweens",    "layout"};
  // One hook goes through the seven systems before the next hook begins, which makes 4 times 7, or
  // 28 entries. The two systems of equal order show that ties are not reshuffled.
  std::vector<std::string> expected;
  for (const char* hook : {"EarlyUpdate", "FixedStep", "Update", "LateUpdate"}) {
    for (const std::string& name : order) expected.push_back(std::string(hook) + ":" + name);
  }
  EXPECT_EQ(hooks_, expected) << "systems of one order keep the order they came in";
}

TEST_F(SystemOrderTest, SystemAddedDuringAHookTakesItsPlaceAndRepeatsNoHook) {
  Recorder& tweens = Add("tweens", SystemOrder::Tweens);
  tweens.onUpdate = [&] {
    tweens.onUpdate = nullptr;
    Add("routines", SystemOrder::Routines);
    Add("layout", SystemOrder::UiLayout);
  };
  world_->time.fixedDeltaTime = 0;  // no fixed steps
  Step(1, 0.02f);
  // The systems are added in the middle of Update. The place of "routines" has already been
  // passed, so its first hook is LateUpdate; "layout" is still ahead and gets Update in the same
  // pass. Neither gets EarlyUpdate, which was over by then.
  EXPECT_THAT(hooks_, ElementsAre("EarlyUpdate:tweens", "Update:tweens", "Update:layout",
                                  "LateUpdate:routines", "LateUpdate:tweens", "LateUpdate:layout"))
      << "one placed before the running system waits for the next hook, one after it joins in";
}

// The wait comes before the write, so starting the routine adds nothing and each later frame adds
// one entry. The journal is a reference and must outlive the last resume.
engine::Routine EveryFrame(std::vector<std::string>& journal) {
  for (;;) {
    co_await engine::NextFrame();
    journal.push_back("routine");
  }
}

// The game met tweens before its first routine, the tests the other way round; the frame
// must not care.
class FirstUseTable : public SystemOrderTest, public testing::WithParamInterface<bool> {};

TEST_P(FirstUseTable, PerFrameRoutinesRunBeforeTweens) {
  const bool tweenFirst = GetParam();
  auto* owner = world_->CreateGameObject("owner")->AddComponent<testsupport::Probe>();
  std::vector<std::string> journal;
  float value = 0;
  // The tween runs far longer than the two frames stepped, so its setter is still being called in
  // both.
  auto tween = [&] {
    engine::Tweens::To(
        *world_, [&] { return value; },
        [&](float v) {
          value = v;
          journal.push_back("tween");
        },
        1.0f, 10.0f);
  };
  if (tweenFirst) tween();
  engine::Routines::Start(*owner, EveryFrame(journal));
  if (!tweenFirst) tween();

  Step(2);
  EXPECT_THAT(journal, ElementsAre("routine", "tween", "routine", "tween"));
}

// The suffix names the failing case by what came first, where a bare index would not.
INSTANTIATE_TEST_SUITE_P(Frame, FirstUseTable, testing::Values(true, false), [](const auto& info) {
  return info.param ? "TweenFirst" : "RoutineFirst";
});

}  // namespace
