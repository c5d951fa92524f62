// The renderer's draw lists, built without GL: which renderers share a draw, which are left
// out, and what each instance carries.

#include "engine/gl/SceneBatches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "support/EngineFixture.h"

namespace {

using engine::Color;
using engine::Vector3;
using engine::gl::BatchView;
using engine::gl::MeshPass;
using engine::gl::SceneBatches;

// Makes renderers in the fixture's world, builds the draw lists from them and looks at the result.
// The camera stays fixed, so a test decides what is seen by where it puts things.
class SceneBatchesTest : public testsupport::EngineFixture {
 protected:
  SceneBatchesTest() {
    white_ = Material("materials/white.mat.json", "[1, 1, 1, 1]");
    black_ = Material("materials/black.mat.json", "[0.1, 0.1, 0.1, 1]");
    // A camera at the origin looking along +Z, 60 degrees, square.
    view_.viewProjection = engine::Matrix4x4::Perspective(60, 1, 0.3f, 1000);
    view_.eye = Vector3::zero();
  }

  // Adds a material asset as JSON text; color is a JSON array and is pasted in as it stands. The
  // cast relies on the "type" in that text.
  engine::Material* Material(const char* path, const char* color) {
    return static_cast<engine::Material*>(AddAsset(
        path, std::string(R"({"type": "Material", "colors": [{"name": "_Color", "value": )") +
                  color + "}]}"));
  }

  // The size decides which mesh an object gets: objects of equal size share one and can share a
  // draw. The default is the white key's shape.
  engine::MeshRenderer* Add(Vector3 position, engine::Material* material,
                            Vector3 size = {2.9f, 0.3f, 0.92f}) {
    auto* object = world_->CreateGameObject("key");
    object->transform().SetPosition(position);
    auto* filter = object->AddComponent<engine::MeshFilter>();
    filter->primitive = engine::PrimitiveType::RoundedBox;
    filter->size = size;
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(material);
    return renderer;
  }

  // Takes the renderers active at this moment, so a change to the scene shows in the lists only
  // after another call.
  void Build() { batches_.Build(world_->Active<engine::MeshRenderer>().members(), view_); }

  // The instance whose model matrix puts it at `position`.
  const engine::gl::MeshInstance* InstanceAt(Vector3 position) const {
    // The model matrix is stored by columns, which puts the translation in elements 12 to 14. The
    // comparison is exact, which suits the whole-number positions used here, and the first match
    // wins, so positions should differ.
    for (const auto& instance : batches_.instances()) {
      if (instance.model[12] == position.x && instance.model[13] == position.y &&
          instance.model[14] == position.z)
        return &instance;
    }
    return nullptr;
  }

  engine::Material* white_ = nullptr;
  engine::Material* black_ = nullptr;
  BatchView view_;
  SceneBatches batches_;
};

TEST_F(SceneBatchesTest, KeysOfOneShapeShareADrawWhateverTheirColour) {
  std::vector<engine::MeshRenderer*> keys;
  for (int i = 0; i < 30; ++i) {
    // Every fifth key, from index 4 to 29, is black and slightly taller: 6 black keys and 24 white
    // ones.
    keys.push_back(Add({0, -1, 5.0f + i}, i % 5 == 4 ? black_ : white_,
                       i % 5 == 4 ? Vector3{2.9f, 0.34f, 0.92f} : Vector3{2.9f, 0.3f, 0.92f}));
  }
  // Keys 3 and 7 are both white ones, so a count of 24 below shows that neither way of recolouring
  // splits the draw.
  keys[3]->SetColor(Color::green());            // a flash
  keys[7]->material()->SetColor(Color::red());  // an own material copy
  Build();

  ASSERT_EQ(batches_.batches().size(), 2u) << "one draw per key shape";
  const engine::Mesh* whiteKey = &keys[0]->GetComponent<engine::MeshFilter>()->mesh();
  const engine::Mesh* blackKey = &keys[4]->GetComponent<engine::MeshFilter>()->mesh();
  for (const auto& batch : batches_.batches()) {
    EXPECT_EQ(batch.pass, MeshPass::Opaque);
    // A batch with any other mesh is expected to hold 0 instances, so a stray one fails here.
    EXPECT_EQ(batch.count, batch.mesh == whiteKey ? 24u : batch.mesh == blackKey ? 6u : 0u);
  }
  EXPECT_EQ(batches_.instances().size(), 30u);

  // Each instance carries its renderer's colour: own colour, material copy, shared material.
  struct Case {
    int key;
    Color color;
  };
  for (const Case& c : {Case{3, Color::green()}, Case{7, Color::red()}, Case{0, Color::white()},
                        Case{4, Color{0.1f, 0.1f, 0.1f, 1}}}) {
    const auto* instance = InstanceAt({0, -1, 5.0f + c.key});
    ASSERT_NE(instance, nullptr) << c.key;
    EXPECT_FLOAT_EQ(instance->color[0], c.color.r) << c.key;
    EXPECT_FLOAT_EQ(instance->color[1], c.color.g) << c.key;
    EXPECT_FLOAT_EQ(instance->color[2], c.color.b) << c.key;
  }
}

TEST_F(SceneBatchesTest, InstancesOfABatchLieSideBySide) {
  // Interleaved shapes: the batches still cover the instances once each, in runs.
  for (int i = 0; i < 12; ++i) {
    // Even indices are 2 wide and odd ones 1 wide, and z is 5 plus the index, so an instance's
    // depth later tells which shape it was.
    Add({0, 0, 5.0f + i}, white_, i % 2 ? Vector3{1, 1, 1} : Vector3{2, 1, 1});
  }
  Build();
  ASSERT_EQ(batches_.batches().size(), 2u);
  const auto& a = batches_.batches()[0];
  const auto& b = batches_.batches()[1];
  EXPECT_EQ(a.first, 0u);
  // The second run starts where the first ends; with the total of 12 this leaves no gap and no
  // overlap.
  EXPECT_EQ(b.first, a.count);
  EXPECT_EQ(a.count + b.count, 12u);
  for (const auto& batch : batches_.batches()) {
    const float width = batch.mesh->bounds.extents.x;
    for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
      const float z = batches_.instances()[i].model[14];
      const bool odd = static_cast<int>(z - 5.0f) % 2 == 1;
      // Extents are half sizes: the instance at z 8 has index 3, is odd and 1 wide, and so belongs
      // to the batch whose extent is 0.5.
      EXPECT_EQ(width, odd ? 0.5f : 1.0f) << "instance at z " << z << " in the wrong batch";
    }
  }
}

TEST_F(SceneBatchesTest, OpaqueInstancesComeNearestFirst) {
  // Listed far to near, off to the sides too: the depth test then rejects what lies behind the
  // first drawn before it is shaded. See-through ones keep their listed order.
  for (const Vector3 at : {Vector3{0, 0, 40}, Vector3{3, 0, 9}, Vector3{0, 0, 25}, Vector3{-2, 1, 6},
                           Vector3{0, 0, 12}}) {
    Add(at, white_);
  }
  // An alpha of 0.5 moves these to the transparent pass. They share the opaque ones' mesh, so the
  // two batches expected below differ by pass alone.
  for (const float z : {30.0f, 8.0f, 20.0f}) Add({0, 0, z}, white_)->SetColor({1, 1, 1, 0.5f});
  Build();
  ASSERT_EQ(batches_.batches().size(), 2u);
  std::vector<float> distances, transparentZ;
  for (const auto& batch : batches_.batches()) {
    for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
      const float* m = batches_.instances()[i].model;
      if (batch.pass == MeshPass::Opaque) {
        // Straight-line distance from the eye, not depth: {-2, 1, 6} is about 6.4 away and {3, 0,
        // 9} about 9.5, so they come first and second, before 12, 25 and 40.
        distances.push_back(Magnitude(Vector3{m[12], m[13], m[14]} - view_.eye));
      } else {
        transparentZ.push_back(m[14]);
      }
    }
  }
  ASSERT_EQ(distances.size(), 5u);
  EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end()));
  // Neither sorted nor reversed, so any reordering by distance would show.
  EXPECT_EQ(transparentZ, (std::vector<float>{30, 8, 20}));
}

TEST_F(SceneBatchesTest, WhatCannotBeSeenIsLeftOut) {
  struct Case {
    const char* what;
    Vector3 position;
    bool drawn;
  };
  // Well short of the far plane at 1000, so the object at 90 is inside the view volume and only
  // this limit can drop it.
  view_.maxDistance = 70;
  // With 60 degrees the view reaches 10 * tan(30°), about 5.77, to each side at depth 10. The box
  // at x 6.5 has its centre outside but is 2.9 wide, so its left edge at 5.05 is still in view:
  // culling by the centre alone would lose it.
  const Case cases[] = {
      {"ahead", {0, 0, 10}, true},
      {"behind the eye", {0, 0, -10}, false},
      {"far off to the side", {200, 0, 10}, false},
      {"past the fog", {0, 0, 90}, false},
      {"partly on screen at the edge", {6.5f, 0, 10}, true},
  };
  for (const Case& c : cases) {
    // A new world for each case, so that the one renderer just added is the only one counted.
    world_ = std::make_unique<engine::World>(assets_);
    Add(c.position, white_);
    Build();
    EXPECT_EQ(batches_.instances().size(), c.drawn ? 1u : 0u) << c.what;
    // Three culled cases come in a row and each expects 1, so the count has to start again at
    // every Build().
    EXPECT_EQ(batches_.culled(), c.drawn ? 0u : 1u) << c.what;
  }
}

TEST_F(SceneBatchesTest, DisabledRenderersAndThoseWithoutAMeshDrawNothing) {
  engine::MeshRenderer* shown = Add({0, 0, 10}, white_);
  engine::MeshRenderer* hidden = Add({0, 0, 11}, white_);
  // Three ways to drop out: the component disabled, its object inactive, and no MeshFilter beside
  // the renderer. Each object with a mesh has its own depth, which tells the survivor apart.
  hidden->SetEnabled(false);
  engine::MeshRenderer* inactive = Add({0, 0, 12}, white_);
  inactive->gameObject().SetActive(false);
  world_->CreateGameObject("no filter")
      ->AddComponent<engine::MeshRenderer>()
      ->SetSharedMaterial(white_);
  Build();
  ASSERT_EQ(batches_.instances().size(), 1u);
  EXPECT_EQ(batches_.instances()[0].model[14], shown->transform().position().z);
}

TEST_F(SceneBatchesTest, SeeThroughColoursDrawAfterTheOpaqueOnes) {
  // Listed first and nearest to the eye, yet expected last: the pass outranks both.
  Add({0, 0, 10}, white_)->SetColor(Color{1, 1, 1, 0.5f});
  Add({0, 0, 11}, white_);
  // The other size gives another mesh and so a second opaque batch. The see-through renderer
  // shares its mesh with the object at 11 but not its pass, which makes three.
  Add({0, 0, 12}, black_, {1, 1, 1});
  Build();
  ASSERT_EQ(batches_.batches().size(), 3u);
  EXPECT_EQ(batches_.batches()[0].pass, MeshPass::Opaque);
  EXPECT_EQ(batches_.batches()[1].pass, MeshPass::Opaque);
  EXPECT_EQ(batches_.batches()[2].pass, MeshPass::Transparent);
  EXPECT_EQ(batches_.batches()[2].count, 1u);
}

TEST_F(SceneBatchesTest, ParticlesBecomeQuadsInWorldSpace) {
  auto* object = world_->CreateGameObject("fx");
  object->transform().SetPosition({1, 2, 10});
  auto* system = object->AddComponent<engine::ParticleSystem>();
  // With no speed and no shape the particles stay at the system's own origin. In local space that
  // is zero, so the object's position has to be added to get the {1, 2, 10} checked below.
  system->main.startSpeed = 0;
  system->main.startLifetime = 5;
  system->main.simulationSpace = engine::ParticleSystemSimulationSpace::Local;
  system->shape.enabled = false;
  // No steady emission: the burst alone decides the count, which is exactly 6.
  system->emission.rateOverTime = 0;
  system->emission.bursts = {{.time = 0, .count = 6}};
  system->Play();
  Step(2);
  ASSERT_EQ(system->particleCount(), 6);
  batches_.BuildParticles(world_->Active<engine::ParticleSystem>().members(), view_);
  ASSERT_EQ(batches_.particleBatches().size(), 1u);
  EXPECT_EQ(batches_.particleBatches()[0].blend, engine::gl::ParticleBlend::Alpha);
  ASSERT_EQ(batches_.particles().size(), 6u);
  for (const auto& p : batches_.particles()) {
    EXPECT_NEAR(p.position[0], 1, 1e-4);
    EXPECT_NEAR(p.position[1], 2, 1e-4);
    EXPECT_NEAR(p.position[2], 10, 1e-4);
  }
}

TEST_F(SceneBatchesTest, ASteadySceneKeepsItsBuffers) {
  for (int i = 0; i < 50; ++i) Add({0, 0, 5.0f + i}, i % 3 ? white_ : black_);
  Build();
  // The addresses stand for the storage: a later Build() that let its memory go or outgrew it
  // would most likely show another address.
  const auto* instances = batches_.instances().data();
  const auto* batches = batches_.batches().data();
  for (int frame = 0; frame < 5; ++frame) Build();
  EXPECT_EQ(batches_.instances().data(), instances);
  EXPECT_EQ(batches_.batches().data(), batches);
}

}  // namespace

// Batches of different meshes come in the order the meshes were made, wherever they lie in
// memory: where two surfaces meet at one depth the first drawn shows, so that order must not
// hang on the heap. The second shape here is made in memory the first one's neighbour gave
// back, below the first's.
TEST_F(SceneBatchesTest, BatchesComeInTheOrderTheirMeshesWereMade) {
  engine::MeshRenderer* gone = Add({0, 0, 10}, white_, {1, 1, 1});
  // Called only to have this mesh made now, ahead of the first shape's; the result is not needed.
  gone->GetComponent<engine::MeshFilter>()->mesh();
  engine::MeshRenderer* first = Add({0, 0, 12}, white_, {2, 1, 1});
  const engine::Mesh* firstMesh = &first->GetComponent<engine::MeshFilter>()->mesh();
  // Gives the memory back before the second mesh is made, so that the second may land at a lower
  // address than the first.
  world_->DestroyImmediate(&gone->gameObject());
  engine::MeshRenderer* second = Add({0, 0, 14}, white_, {3, 1, 1});
  const engine::Mesh* secondMesh = &second->GetComponent<engine::MeshFilter>()->mesh();
  Build();
  ASSERT_EQ(batches_.batches().size(), 2u);
  EXPECT_EQ(batches_.batches()[0].mesh, firstMesh);
  EXPECT_EQ(batches_.batches()[1].mesh, secondMesh);
  // Where the second mesh lands is up to the allocator, so it is recorded and not asserted. With
  // "no" the run has not tried the case where order of making and order in memory disagree.
  RecordProperty("second_below_first", secondMesh < firstMesh ? "yes" : "no");
}
