/*
 * Builds small worlds of objects and checks which callbacks their components get, in what order,
 * and what a Ref reads once its target is gone. Probes write lines such as "a:Awake" to a shared
 * journal; a test sets up objects, often clears the journal to drop setup lines, drives frames
 * with Step and compares what was written. Adding a component, switching an object's active state
 * and DestroyImmediate take effect inside the call, while Destroy is carried out at the end of a
 * stepped frame. Raw pointers to destroyed objects dangle after that Step, so later checks go
 * through Ref.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/EngineFixture.h"

using engine::GameObject;
using engine::Ref;
using testing::ElementsAre;
using testsupport::Probe;

namespace {

class LifecycleTest : public testsupport::EngineFixture {
 protected:
  // Ownership of the probe passes to the object. The returned pointer is only borrowed and dangles
  // once the component is destroyed.
  Probe* AddProbe(GameObject* object, const std::string& label) {
    // The label must be set before Awake records it, so build the probe first.
    auto probe = std::make_unique<Probe>();
    probe->label = label;
    // The cast holds because the component handed back is the very Probe built above.
    return static_cast<Probe*>(object->AddComponent(std::move(probe)));
  }
};

TEST_F(LifecycleTest, CallbacksRunInFrameOrder) {
  GameObject* a = world_->CreateGameObject("a");
  GameObject* b = world_->CreateGameObject("b");
  AddProbe(a, "a");
  AddProbe(b, "b");
  // Awake and OnEnable run inside AddComponent, so a's pair is complete before b's begins, with no
  // frame stepped yet.
  EXPECT_THAT(journal(), ElementsAre("a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"));

  journal().clear();
  Step(1, 0.02f);  // exactly one fixed step
  // Each phase visits a and then b before the next phase begins, so both Starts come ahead of the
  // first FixedUpdate.
  EXPECT_THAT(journal(), ElementsAre("a:Start", "b:Start", "a:FixedUpdate", "b:FixedUpdate",
                                     "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"));

  journal().clear();
  world_->Destroy(a);
  EXPECT_TRUE(journal().empty()) << "destruction waits for the end of the frame";
  // A frame time of zero adds no fixed step, which is why no FixedUpdate is listed. The doomed
  // object still gets its Update and LateUpdate in this frame, and goes after them with OnDisable
  // before OnDestroy.
  Step(1, 0.0f);
  EXPECT_THAT(journal(), ElementsAre("a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate",
                                     "a:OnDisable", "a:OnDestroy"));
}

TEST_F(LifecycleTest, StartPrecedesTheFirstFixedUpdate) {
  // Makes one probe from inside the first fixed step. The pointer doubles as the done flag, so the
  // second fixed step adds nothing.
  struct Spawner : engine::Behaviour {
    Probe* spawned = nullptr;
    void FixedUpdate() override {
      if (spawned) return;
      auto probe = std::make_unique<Probe>();
      probe->label = "spawned";
      GameObject* object = world().CreateGameObject("spawned");
      spawned = static_cast<Probe*>(object->AddComponent(std::move(probe)));
    }
  };
  // The spawner is created ahead of a, so its FixedUpdate runs first; that puts the spawned Awake
  // and OnEnable before a's first FixedUpdate.
  world_->CreateGameObject("spawner")->AddComponent<Spawner>();
  AddProbe(world_->CreateGameObject("a"), "a");
  journal().clear();
  Step(1, 0.04f);  // two fixed steps
  // Traced: a starts; step one runs the spawner, which wakes the new probe, and then a; step two
  // gives a its second FixedUpdate and the new probe nothing; then the new probe starts just ahead
  // of the Update pass.
  EXPECT_THAT(journal(), ElementsAre("a:Start", "spawned:Awake", "spawned:OnEnable",
                                     "a:FixedUpdate", "a:FixedUpdate", "spawned:Start", "a:Update",
                                     "spawned:Update", "a:LateUpdate", "spawned:LateUpdate"))
      << "one made in a fixed step starts after the fixed steps, with no FixedUpdate before";
}

TEST_F(LifecycleTest, InactiveObjectWakesWhenFirstActivated) {
  GameObject* parent = world_->CreateGameObject("parent");
  GameObject* child = world_->CreateGameObject("child", &parent->transform());
  // The child's own flag is left alone. It is inactive through its parent, and that is enough to
  // hold back even Awake.
  parent->SetActive(false);
  Probe* probe = AddProbe(child, "child");
  EXPECT_TRUE(journal().empty());
  EXPECT_FALSE(probe->awoken());
  Step();
  EXPECT_TRUE(journal().empty()) << "an inactive object gets no callbacks";

  // The postponed Awake and OnEnable arrive inside this call, without a frame, while Start waits
  // for the next Step.
  parent->SetActive(true);
  EXPECT_THAT(journal(), ElementsAre("child:Awake", "child:OnEnable"));
  journal().clear();
  Step(1, 0.0f);
  EXPECT_THAT(journal(), ElementsAre("child:Start", "child:Update", "child:LateUpdate"));

  journal().clear();
  // Switching off and on again reports each change at once, so the pair appears without a Step.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_THAT(journal(), ElementsAre("child:OnDisable", "child:OnEnable"))
      << "Awake and Start run once only";
}

TEST_F(LifecycleTest, DisabledBehaviourWakesButStartsOnlyWhenEnabled) {
  GameObject* object = world_->CreateGameObject("o");
  auto made = std::make_unique<Probe>();
  made->label = "p";
  // Disabled before it is attached, so AddComponent already sees the flag. Unlike a component on
  // an inactive object, it still gets Awake; only OnEnable and the frame callbacks are held back.
  made->SetEnabled(false);
  auto* probe = static_cast<Probe*>(object->AddComponent(std::move(made)));
  EXPECT_THAT(journal(), ElementsAre("p:Awake"));
  journal().clear();
  // Two frames, so a Start that merely came a frame late would show up too.
  Step(2, 0.0f);
  EXPECT_TRUE(journal().empty());
  probe->SetEnabled(true);
  Step(1, 0.0f);
  // The journal is not read between enabling and stepping, so this list covers both: OnEnable
  // first, then a first frame that begins with Start.
  EXPECT_THAT(journal(), ElementsAre("p:OnEnable", "p:Start", "p:Update", "p:LateUpdate"));
}

TEST_F(LifecycleTest, ObjectCreatedDuringUpdateStartsNextFrame) {
  struct Spawner : engine::Behaviour {
    bool spawned = false;
    void Update() override {
      // Without the flag each further Update would add another object, and the second frame would
      // show new Awake lines.
      if (spawned) return;
      spawned = true;
      auto probe = std::make_unique<Probe>();
      probe->label = "late";
      world().CreateGameObject("late")->AddComponent(std::move(probe));
    }
  };
  world_->CreateGameObject("spawner")->AddComponent<Spawner>();
  // The object appears in the middle of the Update pass. It wakes at once but gets neither Update
  // nor LateUpdate in this frame.
  Step(1, 0.0f);
  EXPECT_THAT(journal(), ElementsAre("late:Awake", "late:OnEnable")) << "no Update before Start";
  journal().clear();
  Step(1, 0.0f);
  EXPECT_THAT(journal(), ElementsAre("late:Start", "late:Update", "late:LateUpdate"));
}

// A probe that destroys its object, or itself, in its Awake.
class DestroysInAwake : public Probe {
 public:
  // True dooms the whole object, false just this component. It has to be set before the component
  // is attached, because Awake reads it.
  bool wholeObject = true;
  void Awake() override {
    // Log the Awake line before asking for destruction, so the journal shows the two in their real
    // order.
    Probe::Awake();
    if (wholeObject) {
      world().Destroy(&gameObject());
    } else {
      world().Destroy(this);
    }
  }
};

// One row of the table. The name becomes the suffix of the generated test, so it must be unique
// and made of letters, digits or underscores; the journal is the complete expected sequence, from
// creation on.
struct AwakeDestroyCase {
  const char* name;
  bool wholeObject;
  std::vector<std::string> journal;
};

// Adds only the parameter interface, as the fixture already brings in testing::Test; deriving from
// TestWithParam as well would bring in a second copy of that base.
class DestroyedInAwakeTable : public LifecycleTest,
                              public testing::WithParamInterface<AwakeDestroyCase> {};

TEST_P(DestroyedInAwakeTable, GetsOnlyOnDestroyAfterAwake) {
  const AwakeDestroyCase& c = GetParam();
  GameObject* object = world_->CreateGameObject("o");
  // The child wakes before its parent is doomed and the sibling is attached after, so each case
  // shows how both are treated.
  AddProbe(world_->CreateGameObject("child", &object->transform()), "child");
  auto made = std::make_unique<DestroysInAwake>();
  made->label = "self";
  made->wholeObject = c.wholeObject;
  object->AddComponent(std::move(made));
  // In the "Object" case this adds a component to an object already waiting for destruction. It
  // still gets Awake, but no OnEnable.
  AddProbe(object, "sibling");
  // A frame with one fixed step, so a stray Start, FixedUpdate or Update on something doomed would
  // show up in the journal.
  Step(1, 0.02f);
  EXPECT_EQ(journal(), c.journal);
}

// OnDisable goes only to what was enabled: in the first case the sibling leaves with OnDestroy
// alone, while the child gets OnDisable first, after the components of its parent. In the second
// case only the self probe is doomed, so the child and sibling run a full frame before its
// OnDestroy.
INSTANTIATE_TEST_SUITE_P(
    Lifecycle, DestroyedInAwakeTable,
    testing::Values(
        // The child woke before its parent was doomed; it goes without starting.
        AwakeDestroyCase{"Object", true,
                         {"child:Awake", "child:OnEnable", "self:Awake", "sibling:Awake",
                          "self:OnDestroy", "sibling:OnDestroy", "child:OnDisable",
                          "child:OnDestroy"}},
        AwakeDestroyCase{"Component", false,
                         {"child:Awake", "child:OnEnable", "self:Awake", "sibling:Awake",
                          "sibling:OnEnable", "child:Start", "sibling:Start",
                          "child:FixedUpdate", "sibling:FixedUpdate", "child:Update",
                          "sibling:Update", "child:LateUpdate", "sibling:LateUpdate",
                          "self:OnDestroy"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, RefReadsFalseOnceTargetIsDestroyed) {
  GameObject* object = world_->CreateGameObject("target");
  Probe* probe = object->AddComponent<Probe>();
  Ref<GameObject> toObject = object;
  Ref<Probe> toProbe = probe;
  // The object's parts have references of their own, and destroying the object must clear these as
  // well.
  Ref<engine::Transform> toTransform = &object->transform();
  world_->Destroy(object);
  EXPECT_TRUE(toObject) << "still alive until the end of the frame";
  Step();
  EXPECT_FALSE(toObject);
  EXPECT_FALSE(toProbe);
  EXPECT_FALSE(toTransform);
  // A dead target and a reference that was never set both read false; IsMissing is what tells them
  // apart.
  EXPECT_TRUE(toProbe.IsMissing());
  EXPECT_EQ(toProbe.get(), nullptr);
  EXPECT_FALSE(Ref<Probe>().IsMissing()) << "never set is not missing";
}

// Copies of a reference, moved, reset or reassigned in any order, each keep reading the target
// they were given until it goes.
TEST_F(LifecycleTest, RefCopiesShareOneCellWhateverOrderTheyGoIn) {
  GameObject* first = world_->CreateGameObject("first");
  GameObject* second = world_->CreateGameObject("second");
  // Kept on the heap so that the reference itself can be destroyed midway, ahead of the ones made
  // from it.
  auto copied = std::make_unique<Ref<GameObject>>(first);
  Ref<GameObject> copy = *copied;
  Ref<GameObject> moved = std::move(*copied);
  copied.reset();
  Ref<GameObject> reassigned = first;
  // Rebinding gives up this reference's share in the first target and must leave the copies that
  // still point there untouched.
  reassigned = second;
  // Assigning to itself must keep the target; an assignment that lets go of the old cell before
  // taking the new one could lose it here.
  reassigned = reassigned;
  EXPECT_EQ(copy.get(), first);
  EXPECT_EQ(moved.get(), first);
  EXPECT_EQ(reassigned.get(), second);

  world_->Destroy(first);
  Step();
  EXPECT_TRUE(copy.IsMissing());
  EXPECT_TRUE(moved.IsMissing());
  EXPECT_EQ(reassigned.get(), second);
  // Copying a missing reference gives a missing one, not one that reads as never set.
  Ref<GameObject> lateCopy = copy;
  copy.Reset();
  EXPECT_TRUE(lateCopy.IsMissing()) << "the cell lives on with its last reference";
  EXPECT_FALSE(copy.IsMissing());
}

// A dead target's cell is handed to objects made later; a reference to the dead one must not
// wake up pointing at a newcomer.
TEST_F(LifecycleTest, RefToADeadTargetStaysMissingWhenItsCellIsUsedAgain) {
  GameObject* dead = world_->CreateGameObject("dead");
  Ref<GameObject> toDead = dead;
  Ref<engine::Transform> toDeadTransform = &dead->transform();
  world_->Destroy(dead);
  Step();
  std::vector<Ref<GameObject>> toNewcomers;
  // Many creations make it likely that the freed cells are taken up again, and holding a reference
  // to each newcomer gives every one of them need of a cell.
  for (int i = 0; i < 3000; ++i) toNewcomers.emplace_back(world_->CreateGameObject("newcomer"));
  EXPECT_TRUE(toDead.IsMissing());
  EXPECT_TRUE(toDeadTransform.IsMissing());
  EXPECT_EQ(toDead.get(), nullptr);
  // Reading the name through the reference shows that it reaches a live newcomer; ASSERT stops at
  // the first bad one instead of reporting thousands.
  for (const auto& ref : toNewcomers) ASSERT_EQ(ref->name(), "newcomer");
  Ref<GameObject> again = toDead;
  EXPECT_TRUE(again.IsMissing());
}

TEST_F(LifecycleTest, DestroyingAParentTakesItsChildrenAndOnlyThem) {
  GameObject* parent = world_->CreateGameObject("parent");
  GameObject* child = world_->CreateGameObject("child", &parent->transform());
  GameObject* sibling = world_->CreateGameObject("sibling");
  // The child's raw pointer dangles after the Step, so its end is observed through this reference.
  Ref<GameObject> childRef = child;
  Probe* onChild = child->AddComponent<Probe>();
  // The label comes after Awake has already been logged without it, which does no harm because the
  // journal is cleared next.
  onChild->label = "child";
  journal().clear();
  world_->Destroy(parent);
  Step(1, 0.0f);
  EXPECT_FALSE(childRef);
  EXPECT_THAT(journal(), testing::Contains("child:OnDestroy"));
  // ASSERT, because the next line indexes the first root and would read past the end of an empty
  // list.
  ASSERT_EQ(world_->roots().size(), 1u);
  EXPECT_EQ(&world_->roots()[0]->gameObject(), sibling);
  EXPECT_EQ(world_->objectCount(), 1u);
}

// Takes another object along, at once, when it goes.
class TakesAnotherAlong : public Probe {
 public:
  // Logs its own end first, then asks for another destruction while its own is still under way.
  // The test below expects that request to be queued rather than carried out on the spot.
  void OnDestroy() override {
    Probe::OnDestroy();
    world().DestroyImmediate(other.get());
  }
};

TEST_F(LifecycleTest, DestroyImmediateTakesOnlyItsOwnObjectAtOnce) {
  GameObject* queued = world_->CreateGameObject("queued");
  GameObject* now = world_->CreateGameObject("now");
  GameObject* along = world_->CreateGameObject("along");
  AddProbe(queued, "queued");
  auto taker = std::make_unique<TakesAnotherAlong>();
  taker->label = "now";
  taker->other = along;
  now->AddComponent(std::move(taker));
  AddProbe(along, "along");
  journal().clear();

  world_->Destroy(queued);
  world_->DestroyImmediate(now);
  EXPECT_THAT(journal(), ElementsAre("now:OnDisable", "now:OnDestroy"))
      << "what Destroy queued waits for the end of the frame";
  // Three objects were made and just one is gone: the queued one waits for the frame, and so does
  // the one taken along.
  EXPECT_EQ(world_->objectCount(), 2u);

  Step(1, 0.0f);
  // Contains rather than a full list, so the order of the two queued destructions is left open.
  EXPECT_THAT(journal(), testing::Contains("queued:OnDestroy"));
  EXPECT_THAT(journal(), testing::Contains("along:OnDestroy")) << "asked for from an OnDestroy, it waited in the queue";
  EXPECT_EQ(world_->objectCount(), 0u);
}

TEST_F(LifecycleTest, DestroyingOneComponentKeepsTheObject) {
  GameObject* object = world_->CreateGameObject("o");
  Probe* probe = object->AddComponent<Probe>();
  Ref<Probe> ref = probe;
  world_->Destroy(probe);
  // The lookup skips the probe from the moment Destroy is called, although it stays alive until
  // the Step.
  EXPECT_EQ(object->GetComponent<Probe>(), nullptr) << "a component pending destruction is not found";
  Step();
  EXPECT_FALSE(ref);
  // The one component left has been there since the object was created.
  EXPECT_EQ(object->components().size(), 1u);
}

TEST_F(LifecycleTest, FindsInHierarchyOrder) {
  GameObject* first = world_->CreateGameObject("first");
  GameObject* inner = world_->CreateGameObject("inner", &first->transform());
  GameObject* second = world_->CreateGameObject("second");
  inner->tag = "Finish";
  second->tag = "Finish";
  Probe* innerProbe = inner->AddComponent<Probe>();
  second->AddComponent<Probe>();

  // The search goes depth first: first, then inner beneath it, then second.
  EXPECT_EQ(world_->FindObjectOfType<Probe>(), innerProbe) << "a child comes before the next root";
  EXPECT_EQ(world_->FindWithTag("Finish"), inner);
  std::vector<GameObject*> tagged;
  world_->FindGameObjectsWithTag("Finish", tagged);
  EXPECT_THAT(tagged, ElementsAre(inner, second));
  EXPECT_EQ(world_->Find("first/inner"), inner);

  first->SetActive(false);
  // Inner is inactive through its parent, so the default search passes over it; the true argument
  // below brings inactive objects back in.
  EXPECT_NE(world_->FindObjectOfType<Probe>(), innerProbe);
  EXPECT_EQ(world_->FindObjectOfType<Probe>(true), innerProbe);
  EXPECT_EQ(first->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_EQ(first->GetComponentInChildren<Probe>(true), innerProbe);
  // The search starts at the object itself, so it finds inner's own Transform before its parent's.
  EXPECT_EQ(inner->GetComponentInParent<engine::Transform>(true), &inner->transform());
}

TEST_F(LifecycleTest, TimeScaleStopsScaledTimeAndFixedSteps) {
  GameObject* object = world_->CreateGameObject("o");
  object->AddComponent<Probe>()->label = "p";
  // Five frames of 0.02 advance scaled time to 0.1.
  Step(5, 0.02f);
  EXPECT_NEAR(world_->time.time, 0.1f, 1e-5);
  world_->time.timeScale = 0;
  journal().clear();
  Step(5, 0.02f);
  EXPECT_NEAR(world_->time.time, 0.1f, 1e-5);
  // Unscaled time ignores the scale: ten frames of 0.02 in all make 0.2, while scaled time stays
  // at 0.1.
  EXPECT_NEAR(world_->time.unscaledTime, 0.2f, 1e-5);
  // Fixed steps are fed from scaled time, so a scale of zero yields none, yet Update still runs
  // once a frame.
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "p:FixedUpdate"), 0);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "p:Update"), 5);
}

}  // namespace
