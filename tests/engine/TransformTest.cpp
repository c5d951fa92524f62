/*
 * Tests placement in a tree of transforms: how local and world values turn into each other, what
 * reparenting keeps, and how moves are noticed. The expected numbers come from small trees with
 * quarter turns and whole scales, so they can be worked out by hand. Two tests depend on their
 * order of calls: one reads a world position before each change, so that an outdated kept value
 * would show, and one drains the queue of moved transforms between moves.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/math/Format.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::Quaternion;
using engine::Vector3;
using testsupport::VecNear;

namespace {

class TransformTest : public testsupport::EngineFixture {};

TEST_F(TransformTest, WorldPlacementComposesThroughParents) {
  auto& parent = world_->CreateGameObject("parent")->transform();
  auto& child = world_->CreateGameObject("child", &parent)->transform();
  parent.SetPosition({10, 0, 0});
  parent.SetEulerAngles({0, 90, 0});
  parent.SetLocalScale({2, 2, 2});
  child.SetLocalPosition({0, 0, 1});

  EXPECT_PRED_FORMAT3(VecNear, child.position(), (Vector3{12, 0, 0}), 1e-5f)
      << "local +Z of a parent turned 90 degrees is world +X, scaled by 2";
  EXPECT_PRED_FORMAT3(VecNear, child.forward(), (Vector3{1, 0, 0}), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, child.right(), (Vector3{0, 0, -1}), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, parent.InverseTransformPoint({12, 0, 0}), (Vector3{0, 0, 1}), 1e-5f);

  // Setting a world position has to undo the parent: (10, 4, 0) less the parent's (10, 0, 0) is 4
  // up, and the scale of 2 halves that to 2.
  child.SetPosition({10, 4, 0});
  EXPECT_PRED_FORMAT3(VecNear, child.localPosition(), (Vector3{0, 2, 0}), 1e-5f);
  // To face along the world axes under a parent turned by 90, the child must turn by -90, which is
  // read back as 270.
  child.SetRotation(Quaternion::identity());
  EXPECT_PRED_FORMAT3(VecNear, child.localEulerAngles(), (Vector3{0, 270, 0}), 1e-3f);
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPlacementUnlessAskedNot) {
  auto& a = world_->CreateGameObject("a")->transform();
  auto& b = world_->CreateGameObject("b")->transform();
  auto& item = world_->CreateGameObject("item")->transform();
  a.SetPosition({5, 0, 0});
  item.SetPosition({1, 1, 1});

  item.SetParent(&a);
  EXPECT_PRED_FORMAT3(VecNear, item.position(), (Vector3{1, 1, 1}), 1e-5f);
  // The parent stands at x 5, so world x 1 becomes 1 - 5 = -4.
  EXPECT_PRED_FORMAT3(VecNear, item.localPosition(), (Vector3{-4, 1, 1}), 1e-5f);
  EXPECT_EQ(world_->roots().size(), 2u);

  // With false the local values stay and the world place changes instead.
  item.SetParent(&b, false);
  EXPECT_PRED_FORMAT3(VecNear, item.localPosition(), (Vector3{-4, 1, 1}), 1e-5f);
  EXPECT_EQ(a.childCount(), 0);
  EXPECT_EQ(b.GetChild(0), &item);

  engine::LogCapture log;
  // The item is already under b, so this would close a loop. The call is refused with one logged
  // error and b stays a root.
  b.SetParent(&item);
  EXPECT_EQ(b.parent(), nullptr) << "an object cannot go under its own descendant";
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1);

  item.SetParent(nullptr);
  EXPECT_EQ(world_->roots().size(), 3u);
  EXPECT_EQ(b.Find("item"), nullptr);
}

TEST_F(TransformTest, InstanceIdsAreUniqueAcrossObjectsAndComponents) {
  auto* one = world_->CreateGameObject("one");
  auto* two = world_->CreateGameObject("two");
  // A set drops duplicates, so four entries mean that objects and their transforms draw on ids
  // that do not collide.
  std::set<int> ids{one->GetInstanceID(), two->GetInstanceID(), one->transform().GetInstanceID(),
                    two->transform().GetInstanceID()};
  EXPECT_EQ(ids.size(), 4u);
}

// World placements are kept from one ask to the next; every way of moving an object must make
// the next ask see the move, down the whole subtree.
TEST_F(TransformTest, KeptWorldPlacementFollowsEveryKindOfMove) {
  auto& root = world_->CreateGameObject("root")->transform();
  auto& middle = world_->CreateGameObject("middle", &root)->transform();
  auto& leaf = world_->CreateGameObject("leaf", &middle)->transform();
  auto& elsewhere = world_->CreateGameObject("elsewhere")->transform();
  leaf.SetLocalPosition({0, 0, 1});
  elsewhere.SetPosition({0, 5, 0});
  // This first read matters: it makes the leaf work out its world position, which the moves below
  // must then outdate.
  EXPECT_PRED_FORMAT3(VecNear, leaf.position(), (Vector3{0, 0, 1}), 1e-5f);

  root.SetPosition({10, 0, 0});
  EXPECT_PRED_FORMAT3(VecNear, leaf.position(), (Vector3{10, 0, 1}), 1e-5f) << "grandparent moved";
  middle.SetLocalEulerAngles({0, 90, 0});
  EXPECT_PRED_FORMAT3(VecNear, leaf.position(), (Vector3{11, 0, 0}), 1e-5f) << "parent turned";
  middle.SetLocalScale({3, 3, 3});
  // The leaf is 1 along the turned axis, now scaled to 3, so x is 10 + 3.
  EXPECT_PRED_FORMAT3(VecNear, leaf.position(), (Vector3{13, 0, 0}), 1e-5f) << "parent scaled";
  // The middle keeps its local position of zero and lands on (0, 5, 0); the leaf is still 3
  // further along x.
  middle.SetParent(&elsewhere, false);
  EXPECT_PRED_FORMAT3(VecNear, leaf.position(), (Vector3{3, 5, 0}), 1e-5f) << "reparented";
  EXPECT_PRED_FORMAT3(VecNear, leaf.TransformPoint({0, 0, 1}), (Vector3{6, 5, 0}), 1e-4f);
  EXPECT_PRED_FORMAT3(VecNear, leaf.forward(), (Vector3{1, 0, 0}), 1e-5f);
}

TEST_F(TransformTest, WatchedMovesAreQueuedOncePerDrain) {
  auto& body = world_->CreateGameObject("body")->transform();
  auto& bone = world_->CreateGameObject("bone", &body)->transform();
  auto& idle = world_->CreateGameObject("idle")->transform();
  // The body itself is not watched. Its moves count because they carry the watched bone along.
  bone.WatchMoves();
  idle.WatchMoves();
  std::vector<std::string> seen;
  // Clears the list first, so each call returns just the names reported by that drain.
  auto drain = [&] {
    seen.clear();
    world_->DrainMovedTransforms([&](engine::Transform& t) { seen.push_back(t.gameObject().name()); });
    return seen;
  };
  EXPECT_EQ(drain(), (std::vector<std::string>{"bone", "idle"})) << "a new watch reports at once";
  EXPECT_TRUE(drain().empty());

  body.SetPosition({1, 0, 0});
  body.SetPosition({2, 0, 0});
  bone.SetLocalPosition({0, 1, 0});
  EXPECT_EQ(drain(), (std::vector<std::string>{"bone"})) << "three moves, one report";

  // A move made while draining (a write-back) waits for the next drain.
  world_->DrainMovedTransforms([](engine::Transform&) {});
  body.SetPosition({3, 0, 0});
  // The bone is at 3 from the body plus its own 1 up. Moving it inside the callback must neither
  // be lost nor be reported again within this same drain.
  world_->DrainMovedTransforms([&](engine::Transform& t) {
    EXPECT_PRED_FORMAT3(VecNear, t.position(), (Vector3{3, 1, 0}), 1e-5f);
    t.SetPosition({4, 1, 0});
  });
  EXPECT_EQ(drain(), (std::vector<std::string>{"bone"}));
  EXPECT_TRUE(drain().empty());

  // Watches nest; a move while unwatched is not reported, nor kept for later.
  bone.WatchMoves();
  // Two watches less one leaves one, so the bone is still reported.
  bone.UnwatchMoves();
  body.SetPosition({5, 0, 0});
  EXPECT_EQ(drain(), (std::vector<std::string>{"bone"}));
  bone.UnwatchMoves();
  body.SetPosition({6, 0, 0});
  EXPECT_TRUE(drain().empty());

  // One destroyed while queued leaves the queue with it.
  idle.SetPosition({0, 0, 1});
  world_->Destroy(&idle.gameObject());
  // A frame of zero length is run so that the destruction is carried out before the queue is
  // looked at.
  Step(1, 0.0f);
  EXPECT_TRUE(drain().empty());
}

}  // namespace
