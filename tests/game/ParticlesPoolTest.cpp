/*
 * Plays particle effects through the shared pool and watches which copies it hands out. A pool is
 * a queue found by its template's instance ID: the head is used and goes to the tail, and a busy
 * head makes the pool add a copy. Templates named in the gameplay settings get their pools when a
 * level starts, others at their first use.
 */
#include <gtest/gtest.h>

#include "engine/assets/Prefab.h"
#include "game/level/ParticlesPoolSystem.h"
#include "game/progression/GameplaySettings.h"
#include "support/GameFixture.h"

using engine::ParticleSystem;
using game::ParticlesPoolSystem;

namespace {

class ParticlesPoolTest : public testsupport::GameFixture {
 protected:
  // The order matters: the templates must exist before the settings can point to them, and the
  // settings must be filled before StartLevel, which prepares the pools. "Other" is left out of
  // the settings on purpose for the on-demand test, and only "Wrong" loops.
  void SetUp() override {
    Load("prefabs/right.prefab.json", R"({"type": "Prefab", "root": {"name": "Right",
      "components": [{"type": "ParticleSystem", "main": {"duration": 0.5, "startLifetime": 0.1}}]}})");
    Load("prefabs/wrong.prefab.json", R"({"type": "Prefab", "root": {"name": "Wrong",
      "components": [{"type": "ParticleSystem", "main": {"duration": 0.5, "loop": true, "startLifetime": 0.1}}]}})");
    Load("prefabs/other.prefab.json", R"({"type": "Prefab", "root": {"name": "Other",
      "components": [{"type": "ParticleSystem", "main": {"duration": 0.5, "startLifetime": 0.1}}]}})");
    BuildGame({.main = {AddLevel("Only")}});
    auto* settings = assets_.Load<game::GameplaySettings>("settings/gameplay.asset.json");
    right_ = assets_.Load<ParticleSystem>("prefabs/right.prefab.json");
    wrong_ = assets_.Load<ParticleSystem>("prefabs/wrong.prefab.json");
    settings->correntNoteFX = right_;
    settings->wrongNoteFX = wrong_;
    StartLevel();
  }

  // Lists the copies from head to tail. The template must already have a pool, because at() does
  // not create one.
  std::vector<ParticleSystem*> Queue(const ParticleSystem& ps) {
    std::vector<ParticleSystem*> out;
    for (const auto& r : ParticlesPoolSystem::Instance->pools().at(ps.GetInstanceID())) out.push_back(r.get());
    return out;
  }

  ParticleSystem* right_ = nullptr;
  ParticleSystem* wrong_ = nullptr;
};

TEST_F(ParticlesPoolTest, PoolsArePreparedOnceAndKeptAcrossLoads) {
  ASSERT_TRUE(ParticlesPoolSystem::Instance);
  auto first = Queue(*right_);
  ASSERT_EQ(first.size(), 3u);
  for (auto* ps : first) EXPECT_FALSE(ps->gameObject().activeSelf());
  EXPECT_EQ(right_->main.stopAction, engine::ParticleSystemStopAction::Disable)
      << "set on the template itself";
  EXPECT_EQ(ParticlesPoolSystem::Instance->looped(), std::vector<int>{wrong_->GetInstanceID()});
  // Keeps hold of the first pool, so that the comparison after the second level start is between
  // two live objects.
  engine::Ref<ParticlesPoolSystem> pool = ParticlesPoolSystem::Instance;
  StartLevel();
  EXPECT_EQ(ParticlesPoolSystem::Instance.get(), pool.get());
  // Compares pointers, so the copies must be the same objects in the same order, not equal
  // replacements.
  EXPECT_EQ(Queue(*right_), first);
}

TEST_F(ParticlesPoolTest, BusyHeadGrowsThePoolFinishedOnesAreReusedInTurn) {
  auto first = Queue(*right_);
  // The z value marks each call: 0, 1 and 2 go to the first, second and third copy. After three
  // turns the queue is back in its starting order.
  for (int i = 0; i < 3; ++i) ParticlesPoolSystem::CreateParticles(*right_, {0, 0, float(i)});
  EXPECT_EQ(Queue(*right_), first) << "the three copies were used in turn and went to the tail";
  for (auto* ps : first) EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(first[2]->transform().position(), (engine::Vector3{0, 0, 2}));

  ParticlesPoolSystem::CreateParticles(*right_, {0, 0, 9});
  auto grown = Queue(*right_);
  ASSERT_EQ(grown.size(), 4u) << "every copy busy: one more";
  EXPECT_EQ(grown[3]->transform().position(), (engine::Vector3{0, 0, 9}));

  // Three steps make 0.9 s, more than the 0.5 s duration and 0.1 s particle lifetime together.
  for (int i = 0; i < 3; ++i) world_->Step(0.3f);  // the effects end and switch their objects off
  for (auto* ps : grown) EXPECT_FALSE(ps->gameObject().activeSelf());
  ParticlesPoolSystem::CreateParticles(*right_, {1, 0, 0});
  auto again = Queue(*right_);
  EXPECT_EQ(again.size(), 4u);
  // The queue was A, B, C and the added D; using A once more gives B, C, D, A.
  EXPECT_EQ(again.back(), grown.front()) << "the oldest finished copy is reused first";
}

TEST_F(ParticlesPoolTest, OnDemandPoolsStartWithOneCopyAndNoStopAction) {
  auto* other = assets_.Load<ParticleSystem>("prefabs/other.prefab.json");
  ParticlesPoolSystem::CreateParticles(*other, {0, 1, 0});
  auto queue = Queue(*other);
  ASSERT_EQ(queue.size(), 1u);
  for (int i = 0; i < 3; ++i) world_->Step(0.3f);
  EXPECT_TRUE(queue[0]->gameObject().activeSelf()) << "no deactivate-when-finished for it";
  // The copy is still active here, so its reuse cannot depend on the object being switched off,
  // only on the effect having ended.
  ParticlesPoolSystem::CreateParticles(*other, {0, 2, 0});
  EXPECT_EQ(Queue(*other).size(), 1u) << "a finished copy is moved, not multiplied";
}

TEST_F(ParticlesPoolTest, LoopedPoolsAreSwitchedOffBeforeAReload) {
  ParticlesPoolSystem::CreateParticles(*wrong_, {0, 0, 0});
  ParticlesPoolSystem::CreateParticles(*right_, {0, 0, 0});
  ParticlesPoolSystem::Instance->DisableLoopedParticles();
  for (auto* ps : Queue(*wrong_)) EXPECT_FALSE(ps->gameObject().activeSelf());
  // The copy just used sits at the tail, hence back().
  EXPECT_TRUE(Queue(*right_).back()->gameObject().activeSelf()) << "non-looping effects are left";
}

}  // namespace
