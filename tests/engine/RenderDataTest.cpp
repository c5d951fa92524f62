/*
 * Checks who sees a colour change when renderers share a material, and that names map to stable
 * numbers. A renderer takes its colour from its own override if it has one, otherwise from the
 * material it points at. Asking for its own material swaps that pointer to a private copy.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "support/EngineFixture.h"

namespace {

class RenderDataTest : public testsupport::EngineFixture {};

TEST_F(RenderDataTest, SharedMaterialChangesEveryRendererItsOwnCopyOnlyOne) {
  auto* shared = static_cast<engine::Material*>(AddAsset("materials/m.mat.json",
      R"({"type": "Material", "colors": [{"name": "_Color", "value": [1, 1, 1, 1]}]})"));
  auto* a = world_->CreateGameObject("a")->AddComponent<engine::MeshRenderer>();
  auto* b = world_->CreateGameObject("b")->AddComponent<engine::MeshRenderer>();
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);
  const int color = engine::Shader::PropertyToID("_Color");

  shared->SetColor(color, engine::Color::green());
  EXPECT_EQ(b->sharedMaterial()->GetColor(color), engine::Color::green());

  // The first call to material() copies the shared material and puts the copy in its place on this
  // renderer, so sharedMaterial() then returns the copy too. Calling it just to read is enough to
  // cut the link with the shared asset.
  engine::Material* own = a->material();
  EXPECT_NE(own, shared);
  EXPECT_EQ(a->material(), own) << "made once, on first use";
  own->SetColor(color, engine::Color::red());
  EXPECT_EQ(shared->GetColor(color), engine::Color::green());
  EXPECT_EQ(a->sharedMaterial(), own);
  EXPECT_EQ(b->sharedMaterial(), shared);
}

TEST_F(RenderDataTest, OwnColourCoversTheMaterialWithoutCopyingIt) {
  auto* shared = static_cast<engine::Material*>(AddAsset("materials/m.mat.json",
      R"({"type": "Material", "colors": [{"name": "_Color", "value": [0, 0, 1, 1]}]})"));
  auto* a = world_->CreateGameObject("a")->AddComponent<engine::MeshRenderer>();
  a->SetSharedMaterial(shared);
  EXPECT_EQ(a->color(), engine::Color::blue()) << "the material's, until it has its own";
  a->SetColor(engine::Color::red());
  EXPECT_EQ(a->color(), engine::Color::red());
  EXPECT_EQ(shared->color(), engine::Color::blue());
  EXPECT_EQ(a->sharedMaterial(), shared) << "no copy was made";
  a->ClearColor();
  // Turning the material green after the override is cleared shows that the colour is read from it
  // afresh; a remembered blue would fail.
  shared->SetColor(engine::Color::green());
  EXPECT_EQ(a->color(), engine::Color::green());
}

TEST_F(RenderDataTest, NameIdsAreStable) {
  EXPECT_EQ(engine::Shader::PropertyToID("_MainTex"), engine::Shader::PropertyToID("_MainTex"));
  EXPECT_NE(engine::Shader::PropertyToID("_MainTex"), engine::Shader::PropertyToID("_Color"));
  EXPECT_EQ(engine::Shader::PropertyName(engine::Shader::PropertyToID("_Glow")), "_Glow");
  EXPECT_EQ(engine::Animator::StringToHash("Walk"), engine::Animator::StringToHash("Walk"));
  EXPECT_NE(engine::Animator::StringToHash("Walk"), engine::Animator::StringToHash("Wrong"));
}

}  // namespace
