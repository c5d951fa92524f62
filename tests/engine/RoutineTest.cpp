/*
 * Coroutine routines are started on a component, the world is stepped by hand, and the records the
 * routines leave are checked against the expected frames and times. Each test gets a Trace from
 * the fixture and passes it by reference to a routine, which marks it at its steps and flags it
 * when its frame is destroyed. The first mark is made inside Start, before any frame has run, so
 * index 0 of a trace is the start and index 1 the first resume. Two tables run one test body over
 * wait lengths and over the ways an owner can go away. Worlds, traces and handles referred to by a
 * routine must outlive its frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/routine/FramePool.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineSystem.h"
#include "support/EngineFixture.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::NextFrame;
using engine::Routine;
using engine::RoutineHandle;
using engine::Routines;
using engine::RoutineStep;
using engine::RoutineSystem;
using engine::WaitForSeconds;
using engine::World;

namespace {

// Steps are powers of two so that waits land exactly on frame boundaries.
constexpr float STEP = 0.125f;

// A behaviour that counts its callbacks and can run code from them, to start routines from
// inside the frame loop.
class Ticker : public engine::Behaviour {
 public:
  // The counters let a hook act in one chosen callback: a hook that tests updates == 1 fires in
  // the first Update and stays quiet afterwards.
  int updates = 0;
  int fixedUpdates = 0;
  std::function<void()> onUpdate;
  std::function<void()> onFixedUpdate;
  std::function<void()> onLateUpdate;

  void Update() override {
    // Counted before the hook is called, so the hook sees the number of the callback it runs in,
    // starting from 1.
    ++updates;
    // Calling an empty std::function throws std::bad_function_call, so a hook no test has set is
    // skipped.
    if (onUpdate) onUpdate();
  }
  void FixedUpdate() override {
    ++fixedUpdates;
    if (onFixedUpdate) onFixedUpdate();
  }
  void LateUpdate() override {
    if (onLateUpdate) onLateUpdate();
  }
};

// What a routine saw at each of its steps.
struct Trace {
  // The three vectors run in parallel, one entry for each Mark, so the same index in them
  // describes the same step.
  std::vector<int> frames;
  std::vector<float> times;
  std::vector<bool> inFixedStep;
  // Set by the routine's own code, mostly as its last statement, so a routine that was stopped has
  // destroyed set and finished still false. StartsAnother and StopsItself use it for the result of
  // a check instead.
  bool finished = false;
  bool destroyed = false;
  // A copy of the name, not a pointer to the owner, so it can still be compared once the owner is
  // gone.
  std::string ownerAtDestruction;

  void Mark(const World& world) {
    frames.push_back(world.time.frameCount);
    times.push_back(world.time.time);
    inFixedStep.push_back(world.time.inFixedTimeStep);
  }
  int steps() const { return static_cast<int>(frames.size()); }
};

// A local of every routine below: its destructor tells when the frame went.
struct FrameGuard {
  // Declared first in a routine, it is the last of the locals to be destroyed, whether the body
  // ran to its end, threw, or was cut off while suspended.
  Trace* trace;
  ~FrameGuard() { trace->destroyed = true; }
};

// A local that reads its owner as the frame goes, so a frame outliving its owner is a
// use-after-free that the sanitiser build reports.
struct OwnerReader {
  Trace* trace;
  const Ticker* owner;
  ~OwnerReader() { trace->ownerAtDestruction = owner->gameObject().name(); }
};

// The coroutine frame stores world and trace as references, not copies. A wait that ends leaves
// exactly two marks, so frames[1] and times[1] tell when it ended.
Routine Wait(const World& world, Trace& trace, float seconds) {
  FrameGuard guard{&trace};
  trace.Mark(world);
  co_await WaitForSeconds(seconds);
  trace.Mark(world);
  trace.finished = true;
}

// The mark comes before the wait, so n steps need n resumes to finish. With steps = 2 the marks
// fall in Start and on the first resume, and the second resume leaves the loop and sets finished.
// With steps = 0 the loop is skipped and NextFrame is never awaited.
Routine EveryStep(const World& world, Trace& trace, int steps) {
  FrameGuard guard{&trace};
  for (int i = 0; i < steps; ++i) {
    trace.Mark(world);
    co_await NextFrame();
  }
  trace.finished = true;
}

// It has no way out of its loop, so its frame goes only when something else destroys it.
Routine ReadsOwnerWhenGone(const World& world, Trace& trace, const Ticker& owner) {
  FrameGuard guard{&trace};
  // Declared after the guard and therefore destroyed before it: the owner's name is read first,
  // then destroyed is set.
  OwnerReader reader{&trace, &owner};
  for (;;) {
    trace.Mark(world);
    co_await NextFrame();
  }
}

// Traces live in the fixture and the world goes first, so that frames still running at the end
// of a test (or after a failed check) write into live traces as they are destroyed.
class RoutineFixture : public testsupport::EngineFixture {
 protected:
  // Members of a derived class are destroyed before those of its base, so without this reset
  // traces_ would be gone by the time the base class let go of the world.
  ~RoutineFixture() override { world_.reset(); }
  // The reference stays good when more traces are added, because emplace_back on a deque does not
  // move the existing elements. A vector could reallocate and leave running routines with dangling
  // references.
  Trace& NewTrace() { return traces_.emplace_back(); }

 private:
  std::deque<Trace> traces_;
};

class RoutineTest : public RoutineFixture {
 protected:
  RoutineTest() {
    object_ = world_->CreateGameObject("Flasher");
    owner_ = object_->AddComponent<Ticker>();
  }

  // The last argument picks the part of the frame loop that resumes the routine. Wait is called
  // first and only creates the coroutine; Start then runs its first step.
  RoutineHandle StartWait(Trace& trace, float seconds, RoutineStep step = RoutineStep::Update) {
    return Routines::Start(*owner_, Wait(*world_, trace, seconds), step);
  }
  RoutineHandle StartEveryStep(Trace& trace, int steps, RoutineStep step = RoutineStep::Update) {
    return Routines::Start(*owner_, EveryStep(*world_, trace, steps), step);
  }
  RoutineSystem& system() { return RoutineSystem::Of(*world_); }

  GameObject* object_ = nullptr;
  Ticker* owner_ = nullptr;
};

// --- steps ---

TEST_F(RoutineTest, FirstStepRunsInsideStartAndTheNextOneAFrameLater) {
  Trace& trace = NewTrace();
  RoutineHandle handle = StartEveryStep(trace, 2);
  EXPECT_EQ(trace.steps(), 1);
  EXPECT_TRUE(handle.IsRunning());

  // Frame 1 makes the second mark and waits again, so the end of the body is not reached until
  // frame 2.
  Step(1, STEP);
  EXPECT_EQ(trace.steps(), 2);
  EXPECT_EQ(trace.frames[1], 1);
  EXPECT_FALSE(trace.finished);

  Step(1, STEP);
  EXPECT_TRUE(trace.finished);
  EXPECT_TRUE(trace.destroyed);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(system().runningCount(), 0);
}

TEST_F(RoutineTest, RoutineThatNeverWaitsHasEndedWhenStartReturns) {
  Trace& trace = NewTrace();
  // Zero steps skip the loop, so the body runs to its end within Start and the returned handle is
  // already dead.
  RoutineHandle handle = StartEveryStep(trace, 0);
  EXPECT_TRUE(trace.finished);
  EXPECT_TRUE(trace.destroyed);
  EXPECT_FALSE(handle.IsRunning());
}

// The entry is taken by value so that the frame owns its text: the temporary string made from the
// literal is gone after the statement that starts the routine. The vector is a reference and is
// not touched when the frame is destroyed, so it has to last only while steps run.
Routine Journal(std::vector<std::string>& order, std::string entry) {
  for (;;) {
    order.push_back(entry);
    co_await NextFrame();
  }
}

TEST_F(RoutineTest, StepsRunRightAfterTheBehavioursCallbacksOfTheirKind) {
  world_->time.fixedDeltaTime = 0.0625f;  // two fixed steps a frame
  std::vector<std::string> order;
  Routines::Start(*owner_, Journal(order, "routine"));
  Routines::Start(*owner_, Journal(order, "fixed routine"), RoutineStep::FixedUpdate);
  // The hooks are set after the routines were started, which shows that the order in the frame
  // does not depend on which came first.
  owner_->onUpdate = [&] { order.push_back("Update"); };
  owner_->onFixedUpdate = [&] { order.push_back("FixedUpdate"); };
  owner_->onLateUpdate = [&] { order.push_back("LateUpdate"); };
  // Drops the two entries the routines wrote during Start, leaving just what the next frame does.
  order.clear();
  Step(1, STEP);
  EXPECT_EQ(order, (std::vector<std::string>{"FixedUpdate", "fixed routine", "FixedUpdate",
                                             "fixed routine", "Update", "routine", "LateUpdate"}));
}

TEST_F(RoutineTest, RoutineStartedInUpdateWaitsForTheNextFrame) {
  Trace& trace = NewTrace();
  owner_->onUpdate = [&] {
    // The count limits this to a single start. The first mark is made here in frame 1, and the
    // routine step that follows Update in the same frame must pass over the newcomer, or frame 1
    // would appear twice.
    if (owner_->updates == 1) StartEveryStep(trace, 5);
  };
  Step(1, STEP);
  ASSERT_EQ(trace.steps(), 1);
  Step(2, STEP);
  EXPECT_EQ(trace.frames, (std::vector<int>{1, 2, 3}));
}

TEST_F(RoutineTest, RoutineStartedAfterTheUpdateHookRunsOnTheNextFrame) {
  Trace& trace = NewTrace();
  owner_->onLateUpdate = [&] {
    // The trace is its own guard: after the first start it has a mark, so later LateUpdates start
    // nothing.
    if (trace.steps() == 0) StartEveryStep(trace, 5);
  };
  Step(2, STEP);
  EXPECT_EQ(trace.frames, (std::vector<int>{1, 2}));
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
  Trace& trace = NewTrace();
  StartEveryStep(trace, 4);
  // Four marks take frames 0 to 3 and the end is reached in frame 4. The fifth frame shows that an
  // ended routine is not resumed again.
  Step(5, STEP);
  EXPECT_EQ(trace.frames, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(trace.finished);
}

TEST_F(RoutineTest, FixedNextFrameResumesOnceEveryFixedStep) {
  // 0.125 / 4 = 0.03125, so a frame holds four fixed steps. Two frames give eight resumes, and
  // with the mark made in Start the trace has nine.
  world_->time.fixedDeltaTime = STEP / 4;
  Trace& trace = NewTrace();
  StartEveryStep(trace, 100, RoutineStep::FixedUpdate);
  Step(2, STEP);
  ASSERT_EQ(trace.steps(), 9);
  // Starts at 1 because entry 0 was marked inside Start, outside the frame loop.
  for (int i = 1; i < trace.steps(); ++i) {
    EXPECT_TRUE(trace.inFixedStep[i]);
    // Inside a fixed step the world's time reads as that step's time. Exact comparison works
    // because multiples of 1/32 have no rounding error in float.
    EXPECT_EQ(trace.times[i], STEP / 4 * static_cast<float>(i)) << "step " << i;
  }
}

TEST_F(RoutineTest, FixedRoutineStartedInFixedUpdateWaitsForTheNextFixedStep) {
  world_->time.fixedDeltaTime = STEP / 4;
  Trace& trace = NewTrace();
  owner_->onFixedUpdate = [&] {
    // The second FixedUpdate runs at 2 * 0.03125 = 0.0625, which is the STEP / 2 expected as the
    // first mark. The routine step right after that callback must not resume the newcomer.
    if (owner_->fixedUpdates == 2) StartEveryStep(trace, 100, RoutineStep::FixedUpdate);
  };
  Step(1, STEP);
  // Fixed steps 2 to 4 of the frame, the first inside Start.
  EXPECT_EQ(trace.times, (std::vector<float>{STEP / 2, STEP * 3 / 4, STEP}));
}

TEST_F(RoutineTest, PerFrameRoutineStartedInFixedUpdateWaitsForTheNextFrame) {
  Trace& trace = NewTrace();
  owner_->onFixedUpdate = [&] {
    // The start happens before Update in the same frame, yet the per-frame routine step still to
    // come must leave it alone: a NextFrame awaited in frame 1 ends in frame 2.
    if (owner_->fixedUpdates == 1) StartEveryStep(trace, 100);
  };
  Step(1, STEP);
  EXPECT_EQ(trace.steps(), 1);
  Step(1, STEP);
  EXPECT_EQ(trace.frames, (std::vector<int>{1, 2}));
}

// --- waiting ---

struct WaitCase {
  float frameDelta;
  float seconds;
  int frames;  // frames stepped until the wait is over
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one the fixture already has.
class RoutineWaitTable : public RoutineFixture, public testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTable, EndsOnTheFirstFrameItsTimeHasPassed) {
  const WaitCase c = GetParam();
  Ticker* owner = world_->CreateGameObject("Waiter")->AddComponent<Ticker>();
  Trace& trace = NewTrace();
  Routines::Start(*owner, Wait(*world_, trace, c.seconds));
  int frames = 0;
  // The cap turns a wait that never ends into a failed comparison instead of a hanging test.
  while (!trace.finished && frames < 1000) {
    world_->Step(c.frameDelta);
    ++frames;
  }
  EXPECT_EQ(frames, c.frames) << c.seconds << " s at " << c.frameDelta << " s a frame";
}

// A wait ends on a frame boundary, so it rounds up: 0.3 s at 0.125 s a frame is still short after
// two frames (0.25) and ends on the third (0.375). The 0.02f rows need a comparison that forgives
// float rounding, as an exact one would take a frame more. In the last row two unclamped frames
// would already make 1.0 s.
INSTANTIATE_TEST_SUITE_P(
    Waits, RoutineWaitTable,
    testing::Values(WaitCase{0.125f, 0.5f, 4}, WaitCase{0.125f, 0.3f, 3}, WaitCase{0.1f, 0.5f, 5},
                    WaitCase{1.0f / 60, 0.5f, 30},
                    // 25 frames of 0.02f add up to a hair under half a second.
                    WaitCase{0.02f, 0.5f, 25}, WaitCase{0.02f, 3.0f, 150},
                    // No wait still gives up the frame.
                    WaitCase{0.125f, 0.0f, 1}, WaitCase{0.125f, -2.0f, 1},
                    WaitCase{0.25f, 0.125f, 1},
                    // A long frame counts as at most maximumDeltaTime of game time.
                    WaitCase{0.5f, 1.0f, 3}));

TEST_F(RoutineTest, FixedWaitMeasuresFixedTime) {
  world_->time.fixedDeltaTime = 0.02f;
  Trace& perFrame = NewTrace();
  Trace& fixed = NewTrace();
  // The same 0.07 s ends at different times. The per-frame routine is first checked past it at
  // 0.10, the end of the second frame, while the fixed one resumes at 0.08, within that frame.
  StartWait(perFrame, 0.07f);
  StartWait(fixed, 0.07f, RoutineStep::FixedUpdate);
  // 0.05 s frames: fixed steps at 0.02 and 0.04, then 0.06, 0.08 and 0.10.
  Step(2, 0.05f);
  ASSERT_TRUE(perFrame.finished);
  ASSERT_TRUE(fixed.finished);
  EXPECT_FALSE(perFrame.inFixedStep[1]);
  // Compared with a tolerance because 0.05f and 0.02f are not exact in binary and their sums drift
  // slightly.
  EXPECT_NEAR(perFrame.times[1], 0.1f, 1e-6f);
  EXPECT_TRUE(fixed.inFixedStep[1]);
  EXPECT_NEAR(fixed.times[1], 0.08f, 1e-6f);
  EXPECT_EQ(fixed.frames[1], 2);
}

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitsButNotNextFrame) {
  Trace& waiting = NewTrace();
  Trace& stepping = NewTrace();
  Trace& fixed = NewTrace();
  StartWait(waiting, 0.25f);
  StartEveryStep(stepping, 100);
  StartEveryStep(fixed, 100, RoutineStep::FixedUpdate);
  // Set after the starts, so the wait is already pending when game time stops.
  world_->time.timeScale = 0;
  Step(20, STEP);
  EXPECT_FALSE(waiting.finished);
  // One mark in Start and one for each of the 20 frames: NextFrame counts frames, not time.
  EXPECT_EQ(stepping.steps(), 21);
  EXPECT_EQ(fixed.steps(), 1);  // no fixed time passes, so no fixed step runs

  world_->time.timeScale = 1;
  // The frozen frames added nothing to the wait, so it still needs its whole 0.25 s, which is two
  // frames of 0.125.
  Step(1, STEP);
  EXPECT_FALSE(waiting.finished);
  Step(1, STEP);
  EXPECT_TRUE(waiting.finished);
}

TEST_F(RoutineTest, HalfTimeScaleDoublesAWaitInFrames) {
  world_->time.timeScale = 0.5f;
  Trace& trace = NewTrace();
  StartWait(trace, 0.5f);
  // At half speed a frame adds 0.0625 s of game time: seven make 0.4375, short of 0.5, and the
  // eighth reaches it.
  Step(7, STEP);
  EXPECT_FALSE(trace.finished);
  Step(1, STEP);
  EXPECT_TRUE(trace.finished);
}

// --- routines starting routines ---

Routine StartsAnother(Ticker& owner, const World& world, Trace& outer, Trace& inner) {
  // Guards the outer trace; the inner routine has a guard of its own, since its frame is
  // independent of this one.
  FrameGuard guard{&outer};
  outer.Mark(world);
  co_await NextFrame();
  outer.Mark(world);
  // Start runs here in the middle of a resume, so the system has to take on a new routine while it
  // is stepping others. The outer trace's finished flag carries the result of the check after this
  // call, not the end of the routine.
  Routines::Start(owner, EveryStep(world, inner, 3));
  // The inner routine's first step has run by now.
  outer.finished = inner.steps() == 1;
  co_await NextFrame();
  outer.Mark(world);
}

TEST_F(RoutineTest, RoutineStartedFromARoutineRunsItsSecondStepOnTheNextFrame) {
  Trace& outer = NewTrace();
  Trace& inner = NewTrace();
  Routines::Start(*owner_, StartsAnother(*owner_, *world_, outer, inner));
  // Frame 1 resumes the outer routine, which starts the inner one. The inner mark must appear
  // once, although the pass that resumed the outer routine is still going on.
  Step(1, STEP);
  EXPECT_TRUE(outer.finished);
  EXPECT_EQ(inner.frames, (std::vector<int>{1}));
  Step(2, STEP);
  EXPECT_EQ(inner.frames, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(outer.frames, (std::vector<int>{0, 1, 2}));
}

TEST_F(RoutineTest, ManyRoutinesOverManyFramesEachRunTheirOwnSteps) {
  constexpr int COUNT = 300;
  std::vector<Trace*> traces;
  for (int i = 0; i < COUNT; ++i) traces.push_back(&NewTrace());
  std::vector<RoutineHandle> handles;
  // Appends to handles, so after the second call the first COUNT entries still belong to the first
  // round, in the order of their traces.
  auto startAll = [&](const std::vector<Trace*>& traced) {
    for (int i = 0; i < COUNT; ++i) {
      // The remainders by 2, 3, 11 and 17 mix routine kinds, step kinds and lengths so that
      // neighbouring routines end in different frames.
      const RoutineStep step = i % 3 == 0 ? RoutineStep::FixedUpdate : RoutineStep::Update;
      if (i % 2 == 0) {
        // At least one step and so at least one wait. A wait of zero also gives up a frame, so
        // none of the routines ends inside Start and the running count is exactly COUNT.
        handles.push_back(StartEveryStep(*traced[i], 1 + i % 17, step));
      } else {
        handles.push_back(StartWait(*traced[i], STEP * static_cast<float>(i % 11), step));
      }
    }
  };
  startAll(traces);
  EXPECT_EQ(system().runningCount(), COUNT);
  // Every seventh routine is stopped along the way.
  for (int frame = 0; frame < 40; ++frame) {
    if (frame == 3) {
      // Some of these have ended before: routine 238 has a single step and ends in frame 1. Stop
      // on its old handle must do nothing.
      for (int i = 0; i < COUNT; i += 7) handles[i].Stop();
    }
    Step(1, STEP);
  }
  for (int i = 0; i < COUNT; ++i) {
    const Trace& t = *traces[i];
    EXPECT_TRUE(t.destroyed) << i;
    EXPECT_FALSE(handles[i].IsRunning()) << i;
    // A stopped routine may have been cut off before its end, so its marks are not predictable
    // here.
    if (i % 7 == 0) continue;
    // An assertion, not an expectation, because the wait branch below reads frames[1], which
    // exists only once the wait is over. Fixed waits are not checked there, as their end follows
    // fixed time and not the frame count.
    ASSERT_TRUE(t.finished) << i;
    if (i % 2 == 0) {
      EXPECT_EQ(t.steps(), 1 + i % 17) << i;
    } else if (i % 3 != 0) {
      // Per-frame waits of a whole number of frames; no wait still takes one.
      EXPECT_EQ(t.frames[1], std::max(1, i % 11)) << i;
    }
  }
  EXPECT_EQ(system().runningCount(), 0);

  // The pools are reused: the same load again makes no new slots and no new frames (a new
  // frame would be kept on top of the ended ones once its routine ends).
  const std::size_t slots = system().slotCount();
  const std::size_t frames = engine::FramePool::KeptCount();
  // The number of slots equals the largest number of routines alive at once, so none was added
  // beyond the first load.
  EXPECT_EQ(slots, static_cast<std::size_t>(COUNT));
  // At least, not exactly: KeptCount is asked of the pool and not of this world, so it may include
  // frames kept from earlier tests in the same process.
  EXPECT_GE(frames, static_cast<std::size_t>(COUNT));
  std::vector<Trace*> again;
  for (int i = 0; i < COUNT; ++i) again.push_back(&NewTrace());
  // A running routine holds one frame taken from the pool, so the kept count falls by the running
  // count and comes back in full when they have ended.
  startAll(again);
  // Those that ended inside Start gave their frames back at once.
  EXPECT_EQ(engine::FramePool::KeptCount(), frames - system().runningCount());
  Step(40, STEP);
  EXPECT_EQ(system().slotCount(), slots);
  EXPECT_EQ(engine::FramePool::KeptCount(), frames);
  EXPECT_EQ(system().runningCount(), 0);
}

// --- stopping ---

TEST_F(RoutineTest, DefaultHandleIsNotRunningAndStopDoesNothing) {
  RoutineHandle handle;
  EXPECT_FALSE(handle.IsRunning());
  handle.Stop();
  Trace& trace = NewTrace();
  RoutineHandle copy = StartEveryStep(trace, 3);
  // A handle is a plain value: the copy refers to the same routine and compares equal, and
  // assigning over a default handle makes it usable.
  handle = copy;
  EXPECT_TRUE(handle.IsRunning());
  EXPECT_EQ(handle, copy);
}

TEST_F(RoutineTest, StopDestroysTheFrameAtOnce) {
  Trace& trace = NewTrace();
  RoutineHandle handle = StartWait(trace, 1.0f);
  Step(2, STEP);
  handle.Stop();
  EXPECT_TRUE(trace.destroyed);
  EXPECT_FALSE(handle.IsRunning());
  // The wait would have taken eight frames, so twenty more show that nothing of it is left to
  // resume.
  Step(20, STEP);
  EXPECT_EQ(trace.steps(), 1);
  EXPECT_FALSE(trace.finished);
}

TEST_F(RoutineTest, StopAfterTheEndDoesNotReachTheRoutineInTheSameSlot) {
  Trace& first = NewTrace();
  // A wait of zero ends in frame 1, which frees the slot for the next routine.
  RoutineHandle stale = StartWait(first, 0);
  Step(1, STEP);
  ASSERT_TRUE(first.finished);

  Trace& second = NewTrace();
  RoutineHandle fresh = StartEveryStep(second, 5);
  // One slot in total means the second routine took the place of the first. The old handle must
  // therefore tell the two apart by more than the slot.
  EXPECT_EQ(system().slotCount(), 1u);
  stale.Stop();
  EXPECT_FALSE(stale.IsRunning());
  EXPECT_TRUE(fresh.IsRunning());
  Step(1, STEP);
  EXPECT_EQ(second.steps(), 2);
}

// The handle is a reference because it does not exist yet when the coroutine is created. It may be
// used only after the first wait, once Start has returned and the caller has stored its result.
Routine StopsItself(const World& world, Trace& trace, RoutineHandle& self) {
  FrameGuard guard{&trace};
  trace.Mark(world);
  co_await NextFrame();
  // The frame being executed cannot be destroyed under itself. Stop marks the routine as ended at
  // once, and the frame goes when the next co_await gives up control, so the mark after that is
  // never made.
  self.Stop();
  trace.finished = !self.IsRunning();  // the rest of the step still runs
  co_await NextFrame();
  trace.Mark(world);
}

TEST_F(RoutineTest, RoutineStoppingItselfEndsAtItsNextWait) {
  Trace& trace = NewTrace();
  RoutineHandle self;
  self = Routines::Start(*owner_, StopsItself(*world_, trace, self));
  Step(1, STEP);
  EXPECT_TRUE(trace.finished);
  // Destroyed within the same frame, at the wait that follows Stop, not a frame later.
  EXPECT_TRUE(trace.destroyed);
  EXPECT_EQ(system().runningCount(), 0);
  Step(2, STEP);
  EXPECT_EQ(trace.steps(), 1);
}

Routine StopsOther(const World& world, Trace& trace, RoutineHandle& other) {
  FrameGuard guard{&trace};
  trace.Mark(world);
  co_await NextFrame();
  other.Stop();
  trace.Mark(world);
}

TEST_F(RoutineTest, RoutineStoppedByAnEarlierOneInTheSameFrameDoesNotResume) {
  Trace& stopper = NewTrace();
  Trace& victim = NewTrace();
  RoutineHandle victimHandle;
  // Started first so that it is resumed first in frame 1. The victim's handle is still empty here
  // and is filled in before the stopper reads it.
  Routines::Start(*owner_, StopsOther(*world_, stopper, victimHandle));
  victimHandle = StartEveryStep(victim, 10);
  Step(1, STEP);
  EXPECT_TRUE(victim.destroyed);
  // Just the mark from Start: the victim was due in this very frame but was stopped before its
  // turn.
  EXPECT_EQ(victim.steps(), 1);
  EXPECT_EQ(stopper.steps(), 2);
}

TEST_F(RoutineTest, StopAllStopsTheRoutinesOfAComponentOrOfAWholeObject) {
  Ticker* second = object_->AddComponent<Ticker>();
  Ticker* elsewhere = world_->CreateGameObject("Other")->AddComponent<Ticker>();
  Trace& a = NewTrace();
  Trace& b = NewTrace();
  Trace& c = NewTrace();
  Trace& d = NewTrace();
  StartEveryStep(a, 10);
  StartWait(b, 5, RoutineStep::FixedUpdate);
  Routines::Start(*second, EveryStep(*world_, c, 10));
  Routines::Start(*elsewhere, EveryStep(*world_, d, 10));

  // Returns how many routines were stopped. The component has one of its own, which leaves a and b
  // for the call on the whole object; d belongs to another object and stays.
  EXPECT_EQ(Routines::StopAll(*second), 1);
  EXPECT_TRUE(c.destroyed);
  EXPECT_EQ(Routines::StopAll(*object_), 2);
  EXPECT_TRUE(a.destroyed);
  EXPECT_TRUE(b.destroyed);
  EXPECT_FALSE(d.destroyed);
  // Routines already stopped are not counted again.
  EXPECT_EQ(Routines::StopAll(*object_), 0);
}

// --- owners ---

enum class OwnerEnd {
  DestroyObject,
  DestroyObjectInLateUpdate,
  DestroyComponent,
  DestroyComponentInLateUpdate,
  DestroyImmediate,
  Deactivate,
  DeactivateParent,
  DeactivateInLateUpdate,
  // Back on before the routines' next step.
  SwitchOffAndOn,
  SwitchParentOffAndOn,
  SwitchOffAndOnInLateUpdate,
};

class RoutineOwnerTable : public RoutineFixture, public testing::WithParamInterface<OwnerEnd> {};

TEST_P(RoutineOwnerTable, OwnerGoingAwayDestroysTheFrameWithoutResuming) {
  // The owner sits under a parent so that it can also be switched off from above, while its own
  // active flag is untouched.
  GameObject* parent = world_->CreateGameObject("Panel");
  GameObject* object = world_->CreateGameObject("Flasher", &parent->transform());
  Ticker* owner = object->AddComponent<Ticker>();
  Trace& perFrame = NewTrace();
  Trace& fixed = NewTrace();
  Routines::Start(*owner, ReadsOwnerWhenGone(*world_, perFrame, *owner));
  Routines::Start(*owner, ReadsOwnerWhenGone(*world_, fixed, *owner), RoutineStep::FixedUpdate);
  // One frame first, so both routines have been resumed by the system and are suspended in their
  // loops when the owner goes.
  Step(1, STEP);

  auto end = [&] {
    switch (GetParam()) {
      case OwnerEnd::DestroyObject:
      case OwnerEnd::DestroyObjectInLateUpdate:
        world_->Destroy(object);
        break;
      case OwnerEnd::DestroyComponent:
      case OwnerEnd::DestroyComponentInLateUpdate:
        world_->Destroy(owner);
        break;
      case OwnerEnd::DestroyImmediate:
        world_->DestroyImmediate(object);
        break;
      case OwnerEnd::Deactivate:
      case OwnerEnd::DeactivateInLateUpdate:
        object->SetActive(false);
        break;
      case OwnerEnd::DeactivateParent:
        parent->SetActive(false);
        break;
      case OwnerEnd::SwitchOffAndOn:
      case OwnerEnd::SwitchOffAndOnInLateUpdate:
        // By the next routine step the object is active again, so looking at its state then would
        // miss the change. Switching off has to end the routines even when it is undone at once.
        object->SetActive(false);
        object->SetActive(true);
        break;
      case OwnerEnd::SwitchParentOffAndOn:
        parent->SetActive(false);
        parent->SetActive(true);
        break;
    }
  };
  const OwnerEnd kind = GetParam();
  const bool inLateUpdate = kind == OwnerEnd::DestroyObjectInLateUpdate ||
                            kind == OwnerEnd::DestroyComponentInLateUpdate ||
                            kind == OwnerEnd::DeactivateInLateUpdate ||
                            kind == OwnerEnd::SwitchOffAndOnInLateUpdate;
  if (inLateUpdate) {
    // A sibling's LateUpdate: after this frame's routine steps, before the frame ends.
    Ticker* sibling = parent->AddComponent<Ticker>();
    // The hook stays set for the later frames, after this block has ended, so it captures the
    // sibling pointer by value. The count makes it act in the first frame only.
    sibling->onLateUpdate = [&end, sibling] {
      if (sibling->updates == 1) end();
    };
    Step(1, STEP);
  } else {
    end();
  }
  // Read here rather than written as a constant because it depends on the case: the per-frame
  // trace has two marks if the owner ended between frames, and three if it ended in LateUpdate,
  // after one more routine step.
  const int stepsAtEnd = perFrame.steps();
  const int fixedStepsAtEnd = fixed.steps();
  // Leaves time for destruction that waits for the end of a frame, and would show any resume that
  // came after the owner's end.
  Step(3, STEP);

  EXPECT_TRUE(perFrame.destroyed);
  EXPECT_TRUE(fixed.destroyed);
  EXPECT_EQ(perFrame.ownerAtDestruction, "Flasher");
  EXPECT_EQ(fixed.ownerAtDestruction, "Flasher");
  EXPECT_EQ(perFrame.steps(), stepsAtEnd);
  EXPECT_EQ(fixed.steps(), fixedStepsAtEnd);
  EXPECT_EQ(RoutineSystem::Of(*world_).runningCount(), 0);

  // Coming back does not bring them back.
  if (kind == OwnerEnd::Deactivate || kind == OwnerEnd::DeactivateInLateUpdate) {
    object->SetActive(true);
    Step(2, STEP);
    EXPECT_EQ(perFrame.steps(), stepsAtEnd);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RoutineOwnerTable,
    testing::Values(OwnerEnd::DestroyObject, OwnerEnd::DestroyObjectInLateUpdate,
                    OwnerEnd::DestroyComponent, OwnerEnd::DestroyComponentInLateUpdate,
                    OwnerEnd::DestroyImmediate, OwnerEnd::Deactivate, OwnerEnd::DeactivateParent,
                    OwnerEnd::DeactivateInLateUpdate, OwnerEnd::SwitchOffAndOn,
                    OwnerEnd::SwitchParentOffAndOn, OwnerEnd::SwitchOffAndOnInLateUpdate));

TEST_F(RoutineTest, DisablingTheBehaviourKeepsItsRoutinesRunning) {
  Trace& trace = NewTrace();
  StartEveryStep(trace, 10);
  // Routines depend on the object being active, not on the behaviour being enabled: one mark in
  // Start and two more frames make three.
  owner_->SetEnabled(false);
  Step(2, STEP);
  EXPECT_EQ(trace.steps(), 3);
}

TEST_F(RoutineTest, StartOnAnInactiveObjectIsRefused) {
  object_->SetActive(false);
  // Created after the object is switched off, so the error counted below comes from Start.
  LogCapture capture;
  Trace& trace = NewTrace();
  RoutineHandle handle = StartEveryStep(trace, 3);
  EXPECT_FALSE(handle.IsRunning());
  // Calling the coroutine function runs none of its body, so a refused routine leaves no mark at
  // all.
  EXPECT_EQ(trace.steps(), 0);
  EXPECT_TRUE(capture.Contains("Flasher"));
  EXPECT_EQ(capture.CountLevel(LogLevel::Error), 1);
}

TEST_F(RoutineTest, RoutineCanBeStartedOnlyOnce) {
  Trace& trace = NewTrace();
  Routine routine = EveryStep(*world_, trace, 3);
  EXPECT_TRUE(routine.valid());
  // Start takes the routine over and leaves the local one empty. The second Start gets that empty
  // object on purpose and must answer with an error and a dead handle.
  Routines::Start(*owner_, std::move(routine));
  EXPECT_FALSE(routine.valid());
  LogCapture capture;
  RoutineHandle again = Routines::Start(*owner_, std::move(routine));
  EXPECT_FALSE(again.IsRunning());
  EXPECT_EQ(capture.CountLevel(LogLevel::Error), 1);
  EXPECT_EQ(trace.steps(), 1);
}

TEST_F(RoutineTest, DestroyingTheWorldDestroysTheRemainingFrames) {
  Trace& perFrame = NewTrace();
  Trace& fixed = NewTrace();
  Trace& ownerless = NewTrace();
  Routines::Start(*owner_, ReadsOwnerWhenGone(*world_, perFrame, *owner_));
  Routines::Start(*owner_, ReadsOwnerWhenGone(*world_, fixed, *owner_), RoutineStep::FixedUpdate);
  // Its owner is gone before any routine step could notice; its object is still there.
  Ticker* doomed = world_->CreateGameObject("Doomed")->AddComponent<Ticker>();
  // EveryStep keeps no pointer to its owner, so its frame can be destroyed after the owner without
  // reading it.
  Routines::Start(*doomed, EveryStep(*world_, ownerless, 100));
  Step(1, STEP);
  world_->DestroyImmediate(doomed);
  // From here object_ and owner_ dangle. The fixture's destructor resets the pointer again, which
  // does nothing on an empty one.
  world_.reset();
  EXPECT_TRUE(perFrame.destroyed);
  EXPECT_TRUE(fixed.destroyed);
  EXPECT_TRUE(ownerless.destroyed);
  EXPECT_EQ(perFrame.ownerAtDestruction, "Flasher");
}

// --- errors ---

Routine Throws(const World& world, Trace& trace, bool atOnce) {
  FrameGuard guard{&trace};
  trace.Mark(world);
  // Chooses where the exception surfaces: inside Start, or inside the frame loop after one wait.
  if (!atOnce) co_await NextFrame();
  throw std::runtime_error("the note sheet is missing");
}

TEST_F(RoutineTest, ExceptionIsLoggedAndEndsOnlyThatRoutine) {
  LogCapture capture;
  Trace& thrower = NewTrace();
  Trace& bystander = NewTrace();
  RoutineHandle handle = Routines::Start(*owner_, Throws(*world_, thrower, false));
  // Started after the thrower, so its turn in frame 1 comes after the exception. Its three marks
  // in the end show that the rest of the pass went on.
  StartEveryStep(bystander, 5);
  Step(1, STEP);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_TRUE(thrower.destroyed);
  ASSERT_EQ(capture.CountLevel(LogLevel::Error), 1);
  EXPECT_TRUE(capture.Contains("the note sheet is missing"));
  EXPECT_TRUE(capture.Contains("Flasher"));
  Step(1, STEP);
  EXPECT_EQ(bystander.steps(), 3);
}

TEST_F(RoutineTest, ExceptionInTheFirstStepIsLoggedInsideStart) {
  LogCapture capture;
  Trace& trace = NewTrace();
  RoutineHandle handle = Routines::Start(*owner_, Throws(*world_, trace, true));
  // The exception does not reach the caller: Start logs it and returns a handle that is not
  // running.
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_TRUE(trace.destroyed);
  EXPECT_TRUE(capture.Contains("the note sheet is missing"));
  Step(1, STEP);
  EXPECT_EQ(system().runningCount(), 0);
}

}  // namespace
