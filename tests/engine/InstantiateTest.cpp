/*
 * Checks what World's Instantiate produces from prefab templates and from live objects. Templates
 * are JSON text added to the asset store, then cloned through their root object or a component on
 * it. The tests follow where references end up: those within the cloned tree must move to the
 * copy, those leading out of it must stay. They also check placement under a parent and when Awake
 * runs, which they read from the journal the probes write.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/Prefab.h"
#include "engine/math/Format.h"
#include "support/EngineFixture.h"

using engine::GameObject;
using engine::Prefab;
using testing::ElementsAre;
using testsupport::Probe;

namespace {

class InstantiateTest : public testsupport::EngineFixture {};

// A template whose probe points at its own child (internal) and at another template
// (external).
constexpr const char* OTHER = R"({"type": "Prefab", "root": {"name": "Other"}})";
// The same "Hand" text fills two kinds of field: other receives the object, buddy the Probe on it.
// The hand's empty ref leads back to the root, so references run both down and up the tree.
constexpr const char* TEMPLATE = R"({
  "type": "Prefab",
  "root": {
    "name": "Walker", "position": [1, 2, 3], "rotation": [0, 90, 0],
    "components": [{"type": "Probe", "label": "root", "number": 7,
                    "other": {"ref": "Hand"}, "buddy": {"ref": "Hand"},
                    "others": [{"ref": "Hand"}, "prefabs/other.prefab.json", null]}],
    "children": [
      {"name": "Hand", "tag": "Player", "active": true,
       "components": [{"type": "Probe", "label": "hand", "buddy": {"ref": ""}}]}
    ]
  }
})";

TEST_F(InstantiateTest, CopiesFieldsAndRemapsReferencesInsideTheTemplate) {
  // Added first, so the path in the walker's others list has an asset to resolve to; the check on
  // errors below would report a failure.
  auto* other = static_cast<Prefab*>(AddAsset("prefabs/other.prefab.json", OTHER));
  auto* walker = static_cast<Prefab*>(AddAsset("prefabs/walker.prefab.json", TEMPLATE));
  ASSERT_NE(walker, nullptr);
  ASSERT_TRUE(assets_.errors().empty()) << assets_.errors().front().ToString();

  GameObject* copy = world_->Instantiate(*walker->root());
  EXPECT_THAT(journal(), ElementsAre("root:Awake", "root:OnEnable", "hand:Awake", "hand:OnEnable"))
      << "Awake runs inside Instantiate, parent first";
  EXPECT_EQ(copy->name(), "Walker(Clone)");
  EXPECT_EQ(copy->transform().position(), (engine::Vector3{1, 2, 3}));

  auto* probe = copy->GetComponent<Probe>();
  GameObject* hand = &copy->transform().Find("Hand")->gameObject();
  EXPECT_EQ(probe->number, 7);
  EXPECT_EQ(hand->tag, "Player");
  EXPECT_EQ(probe->other.get(), hand) << "an internal reference points at the copy";
  EXPECT_EQ(probe->buddy.get(), hand->GetComponent<Probe>());
  // The upward reference is remapped too, to the copied root's probe and not the template's.
  EXPECT_EQ(hand->GetComponent<Probe>()->buddy.get(), probe);
  ASSERT_EQ(probe->others.size(), 3u);
  EXPECT_EQ(probe->others[0].get(), hand);
  EXPECT_EQ(probe->others[1].get(), other->root()) << "an external reference is kept";
  // The null entry keeps its slot, which is why the size is 3.
  EXPECT_FALSE(probe->others[2]);

  auto* original = walker->root()->GetComponent<Probe>();
  EXPECT_EQ(original->other.get(), &walker->root()->transform().Find("Hand")->gameObject())
      << "the template is untouched";
  // Cloning wakes the copy, while the template's own probe stays asleep.
  EXPECT_FALSE(original->awoken());
}

TEST_F(InstantiateTest, ComponentOverloadReturnsTheCopysComponentAndPlacesIt) {
  auto* walker = static_cast<Prefab*>(AddAsset("prefabs/walker.prefab.json", TEMPLATE));
  GameObject* parent = world_->CreateGameObject("parent");
  parent->transform().SetPosition({10, 0, 0});
  Probe* templateProbe = walker->root()->GetComponent<Probe>();

  // With the parent at x = 10, a kept local position of (1, 2, 3) puts the copy at x = 11 in the
  // world.
  Probe* copy = world_->Instantiate(*templateProbe, &parent->transform());
  EXPECT_NE(copy, templateProbe);
  EXPECT_EQ(copy->label, "root");
  EXPECT_EQ(copy->transform().parent(), &parent->transform());
  EXPECT_EQ(copy->transform().localPosition(), (engine::Vector3{1, 2, 3}))
      << "under a parent the local placement is kept";

  // The last argument keeps the world position instead, so the copy stands at x = 1 despite the
  // parent's offset.
  Probe* worldSpace = world_->Instantiate(*templateProbe, &parent->transform(), true);
  EXPECT_EQ(worldSpace->transform().position(), (engine::Vector3{1, 2, 3}));

  // The given position replaces the template's (1, 2, 3) outright.
  Probe* placed = world_->Instantiate(*templateProbe, engine::Vector3{0, 5, 0},
                                      engine::Quaternion::identity());
  EXPECT_EQ(placed->transform().position(), (engine::Vector3{0, 5, 0}));
}

TEST_F(InstantiateTest, CopyOfALiveObjectKeepsReferencesToTheRestOfTheScene) {
  GameObject* outside = world_->CreateGameObject("outside");
  GameObject* original = world_->CreateGameObject("original");
  Probe* probe = original->AddComponent<Probe>();
  // This object is not part of the cloned tree, so the copy must share the reference.
  probe->other = outside;
  probe->buddy = probe;
  GameObject* copy = world_->Instantiate(*original);
  auto* copied = copy->GetComponent<Probe>();
  EXPECT_EQ(copied->other.get(), outside);
  EXPECT_EQ(copied->buddy.get(), copied) << "a self reference follows the copy";
}

TEST_F(InstantiateTest, InactiveTemplateRootGivesAnInactiveCopyThatWakesLater) {
  AddAsset("prefabs/sleeper.prefab.json", R"({"type": "Prefab", "root": {
    "name": "Sleeper", "active": false, "components": [{"type": "Probe", "label": "sleeper"}]}})");
  auto* sleeper = assets_.Load<Prefab>("prefabs/sleeper.prefab.json");
  GameObject* copy = world_->Instantiate(*sleeper->root());
  // An inactive root holds back Awake as well as OnEnable.
  EXPECT_TRUE(journal().empty());
  // The first activation delivers both, in that order.
  copy->SetActive(true);
  EXPECT_THAT(journal(), ElementsAre("sleeper:Awake", "sleeper:OnEnable"));
}

}  // namespace
