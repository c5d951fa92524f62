#include <gtest/gtest.h>

#include <set>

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

  child.SetPosition({10, 4, 0});
  EXPECT_PRED_FORMAT3(VecNear, child.localPosition(), (Vector3{0, 2, 0}), 1e-5f);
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
  EXPECT_PRED_FORMAT3(VecNear, item.localPosition(), (Vector3{-4, 1, 1}), 1e-5f);
  EXPECT_EQ(world_->roots().size(), 2u);

  item.SetParent(&b, false);
  EXPECT_PRED_FORMAT3(VecNear, item.localPosition(), (Vector3{-4, 1, 1}), 1e-5f);
  EXPECT_EQ(a.childCount(), 0);
  EXPECT_EQ(b.GetChild(0), &item);

  engine::LogCapture log;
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
  std::set<int> ids{one->GetInstanceID(), two->GetInstanceID(), one->transform().GetInstanceID(),
                    two->transform().GetInstanceID()};
  EXPECT_EQ(ids.size(), 4u);
}

}  // namespace
