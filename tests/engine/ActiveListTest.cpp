/*
 * Checks that a world's per-type active lists hold the components that are currently active, each
 * listed once. The renderer tests switch components on and off, copy and destroy them, then read
 * the list back through the fixture's helpers. The last test turns to materials: a renderer's own
 * copy must be freed when a shared material is set again, leaving the shared one unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "support/EngineFixture.h"

namespace {

class ActiveListTest : public testsupport::EngineFixture {
 protected:
  engine::MeshRenderer* AddRenderer(const char* name) {
    return world_->CreateGameObject(name)->AddComponent<engine::MeshRenderer>();
  }
  const std::vector<engine::MeshRenderer*>& listed() const {
    return world_->Active<engine::MeshRenderer>().members();
  }
  bool Listed(const engine::MeshRenderer* renderer) const {
    // Counting to exactly one, rather than just searching, also catches a renderer that was listed
    // twice.
    return std::count(listed().begin(), listed().end(), renderer) == 1;
  }
};

TEST_F(ActiveListTest, RenderersFollowEnableActiveAndDestroy) {
  std::vector<engine::MeshRenderer*> made;
  for (const char* name : {"a", "b", "c", "d", "e"}) made.push_back(AddRenderer(name));
  ASSERT_EQ(listed().size(), 5u);

  // Leaving from the middle, the front and the back: the rest stay listed once each.
  made[1]->SetEnabled(false);
  // This one leaves through its game object, while its component stays enabled.
  made[0]->gameObject().SetActive(false);
  made[4]->SetEnabled(false);
  EXPECT_EQ(listed().size(), 2u);
  EXPECT_TRUE(Listed(made[2]));
  EXPECT_TRUE(Listed(made[3]));

  made[1]->SetEnabled(true);
  made[1]->SetEnabled(true);  // a second enable adds nothing
  made[0]->gameObject().SetActive(true);
  EXPECT_EQ(listed().size(), 4u);
  for (int i : {0, 1, 2, 3}) EXPECT_TRUE(Listed(made[static_cast<std::size_t>(i)])) << i;

  world_->Destroy(&made[2]->gameObject());
  // The list is read only after a step has followed the destroy.
  Step();
  EXPECT_EQ(listed().size(), 3u);
  for (int i : {0, 1, 3}) EXPECT_TRUE(Listed(made[static_cast<std::size_t>(i)])) << i;
}

TEST_F(ActiveListTest, ACopyJoinsOnItsOwn) {
  engine::MeshRenderer* original = AddRenderer("original");
  engine::MeshRenderer* copy = world_->Instantiate(*original);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(listed().size(), 2u);
  EXPECT_TRUE(Listed(original));
  EXPECT_TRUE(Listed(copy));
  original->SetEnabled(false);
  EXPECT_TRUE(Listed(copy));
  EXPECT_EQ(listed().size(), 1u);
}

TEST_F(ActiveListTest, ParticleSystemsAreListedWhileActive) {
  auto* object = world_->CreateGameObject("fx");
  auto* system = object->AddComponent<engine::ParticleSystem>();
  // The reference is taken once and read again after deactivation, so it has to show the live
  // list.
  const auto& systems = world_->Active<engine::ParticleSystem>().members();
  EXPECT_EQ(std::count(systems.begin(), systems.end(), system), 1);
  object->SetActive(false);
  EXPECT_TRUE(systems.empty());
}

TEST_F(ActiveListTest, OwnMaterialCopyGoesWhenReplaced) {
  auto* shared = static_cast<engine::Material*>(
      AddAsset("materials/m.mat.json",
               R"({"type": "Material", "colors": [{"name": "_Color", "value": [0, 0, 1, 1]}]})"));
  engine::MeshRenderer* renderer = AddRenderer("r");
  renderer->SetSharedMaterial(shared);
  // Ref turns false once its target is freed, which a raw pointer could not show.
  engine::Ref<engine::Material> own = renderer->material();
  ASSERT_TRUE(own);
  EXPECT_NE(own.get(), shared);
  renderer->SetSharedMaterial(shared);
  EXPECT_FALSE(own) << "the old copy is freed, not kept";
  EXPECT_EQ(shared->color(), engine::Color::blue()) << "the shared material is untouched";
  // Asking again makes a fresh copy from the shared material, so it starts out blue.
  engine::Material* again = renderer->material();
  EXPECT_NE(again, shared);
  EXPECT_EQ(again->color(), engine::Color::blue());
}

}  // namespace
