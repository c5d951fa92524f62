// The frame hooks run over lists of due behaviours. A change in the middle of a hook's run must
// land exactly where the old "ask every behaviour in creation order" loop put it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "support/EngineFixture.h"

using engine::Behaviour;
using engine::GameObject;
using testing::ElementsAreArray;
using testsupport::Probe;

namespace {

// A probe that also runs an action, once, from one of its hooks.
class Actor : public Probe {
 public:
  // Picks the hook whose run fires the action; the other two hooks just record.
  enum class Phase { FixedUpdate, Update, LateUpdate };
  Phase phase = Phase::Update;
  // While this is empty the actor behaves like a plain Probe, so the table test can run a settling
  // frame in which nothing is changed.
  std::function<void()> action;

  // Each override hands Act its own phase and the base hook wrapped in a lambda, so the journal
  // still gets the line a plain Probe would write.
  void FixedUpdate() override { Act(Phase::FixedUpdate, [this] { Probe::FixedUpdate(); }); }
  void Update() override { Act(Phase::Update, [this] { Probe::Update(); }); }
  void LateUpdate() override { Act(Phase::LateUpdate, [this] { Probe::LateUpdate(); }); }

 private:
  template <class Record>
  void Act(Phase now, const Record& record) {
    // Recording comes before the action, so the actor's own line stands ahead of whatever the
    // action causes: "actor:Update" first, then "target:OnDisable".
    record();
    // The exchange empties the member before the call, so the action runs a single time even when
    // the same hook comes round again, and the callable being run no longer depends on the member.
    if (now == phase && action) std::exchange(action, nullptr)();
  }
};

// What one behaviour does to another in the middle of a hook.
enum class Change { Disable, Enable, Deactivate, Activate, DestroyComponent, DestroyObject };

// The journal is compared line for line, so a row fixes both which hooks run and how the two
// behaviours interleave.
struct MidPhaseCase {
  const char* name;
  Actor::Phase phase;
  Change change;
  bool actorFirst;  // the actor was made before its target (the target runs after it)
  std::vector<std::string> frame;  // the journal of the frame with the change, after the Starts
  // Lets gtest print the case by its name instead of dumping the bytes of the struct.
  friend void PrintTo(const MidPhaseCase& c, std::ostream* os) { *os << c.name; }
};

class MidPhaseTable : public testsupport::EngineFixture,
                      public testing::WithParamInterface<MidPhaseCase> {};

TEST_P(MidPhaseTable, ChangeTakesEffectWhereTheOrderPutsIt) {
  const MidPhaseCase& c = GetParam();
  // std::type_identity carries the component type in as a value, so the generic lambda can deduce
  // which class to build. Ownership moves into AddComponent; the pointer that comes back is a
  // borrowed one, typed Probe even for an Actor.
  auto make = [&](const char* label, auto type) -> Probe* {
    using T = typename decltype(type)::type;
    auto probe = std::make_unique<T>();
    probe->label = label;
    return static_cast<Probe*>(world_->CreateGameObject(label)->AddComponent(std::move(probe)));
  };
  Actor* actor = nullptr;
  Probe* target = nullptr;
  if (c.actorFirst) {
    // The downcast holds because make was asked for an Actor here.
    actor = static_cast<Actor*>(make("actor", std::type_identity<Actor>{}));
    target = make("target", std::type_identity<Probe>{});
  } else {
    target = make("target", std::type_identity<Probe>{});
    actor = static_cast<Actor*>(make("actor", std::type_identity<Actor>{}));
  }
  // The action is still unset, so this frame changes nothing; it uses up the Start calls, which
  // the expected journals leave out.
  Step(1, 0.02f);  // everything has started
  // The two switching-on changes need a target that begins switched off. This happens after the
  // settling frame, so the target has already started and comes back with OnEnable but no Start.
  // The OnDisable line it causes here is wiped by the clear below.
  if (c.change == Change::Enable) target->SetEnabled(false);
  if (c.change == Change::Activate) target->gameObject().SetActive(false);

  actor->phase = c.phase;
  // Capturing by reference is enough, because the action runs inside the Step below while these
  // locals still exist.
  actor->action = [&, change = c.change] {
    switch (change) {
      case Change::Disable: target->SetEnabled(false); break;
      case Change::Enable: target->SetEnabled(true); break;
      case Change::Deactivate: target->gameObject().SetActive(false); break;
      case Change::Activate: target->gameObject().SetActive(true); break;
      case Change::DestroyComponent: world_->Destroy(target); break;
      case Change::DestroyObject: world_->Destroy(&target->gameObject()); break;
    }
  };
  journal().clear();
  // A step of 0.02 brings one FixedUpdate for each enabled behaviour; the tests that pass 0.0f
  // expect none.
  Step(1, 0.02f);
  EXPECT_THAT(journal(), ElementsAreArray(c.frame));
}

using P = Actor::Phase;
// Position against the actor decides a row. Enabled from the actor's Update, a later target still
// gets Update in that pass; an earlier one has missed its turn, yet runs first in LateUpdate,
// since that pass starts from the front. Destroying a component stops its remaining hooks at once,
// but OnDisable and OnDestroy wait until after the last LateUpdate. Destroying the object leaves
// the hooks running until then.
INSTANTIATE_TEST_SUITE_P(
    Changes, MidPhaseTable,
    testing::Values(
        MidPhaseCase{"DisableLaterInUpdate", P::Update, Change::Disable, true,
                     {"actor:FixedUpdate", "target:FixedUpdate", "actor:Update",
                      "target:OnDisable", "actor:LateUpdate"}},
        MidPhaseCase{"DisableEarlierInUpdate", P::Update, Change::Disable, false,
                     {"target:FixedUpdate", "actor:FixedUpdate", "target:Update", "actor:Update",
                      "target:OnDisable", "actor:LateUpdate"}},
        MidPhaseCase{"EnableLaterInUpdateRunsNow", P::Update, Change::Enable, true,
                     {"actor:FixedUpdate", "actor:Update", "target:OnEnable", "target:Update",
                      "actor:LateUpdate", "target:LateUpdate"}},
        MidPhaseCase{"EnableEarlierInUpdateWaits", P::Update, Change::Enable, false,
                     {"actor:FixedUpdate", "actor:Update", "target:OnEnable",
                      "target:LateUpdate", "actor:LateUpdate"}},
        MidPhaseCase{"DeactivateLaterInFixedUpdate", P::FixedUpdate, Change::Deactivate, true,
                     {"actor:FixedUpdate", "target:OnDisable", "actor:Update",
                      "actor:LateUpdate"}},
        MidPhaseCase{"ActivateLaterInFixedUpdate", P::FixedUpdate, Change::Activate, true,
                     {"actor:FixedUpdate", "target:OnEnable", "target:FixedUpdate",
                      "actor:Update", "target:Update", "actor:LateUpdate", "target:LateUpdate"}},
        MidPhaseCase{"DestroyComponentLaterInLateUpdate", P::LateUpdate,
                     Change::DestroyComponent, true,
                     {"actor:FixedUpdate", "target:FixedUpdate", "actor:Update", "target:Update",
                      "actor:LateUpdate", "target:OnDisable", "target:OnDestroy"}},
        MidPhaseCase{"DestroyComponentLaterInUpdate", P::Update, Change::DestroyComponent, true,
                     {"actor:FixedUpdate", "target:FixedUpdate", "actor:Update",
                      "actor:LateUpdate", "target:OnDisable", "target:OnDestroy"}},
        // A destroyed object lives to the end of the frame, hooks and all.
        MidPhaseCase{"DestroyObjectLaterInUpdate", P::Update, Change::DestroyObject, true,
                     {"actor:FixedUpdate", "target:FixedUpdate", "actor:Update", "target:Update",
                      "actor:LateUpdate", "target:LateUpdate", "target:OnDisable",
                      "target:OnDestroy"}}),
    [](const auto& info) { return std::string(info.param.name); });

class HookListTest : public testsupport::EngineFixture {};

TEST_F(HookListTest, ABehaviourLeavingInItsOwnHookDoesNotSkipTheNext) {
  struct Quitter : Probe {
    void Update() override {
      Probe::Update();
      // Takes the behaviour off the Update list while that list is being run.
      SetEnabled(false);
    }
  };
  std::vector<Quitter*> quitters;
  for (const char* label : {"a", "b", "c"}) {
    auto quitter = std::make_unique<Quitter>();
    quitter->label = label;
    quitters.push_back(
        static_cast<Quitter*>(world_->CreateGameObject(label)->AddComponent(std::move(quitter))));
  }
  // The first frame starts the three and lets them quit, so the list ends up empty. Enabling them
  // again then gives a frame without Start lines.
  Step();
  EXPECT_EQ(world_->updateListSize(), 0u);
  for (Quitter* quitter : quitters) quitter->SetEnabled(true);
  journal().clear();
  Step(1, 0.0f);
  // If removal simply shifted the list under a moving index, a leaving slot 0 would put b there
  // while the index went on to 1, and b would be skipped. The journal shows b and c each getting
  // their turn.
  EXPECT_THAT(journal(), ElementsAreArray({"a:Update", "a:OnDisable", "b:Update", "b:OnDisable",
                                           "c:Update", "c:OnDisable"}));
}

TEST_F(HookListTest, ABehaviourIsListedOnlyForTheHooksItsTypeOverrides) {
  struct UpdateOnly : Behaviour {
    int updates = 0;
    void Update() override { ++updates; }
  };
  struct Idle : Behaviour {};
  struct Deeper : UpdateOnly {};  // inherits an override: still an Update behaviour
  // The types are registered ahead of the AddComponent<T> calls below. Tests that hand over a
  // ready-made object, as the Quitter one does, manage without this.
  engine::TypeRegistry::Global().Ensure<UpdateOnly>();
  engine::TypeRegistry::Global().Ensure<Idle>();
  engine::TypeRegistry::Global().Ensure<Deeper>();
  GameObject* object = world_->CreateGameObject("o");
  object->AddComponent<UpdateOnly>();
  object->AddComponent<Idle>();
  auto* deeper = object->AddComponent<Deeper>();
  Step(1, 0.02f);
  // The two are UpdateOnly and Deeper. Idle overrides nothing and so appears in no list.
  EXPECT_EQ(world_->updateListSize(), 2u);
  EXPECT_EQ(world_->lateUpdateListSize(), 0u);
  EXPECT_EQ(world_->fixedUpdateListSize(), 0u);
  // One step gives one update, so being listed through an inherited override does not run it
  // twice.
  EXPECT_EQ(deeper->updates, 1);
}

TEST_F(HookListTest, SetUpdatingTakesOnlyUpdateOutAndBack) {
  auto* probe = world_->CreateGameObject("p")->AddComponent<Probe>();
  Step(1, 0.02f);
  // Unlike SetEnabled, this leaves LateUpdate and FixedUpdate running, as the next journal shows.
  probe->SetUpdating(false);
  journal().clear();
  Step(1, 0.02f);
  EXPECT_THAT(journal(), ElementsAreArray({"probe:FixedUpdate", "probe:LateUpdate"}));
  EXPECT_TRUE(probe->isActiveAndEnabled()) << "nothing else about it changes";

  // Disabled and enabled again while out of Update: it stays out until it asks back in.
  probe->SetEnabled(false);
  probe->SetEnabled(true);
  // The lines from the two SetEnabled calls are cleared below, so the last check sees hooks alone.
  probe->SetUpdating(true);
  journal().clear();
  Step(1, 0.0f);
  EXPECT_THAT(journal(), ElementsAreArray({"probe:Update", "probe:LateUpdate"}));
}

// Whole levels go at once; however many objects a destruction takes, the hooks go on over the
// survivors alone and in their order, including one that a dying behaviour switched on.
TEST_F(HookListTest, SurvivorsKeepTheirHooksWhenManyObjectsGoAtOnce) {
  // With no survivor set it merely records. With one, it enables a behaviour outside the doomed
  // tree while that tree is being torn down.
  struct WakesSurvivorOnDisable : Probe {
    Behaviour* survivor = nullptr;
    void OnDisable() override {
      Probe::OnDisable();
      if (survivor) survivor->SetEnabled(true);
    }
  };
  engine::TypeRegistry::Global().Ensure<WakesSurvivorOnDisable>();
  auto probeOn = [&](GameObject* object, const char* label) {
    auto probe = std::make_unique<Probe>();
    probe->label = label;
    return static_cast<Probe*>(object->AddComponent(std::move(probe)));
  };
  // A small and a large destruction must give the same result. Both rounds share one world, so the
  // first has to leave it empty for the second.
  for (std::size_t doomedCount : {std::size_t{3}, std::size_t{200}}) {
    SCOPED_TRACE(doomedCount);
    Probe* before = probeOn(world_->CreateGameObject("before"), "before");
    GameObject* doomedRoot = world_->CreateGameObject("doomed");
    auto* waker = doomedRoot->AddComponent<WakesSurvivorOnDisable>();
    waker->label = "doomed";
    // Counting starts at 1 because the root is itself one of the doomed: a count of 3 means the
    // root and two children. The children go along when the root is destroyed.
    for (std::size_t i = 1; i < doomedCount; ++i) {
      probeOn(world_->CreateGameObject("d", &doomedRoot->transform()), "doomed");
    }
    Probe* after = probeOn(world_->CreateGameObject("after"), "after");
    Probe* sleeper = probeOn(world_->CreateGameObject("sleeper"), "sleeper");
    // Disabled before its first frame, so the sleeper has not had its Start when the waker enables
    // it.
    sleeper->SetEnabled(false);
    waker->survivor = sleeper;
    Step(1, 0.0f);
    world_->Destroy(doomedRoot);
    Step(1, 0.0f);
    // The destruction lands at the end of the frame, and only then does the waker's OnDisable
    // enable the sleeper. That is too late for a Start in this frame, so the list holds just
    // before and after.
    EXPECT_EQ(world_->updateListSize(), 2u) << "the sleeper is not started yet";
    journal().clear();
    Step(1, 0.0f);
    // The sleeper's Start comes ahead of the Updates, but its hooks run last, because it was
    // created after the other two.
    EXPECT_THAT(journal(), ElementsAreArray({"sleeper:Start", "before:Update", "after:Update",
                                             "sleeper:Update", "before:LateUpdate",
                                             "after:LateUpdate", "sleeper:LateUpdate"}));
    for (Probe* survivor : {before, after, sleeper}) world_->Destroy(&survivor->gameObject());
    Step(1, 0.0f);
    EXPECT_EQ(world_->updateListSize(), 0u);
    EXPECT_EQ(world_->lateUpdateListSize(), 0u);
  }
}

TEST_F(HookListTest, UnstartedBehavioursWaitForTheirStart) {
  // Made during Update: its Start, and then its hooks, come the next frame, like before.
  struct Spawner : Behaviour {
    bool done = false;
    void Update() override {
      // The exchange returns the old value: false on the first Update, which goes on to spawn, and
      // true from then on.
      if (std::exchange(done, true)) return;
      auto probe = std::make_unique<Probe>();
      probe->label = "late";
      world().CreateGameObject("late")->AddComponent(std::move(probe));
    }
  };
  engine::TypeRegistry::Global().Ensure<Spawner>();
  world_->CreateGameObject("s")->AddComponent<Spawner>();
  Step(1, 0.0f);
  // Awake and OnEnable happen during the spawning Update itself. The new probe gets no LateUpdate
  // in that frame, although that pass comes later. The spawner is a plain Behaviour and writes
  // nothing to the journal.
  EXPECT_THAT(journal(), ElementsAreArray({"late:Awake", "late:OnEnable"}));
  journal().clear();
  Step(1, 0.0f);
  EXPECT_THAT(journal(), ElementsAreArray({"late:Start", "late:Update", "late:LateUpdate"}));
}

// Put aside before its first frame (a pooled effect, a hidden screen), a behaviour leaves the
// start list; it starts when it comes back, once, right before its first Update.
struct ComebackCase {
  const char* name;
  // putAside and bringBack must undo each other, because the test applies them in turn more than
  // once.
  std::function<void(Probe&)> putAside;
  std::function<void(Probe&)> bringBack;
  friend void PrintTo(const ComebackCase& c, std::ostream* os) { *os << c.name; }
};

class ComebackTable : public testsupport::EngineFixture,
                      public testing::WithParamInterface<ComebackCase> {};

TEST_P(ComebackTable, StartsOnceWhenItComesBack) {
  // The parent exists for the ParentDeactivated case, which switches it instead of the probe's own
  // object.
  GameObject* holder = world_->CreateGameObject("holder");
  auto* probe = world_->CreateGameObject("probe", &holder->transform())->AddComponent<Probe>();
  // This comes before any Step, so the probe has woken but not started.
  GetParam().putAside(*probe);
  Step(3, 0.0f);
  EXPECT_EQ(world_->startListSize(), 0u) << "waiting without being visited every frame";
  EXPECT_FALSE(probe->started());

  journal().clear();
  GetParam().bringBack(*probe);
  // Coming back twice before the next frame could queue the probe twice; the journal must still
  // hold a single Start.
  GetParam().putAside(*probe);
  GetParam().bringBack(*probe);
  Step(1, 0.0f);
  // A second frame shows that Start is not repeated.
  Step(1, 0.0f);
  std::vector<std::string> hooks;
  for (const std::string& line : journal()) {
    // The number of OnEnable and OnDisable lines is not what is tested here, so they are filtered
    // out.
    if (line.find("Enable") == std::string::npos && line.find("Disable") == std::string::npos) {
      hooks.push_back(line);
    }
  }
  EXPECT_THAT(hooks, ElementsAreArray({"probe:Start", "probe:Update", "probe:LateUpdate",
                                       "probe:Update", "probe:LateUpdate"}));
}

// The three ways to be put aside are the behaviour's own flag, its object's flag and an ancestor's
// flag.
INSTANTIATE_TEST_SUITE_P(
    Comebacks, ComebackTable,
    testing::Values(
        ComebackCase{"Disabled", [](Probe& p) { p.SetEnabled(false); },
                     [](Probe& p) { p.SetEnabled(true); }},
        ComebackCase{"Deactivated", [](Probe& p) { p.gameObject().SetActive(false); },
                     [](Probe& p) { p.gameObject().SetActive(true); }},
        ComebackCase{"ParentDeactivated",
                     [](Probe& p) { p.transform().parent()->gameObject().SetActive(false); },
                     [](Probe& p) { p.transform().parent()->gameObject().SetActive(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
