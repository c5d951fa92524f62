/*
 * Exercises meshes as assets: loading them from JSON, measuring them through a renderer, and
 * taking objects out of a prefab template. Each test feeds JSON text to AddAsset under a path and
 * casts the result to the expected asset type; the fixture also supplies world_ for objects made
 * in code. Later assets refer to earlier ones by path, as the piece prefab does with the slab
 * mesh.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/Prefab.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Log.h"
#include "engine/render/MeshAsset.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::Vector3;
using testsupport::VecNear;

namespace {

class MeshAssetTest : public testsupport::EngineFixture {};

TEST_F(MeshAssetTest, LoadsWithItsBoundsAndDropsWhatDoesNotFit) {
  auto* mesh = dynamic_cast<engine::MeshAsset*>(AddAsset("meshes/wedge.mesh.json", R"({
    "type": "Mesh", "vertices": [[0, 0, 0], [2, 0, 0], [0, 3, -1]], "triangles": [0, 2, 1]})"));
  ASSERT_NE(mesh, nullptr);
  EXPECT_PRED_FORMAT3(VecNear, mesh->bounds().min(), Vector3(0, 0, -1), 0);
  EXPECT_PRED_FORMAT3(VecNear, mesh->bounds().max(), Vector3(2, 3, 0), 0);
  EXPECT_EQ(mesh->mesh.triangleCount(), 1u);

  // Each row is a valid three-vertex mesh with one faulty field. Loading must still yield an asset
  // and log the given text; a negative index is reported in the same words as one that is too
  // large.
  struct Case {
    const char* fields;
    const char* says;
  } cases[] = {
      {R"("normals": [[0, 1, 0]], "triangles": [0, 1, 2])", "one normal per vertex"},
      {R"("triangles": [0, 1, 3])", "beyond the 3"},
      {R"("triangles": [0, -1, 2])", "beyond the 3"},
      {R"("triangles": [0, 1, 2, 0])", "three indices per triangle"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // The capture has to exist before AddAsset runs, because the message is logged during loading.
    // A new one per row keeps an earlier row's message from satisfying this one.
    engine::LogCapture log;
    auto* bad = dynamic_cast<engine::MeshAsset*>(AddAsset(
        "meshes/bad" + std::to_string(n++) + ".mesh.json",
        std::string(R"({"type": "Mesh", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], )") +
            c.fields + "}"));
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(log.Contains(c.says));
    // Whatever survives must be consistent, since an index of 3 or more would read past the
    // vertices. Dropping every index or every normal also passes.
    for (std::uint32_t index : bad->mesh.indices) EXPECT_LT(index, 3u);
    EXPECT_TRUE(bad->mesh.normals.empty() || bad->mesh.normals.size() == 3);
  }
}

TEST_F(MeshAssetTest, RendererBoundsFollowTheMeshAndThePlacement) {
  AddAsset("meshes/slab.mesh.json", R"({"type": "Mesh", "vertices": [[0, 0, 0], [4, 1, 2]]})");
  auto* piece = dynamic_cast<engine::Prefab*>(AddAsset("prefabs/piece.prefab.json", R"({
    "type": "Prefab", "root": {"name": "Piece", "position": [10, 0, 0], "rotation": [0, 90, 0],
      "scale": [2, 2, 2],
      "components": [{"type": "MeshFilter", "sharedMesh": "meshes/slab.mesh.json"},
                     {"type": "MeshRenderer"}]}})"));
  ASSERT_NE(piece, nullptr);
  const engine::Bounds b = piece->root()->GetComponent<engine::MeshRenderer>()->bounds();
  // The slab's centre (2, 0.5, 1) doubled and turned a quarter about Y: (2, 1, -4) from (10, 0, 0).
  EXPECT_PRED_FORMAT3(VecNear, b.center, Vector3(12, 1, -4), 1e-5f);
  // Doubling the slab gives half sizes (4, 1, 2), and the quarter turn about Y swaps x and z.
  EXPECT_PRED_FORMAT3(VecNear, b.extents, Vector3(2, 1, 4), 1e-5f);

  auto* bare = world_->CreateGameObject("Bare");
  bare->transform().SetPosition({1, 2, 3});
  // Without a MeshFilter there is nothing to measure, so the bounds shrink to a point at the
  // object's position.
  const engine::Bounds none = bare->AddComponent<engine::MeshRenderer>()->bounds();
  EXPECT_PRED_FORMAT3(VecNear, none.center, Vector3(1, 2, 3), 0);
  EXPECT_PRED_FORMAT3(VecNear, none.extents, Vector3(0, 0, 0), 0);
}

TEST_F(MeshAssetTest, DestroyImmediateRemovesFromATemplateAtOnce) {
  auto* rig = dynamic_cast<engine::Prefab*>(AddAsset("prefabs/rig.prefab.json", R"({
    "type": "Prefab", "root": {"name": "Rig", "children": [
      {"name": "Arm", "components": [{"type": "Rigidbody"}], "children": [{"name": "Hand"}]}]}})"));
  ASSERT_NE(rig, nullptr);
  engine::GameObject& arm = rig->root()->transform().Find("Arm")->gameObject();
  // Held as a Ref, not a raw pointer, so that the test can still ask about the component once it
  // has been destroyed.
  engine::Ref<engine::Rigidbody> body = arm.GetComponent<engine::Rigidbody>();
  ASSERT_TRUE(engine::DestroyImmediate(body.get()));
  EXPECT_FALSE(body) << "a reference to it reads missing";
  EXPECT_EQ(arm.GetComponent<engine::Rigidbody>(), nullptr);

  engine::LogCapture log;
  // The refused calls come first, while the arm is still alive to be passed in.
  EXPECT_FALSE(engine::DestroyImmediate(&arm)) << "a template's object goes through its template";
  EXPECT_FALSE(rig->DestroyImmediate(&rig->root()->transform()));
  EXPECT_FALSE(rig->DestroyImmediate(rig->root()));
  // The hand must be looked up before the arm goes, since its path leads through the arm.
  engine::Ref<engine::GameObject> hand = &rig->root()->transform().Find("Arm/Hand")->gameObject();
  ASSERT_TRUE(rig->DestroyImmediate(&arm));
  EXPECT_FALSE(hand) << "children go with it";
  EXPECT_EQ(rig->root()->transform().childCount(), 0u);
  // Of Rig, Arm and Hand just the root is left, so the template's own list must shrink too, not
  // only the hierarchy.
  EXPECT_EQ(rig->objects().size(), 1u);
}

}  // namespace
