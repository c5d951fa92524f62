/*
 * Runs the editor tools on fixture assets and checks three results: the objects in memory, the
 * lines they log and the JSON text the asset renders to. A typical test opens a fixture file,
 * looks up objects by path, points a tool at them, runs it, then counts components or compares
 * values. The helpers share one current file, so a file has to be opened before objects are looked
 * up or text is rendered. Some tests load the rendered text into a second database, which shows
 * that the change survives writing. The last test leaves the fixtures and renders the project's
 * own assets, comparing each with its bytes on disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetFile.h"
#include "engine/assets/BuildSettings.h"
#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"
#include "engine/render/MeshAsset.h"
#include "game/GameTypes.h"
#include "game/editor_tools/AnimationFrameCopy.h"
#include "game/editor_tools/ConvertJoints.h"
#include "game/editor_tools/RagdollCopyPast.h"
#include "game/editor_tools/SetMeshEdgePosition.h"
#include "game/editor_tools/SetPivotCenterOfMesh.h"
#include "support/MathAssertions.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using testing::HasSubstr;

// The predicate-format form hands VecNear the argument expressions as well as their values, so a
// failure can name what was compared.
#define EXPECT_VEC3_NEAR(a, b, tolerance) EXPECT_PRED_FORMAT3(testsupport::VecNear, a, b, tolerance)

// Serves both as the root of the fixture database and as the folder that names given to Open and
// Original are relative to. The build has to define PIANOPATH_TEST_FIXTURES.
const fs::path FIXTURES = fs::path(PIANOPATH_TEST_FIXTURES) / "editor_tools";

// With T = engine::Component the transform is counted too, so an object with nothing added gives
// 1, not 0.
template <class T>
std::size_t CountOf(const GameObject& object) {
  std::vector<T*> found;
  object.GetComponents(found);
  return found.size();
}

// googletest builds a new fixture for each test, so the database, the open file and the captured
// log do not carry over from one test to the next.
class EditorToolsTest : public ::testing::Test {
 protected:
  // Runs before the test body, so the game's types are registered before any file is opened. It is
  // called again for every fixture built in the same process, so registration has to bear
  // repeating.
  EditorToolsTest() : db_(FIXTURES) { game::RegisterGameTypes(); }

  // Replaces the current file, so look objects up again with At after a second call. The check is
  // an EXPECT because the fatal ASSERT macros return without a value and do not compile in a
  // function that returns a reference.
  engine::AssetFile& Open(const std::string& name) {
    std::string error;
    file_ = engine::AssetFile::Open(db_, FIXTURES / name, error);
    EXPECT_NE(file_, nullptr) << error;
    return *file_;
  }
  // The path starts below the prefab's root: "Empty/Hips" is the Hips under the root's child
  // Empty, and the root's own name is left out.
  GameObject& At(const std::string& path) {
    engine::Transform* found = file_->prefab()->root()->transform().Find(path);
    EXPECT_NE(found, nullptr) << path;
    return found->gameObject();
  }
  // Renders the file as it stands at the moment of the call, so a text taken before an edit can be
  // compared with one taken after it.
  std::string Rendered() {
    std::string text, error;
    EXPECT_TRUE(file_->Render(text, error)) << error;
    return text;
  }
  // Gives the bytes on disk, untouched by edits to the open file. The result is dereferenced
  // unchecked, so the name must be that of a readable fixture.
  static std::string Original(const std::string& name) {
    return *engine::Storage::ReadWholeFile(FIXTURES / name).bytes;
  }

  // Declared before file_, so it is destroyed after the file that was opened through it.
  engine::AssetDatabase db_;
  std::unique_ptr<engine::AssetFile> file_;
  // Counts add up over a whole test, which is why later checks expect totals such as 2 after a
  // second run.
  engine::LogCapture log_;
};

// Each run adds a set; nothing an earlier run made is replaced.
TEST_F(EditorToolsTest, RagdollCopyAddsASecondSetWhenRunAgain) {
  Open("rigs.prefab.json");
  game::RagdollCopyPast tool;
  tool.ragdoll = &At("Ragdoll");
  tool.emptyMesh = &At("Empty");
  std::string afterFirst;
  // The run number doubles as the expected count of each copied component: 1 after the first pass,
  // 2 after the second. The head starts with a sphere collider of its own, so it has 2, then 3.
  for (std::size_t run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Asked before the copy: on the first pass the destination holds just the head's trigger, on
    // the second it holds the set made by the first.
    EXPECT_EQ(tool.DestinationHasSetUp(), run == 2) << "the head's own trigger is no set-up";
    ASSERT_TRUE(tool.CopyRagdollComponents());
    EXPECT_EQ(log_.Count(engine::LogLevel::Info, "RAGDOLL COPY PAST DONE!!!"), int(run));

    GameObject& hips = At("Empty/Hips");
    GameObject& spine = At("Empty/Hips/Spine");
    GameObject& head = At("Empty/Hips/Spine/Head");
    EXPECT_EQ(CountOf<engine::Rigidbody>(hips), run);
    EXPECT_EQ(CountOf<engine::BoxCollider>(hips), run);
    EXPECT_EQ(CountOf<engine::Rigidbody>(spine), run);
    EXPECT_EQ(CountOf<engine::CapsuleCollider>(spine), run);
    EXPECT_EQ(CountOf<engine::CharacterJoint>(spine), run);
    EXPECT_EQ(CountOf<engine::SphereCollider>(head), 1 + run)
        << "its own trigger and a copied solid one per run";
    EXPECT_EQ(CountOf<engine::CharacterJoint>(head), run);

    // Every set carries the source's values.
    std::vector<engine::Rigidbody*> bodies;
    hips.GetComponents(bodies);
    for (const engine::Rigidbody* body : bodies) {
      EXPECT_EQ(body->mass, 3);
      EXPECT_TRUE(body->isKinematic());
      EXPECT_TRUE(body->useGravity);
    }
    std::vector<engine::BoxCollider*> boxes;
    hips.GetComponents(boxes);
    for (const engine::BoxCollider* box : boxes) {
      EXPECT_FALSE(box->isTrigger);
      EXPECT_VEC3_NEAR(box->center.value(), engine::Vector3(0, 0.1f, 0), 0);
      EXPECT_VEC3_NEAR(box->size.value(), engine::Vector3(0.4f, 0.2f, 0.3f), 0);
    }
    std::vector<engine::SphereCollider*> spheres;
    head.GetComponents(spheres);
    // Components come back in the order they were added, so index 0 is the head's own trigger with
    // radius 0.5 and the copies with radius 0.12 start at index 1.
    EXPECT_TRUE(spheres[0]->isTrigger);
    EXPECT_EQ(spheres[0]->radius, 0.5f);
    for (std::size_t i = 1; i < spheres.size(); ++i) {
      EXPECT_FALSE(spheres[i]->isTrigger);
      EXPECT_EQ(spheres[i]->radius, 0.12f);
    }

    std::vector<engine::CharacterJoint*> joints;
    spine.GetComponents(joints);
    for (const engine::CharacterJoint* joint : joints) {
      // On the second pass the hips have two bodies, and the new joint is still expected to link
      // to the first one, not to the body added in the same run.
      EXPECT_EQ(joint->connectedBody.get(), bodies.front())
          << "connected to the destination's own hips, to the rigid body it finds there first";
      EXPECT_VEC3_NEAR(joint->anchor, engine::Vector3(0, -0.1f, 0), 0);
      EXPECT_VEC3_NEAR(joint->axis, engine::Vector3(0, 0, 1), 0);
      EXPECT_VEC3_NEAR(joint->swingAxis, engine::Vector3(1, 0, 0), 0);
      EXPECT_EQ(joint->lowTwistLimit, -15);
      EXPECT_EQ(joint->highTwistLimit, 30);
      EXPECT_EQ(joint->swing1Limit, 25);
      EXPECT_EQ(joint->swing2Limit, 10);
      EXPECT_TRUE(joint->enableProjection);
    }
    EXPECT_EQ(head.GetComponent<engine::CharacterJoint>()->connectedBody.get(),
              spine.GetComponent<engine::Rigidbody>());
    EXPECT_EQ(CountOf<engine::Rigidbody>(At("Ragdoll/Hips")), 1u) << "the source is not touched";

    if (run == 1) afterFirst = Rendered();
  }
  EXPECT_NE(Rendered(), afterFirst) << "the second set is written too";
  // This matches exact text, so indentation, key order and the comma before the next component all
  // count. useGravity does not appear because it equals the value of a new Rigidbody.
  EXPECT_THAT(afterFirst, HasSubstr(R"({
          "type": "Rigidbody",
          "mass": 2,
          "isKinematic": true
         },)"))
      << "a new component is written with the fields that differ from a new one";
}

// Stub has Hips but no active Spine. Hips could take its components, yet it must gain none: the
// copy is all or nothing, and a bone that cannot be found has to stop it before anything is added.
TEST_F(EditorToolsTest, RagdollCopyOntoARigWithoutTheBonesChangesNothing) {
  Open("rigs.prefab.json");
  game::RagdollCopyPast tool;
  tool.ragdoll = &At("Ragdoll");
  tool.emptyMesh = &At("Stub");
  EXPECT_FALSE(tool.CopyRagdollComponents());
  EXPECT_EQ(CountOf<engine::Component>(At("Stub/Hips")), 1u) << "its transform only";
  // Comparing with the bytes on disk also needs the fixture to be laid out just as the writer lays
  // it out.
  EXPECT_EQ(Rendered(), Original("rigs.prefab.json"));
  EXPECT_TRUE(log_.Contains("an active object \"Spine\""));
  EXPECT_EQ(log_.Count(engine::LogLevel::Info, "RAGDOLL COPY PAST DONE!!!"), 0);

  game::RagdollCopyPast unset;
  EXPECT_FALSE(unset.CopyRagdollComponents());
  // The single entry is the message about Spine from the copy above, so the unset tool added none.
  EXPECT_EQ(log_.Entries().size(), 1u) << "a tool without its rigs stops without a message";
}

// Bones are matched by name alone: where the destination repeats a name (a "Tip" on every
// finger), the first namesake in hierarchy order receives everything for it.
TEST_F(EditorToolsTest, RagdollCopyGivesARepeatedNameToTheFirstNamesake) {
  Open("hands.prefab.json");
  game::RagdollCopyPast copy;
  copy.ragdoll = &At("Ragdoll");
  copy.emptyMesh = &At("Empty");
  EXPECT_THAT(copy.RepeatedDestinationNames(), testing::ElementsAre("Tip"));
  EXPECT_EQ(copy.objectWithName("Tip"), &At("Empty/Finger A/Tip"));
  ASSERT_TRUE(copy.CopyRagdollComponents());

  // The source has a Tip on each finger, with masses 0.25 and 0.5. Both look up the same name and
  // land on Finger A's Tip, in source order.
  std::vector<engine::Rigidbody*> bodies;
  At("Empty/Finger A/Tip").GetComponents(bodies);
  ASSERT_EQ(bodies.size(), 2u) << "both source tips' bodies";
  EXPECT_EQ(bodies[0]->mass, 0.25f);
  EXPECT_EQ(bodies[1]->mass, 0.5f);
  EXPECT_EQ(CountOf<engine::Component>(At("Empty/Finger B/Tip")), 1u) << "its transform only";
  EXPECT_EQ(CountOf<engine::Rigidbody>(At("Empty/Finger A")), 1u);
  EXPECT_EQ(CountOf<engine::Rigidbody>(At("Empty/Finger B")), 1u) << "names that do not repeat";

  // Repeats are looked for only below the object that is set, so a single finger has one Tip and
  // reports none. A tool with nothing set gives an empty list too.
  game::RagdollCopyPast unique;
  unique.ragdoll = &At("Ragdoll/Finger A");
  unique.emptyMesh = &At("Empty/Finger A");
  EXPECT_THAT(unique.RepeatedDestinationNames(), testing::IsEmpty());
  EXPECT_THAT(game::RagdollCopyPast().RepeatedDestinationNames(), testing::IsEmpty());
}

TEST_F(EditorToolsTest, PoseCopyOntoTwoBonesWithOneNameMovesOnlyTheFirst) {
  Open("hands.prefab.json");
  game::AnimationFrameCopy pose;
  pose.previewTransform = &At("Pose").transform();
  pose.targetTransform = &At("Empty").transform();
  EXPECT_THAT(pose.RepeatedTargetNames(), testing::ElementsAre("Tip"));
  // The result is the number of pose bones with no namesake in the target. A repeated name still
  // finds a bone, so it does not count, and RepeatedTargetNames is what reveals the clash.
  EXPECT_EQ(pose.CopyTransformProperties(), 0);
  const engine::Transform& first = At("Empty/Finger A/Tip").transform();
  EXPECT_VEC3_NEAR(first.localPosition(), engine::Vector3(0, 0.3f, 0), 0);
  EXPECT_VEC3_NEAR(first.localScale(), engine::Vector3(1, 2, 1), 0);
  const engine::Transform& second = At("Empty/Finger B/Tip").transform();
  EXPECT_VEC3_NEAR(second.localPosition(), engine::Vector3(0, 0, 0), 0);
  EXPECT_VEC3_NEAR(second.localScale(), engine::Vector3(1, 1, 1), 0);

  pose.targetTransform = &At("Empty/Finger B").transform();
  EXPECT_THAT(pose.RepeatedTargetNames(), testing::IsEmpty());
}

TEST_F(EditorToolsTest, ConvertJointsReplacesCharacterJointsWithConfigurableOnes) {
  Open("rigs.prefab.json");
  game::ConvertJoints tool;
  // True while no rig is set and false once one is, so it must not be read as "ready to run".
  EXPECT_TRUE(tool.ActiveButton());
  tool.ragdollCharacter = &At("Ragdoll");
  EXPECT_FALSE(tool.ActiveButton());
  ASSERT_TRUE(tool.ConvertToConfigurableJoints());

  GameObject& spine = At("Ragdoll/Hips/Spine");
  EXPECT_EQ(CountOf<engine::CharacterJoint>(spine), 0u);
  EXPECT_EQ(CountOf<engine::CharacterJoint>(At("Ragdoll/Hips/Spine/Head")), 0u);
  ASSERT_EQ(CountOf<engine::ConfigurableJoint>(spine), 1u);
  auto* joint = spine.GetComponent<engine::ConfigurableJoint>();
  using Motion = engine::ConfigurableJointMotion;
  // The body is the one the character joint was connected to, so the link has to be carried over
  // before the old joint is gone.
  EXPECT_EQ(joint->connectedBody.get(), At("Ragdoll/Hips").GetComponent<engine::Rigidbody>());
  EXPECT_VEC3_NEAR(joint->axis, engine::Vector3(0, 0, 1), 0);
  EXPECT_VEC3_NEAR(joint->secondaryAxis, engine::Vector3(1, 0, 0), 0) << "the swing axis";
  EXPECT_VEC3_NEAR(joint->anchor, engine::Vector3(0, -0.1f, 0), 0)
      << "the joint stays where it was";
  // Locked linear axes hold the bone at its anchor, while the limited angular axes let it turn
  // within the copied ranges.
  for (Motion m : {joint->xMotion, joint->yMotion, joint->zMotion}) EXPECT_EQ(m, Motion::Locked);
  for (Motion m : {joint->angularXMotion, joint->angularYMotion, joint->angularZMotion}) {
    EXPECT_EQ(m, Motion::Limited);
  }
  // The twist range -15 to 30 becomes the angular X range and the first swing limit, 25, becomes
  // angular Y. The second swing limit, 10 in this rig, is not carried over, so angular Z keeps the
  // value of a newly built joint.
  EXPECT_EQ(joint->lowAngularXLimit, -15);
  EXPECT_EQ(joint->highAngularXLimit, 30);
  EXPECT_EQ(joint->angularYLimit, 25);
  EXPECT_EQ(joint->angularZLimit, engine::ConfigurableJoint().angularZLimit) << "not copied";
  EXPECT_FALSE(joint->enablePreprocessing);
  EXPECT_EQ(joint->projectionMode, engine::JointProjectionMode::PositionAndRotation);
  EXPECT_EQ(log_.Count(engine::LogLevel::Warning, "Converting joints : OPERATION SUCCESSED!"), 1);

  // The file says the same once written and read again.
  const std::string text = Rendered();
  // A separate database keeps the check to what the text says, and its error list covers this load
  // alone.
  engine::AssetDatabase again(FIXTURES);
  auto* reread = dynamic_cast<engine::Prefab*>(again.LoadFromText("again.prefab.json", text));
  ASSERT_NE(reread, nullptr);
  EXPECT_THAT(again.errors(), testing::IsEmpty());
  GameObject& rereadSpine = reread->root()->transform().Find("Ragdoll/Hips/Spine")->gameObject();
  EXPECT_EQ(CountOf<engine::CharacterJoint>(rereadSpine), 0u);
  ASSERT_EQ(CountOf<engine::ConfigurableJoint>(rereadSpine), 1u);
  EXPECT_EQ(rereadSpine.GetComponent<engine::ConfigurableJoint>()->angularYLimit, 25);

  // A rig without character joints only logs the line.
  tool.ragdollCharacter = &At("Empty");
  // Finding nothing to convert still counts as success, so the same line is logged a second time.
  ASSERT_TRUE(tool.ConvertToConfigurableJoints());
  EXPECT_EQ(log_.Count(engine::LogLevel::Warning, "Converting joints : OPERATION SUCCESSED!"), 2);
  EXPECT_EQ(CountOf<engine::ConfigurableJoint>(At("Empty/Hips/Spine")), 0u);
}

TEST_F(EditorToolsTest, PoseCopyGoesOnPastAMissingBone) {
  Open("rigs.prefab.json");
  game::AnimationFrameCopy tool;
  EXPECT_TRUE(tool.ButtonIsEnabled());
  // Yellow marks a field that is still unset; the colour turns white once the transforms are
  // assigned.
  EXPECT_EQ(tool.GetPreviewTransformFieldColor(), (engine::Color{1, 0.9215686f, 0.01568628f, 1}));
  tool.previewTransform = &At("Pose").transform();
  tool.targetTransform = &At("Empty").transform();
  EXPECT_EQ(tool.GetPreviewTransformFieldColor(), engine::Color::white());
  // One pose bone, Tail, has no namesake in the target. It is counted and logged, and the bones
  // that do match are still posed.
  EXPECT_EQ(tool.CopyTransformProperties(), 1);
  EXPECT_EQ(log_.Count(engine::LogLevel::Warning, "TRANSFORM PART  :  Tail  :  NOT FOUND!"), 1);

  const engine::Transform& hips = At("Empty/Hips").transform();
  EXPECT_VEC3_NEAR(hips.localPosition(), engine::Vector3(0, 0.9f, 0.1f), 0);
  EXPECT_VEC3_NEAR(hips.localEulerAngles(), engine::Vector3(10, 0, 0), 1e-4f);
  const engine::Transform& spine = At("Empty/Hips/Spine").transform();
  EXPECT_VEC3_NEAR(spine.localPosition(), engine::Vector3(0, 0.35f, 0), 0);
  EXPECT_VEC3_NEAR(spine.localScale(), engine::Vector3(1, 1.2f, 1), 0);
  EXPECT_VEC3_NEAR(At("Empty/Hips/Spine/Head").transform().localPosition(),
                   engine::Vector3(0, 0.4f, 0), 0)
      << "a bone the pose does not name keeps its place";
  EXPECT_VEC3_NEAR(At("Empty").transform().localPosition(), engine::Vector3(0, 0, 0), 0)
      << "the root excluded";
}

// Vertical picks y and horizontal picks x from the parent's bounds. Down with Right gives y = 0
// and x = 3, Up with Left gives y = 4 and x = -1, and Center gives x = (-1 + 3) / 2 = 1. Depth
// stays at the pivot's own 4.25 rather than moving to the middle of the bounds, which is 4.
TEST_F(EditorToolsTest, EdgePositionPutsThePivotOnTheParentsBounds) {
  using V = game::SetMeshEdgePosition::Vertical;
  using H = game::SetMeshEdgePosition::Horizontal;
  // The parent's bounds run from (-1, 0, 2) to (3, 4, 6); the pivot's own depth is 4.25.
  struct Case {
    V vertical;
    H horizontal;
    engine::Vector3 world;
  } cases[] = {
      {V::Down, H::Right, {3, 0, 4.25f}},
      {V::Up, H::Left, {-1, 4, 4.25f}},
      {V::Up, H::Center, {1, 4, 4.25f}},
  };
  for (const Case& c : cases) {
    // Reopened for each case, so every pivot starts from its place in the fixture and carries no
    // tool from the case before.
    Open("pieces.prefab.json");
    auto* tool = At("Pivot").AddComponent<game::SetMeshEdgePosition>();
    tool->verticalAligment = c.vertical;
    tool->horizontalAligment = c.horizontal;
    ASSERT_TRUE(tool->SetEdgePosition());
    EXPECT_VEC3_NEAR(At("Pivot").transform().position(), c.world, 1e-5f);
  }

  // Uses the file opened by the last case. The root has no parent to take bounds from, so the tool
  // has to refuse and log why.
  game::SetMeshEdgePosition* orphan =
      file_->prefab()->root()->AddComponent<game::SetMeshEdgePosition>();
  EXPECT_FALSE(orphan->SetEdgePosition()) << "no parent";
  EXPECT_TRUE(log_.Contains("has no parent"));
}

TEST_F(EditorToolsTest, CenterPivotCentresTheMeshOnItsOrigin) {
  Open("cube.mesh.json");
  auto* mesh = dynamic_cast<engine::MeshAsset*>(file_->asset());
  ASSERT_NE(mesh, nullptr);
  game::SetPivotCenterOfMesh tool;
  EXPECT_VEC3_NEAR(tool.SetCenterPivot(), engine::Vector3::zero(), 0) << "no mesh set: nothing";
  tool._mesh = mesh;
  // The result is the shift applied to each vertex, the negated centre of the bounds. The cube ran
  // from 0 to 2 on each axis, so its centre 1 gives -1, and the corner at 2 ends at 1.
  EXPECT_VEC3_NEAR(tool.SetCenterPivot(), engine::Vector3(-1, -1, -1), 0);
  EXPECT_VEC3_NEAR(mesh->bounds().min(), engine::Vector3(-1, -1, -1), 0);
  EXPECT_VEC3_NEAR(mesh->bounds().max(), engine::Vector3(1, 1, 1), 0);
  EXPECT_VEC3_NEAR(tool.lastPivot(), engine::Vector3(-1, -1, -1), 0);
  EXPECT_VEC3_NEAR(mesh->vertices()[6], engine::Vector3(1, 1, 1), 0);
  EXPECT_VEC3_NEAR(tool.SetCenterPivot(), engine::Vector3::zero(), 0)
      << "a second run moves nothing";

  // The mesh is written back with its new vertices and its triangles as they were.
  engine::AssetDatabase again(FIXTURES);
  auto* reread =
      dynamic_cast<engine::MeshAsset*>(again.LoadFromText("again.mesh.json", Rendered()));
  ASSERT_NE(reread, nullptr);
  // Compared exactly, so the coordinates must come through the text without rounding.
  EXPECT_EQ(reread->vertices(), mesh->vertices());
  EXPECT_EQ(reread->mesh.indices, mesh->mesh.indices);
}

// The bounds run from (1, 2, 5) to (3, 6, 5), so the centre is (2, 4, 5) and the half size is (1,
// 2, 0). The recorded pivot is the shift divided by the half size: -2 / 1 = -2 and -4 / 2 = -2. On
// z that would be -5 / 0, so 0 is recorded there, while the vertices still move by -5.
TEST_F(EditorToolsTest, CenterPivotMovesAFlatMeshWithoutSpoilingIt) {
  engine::MeshAsset flat;
  flat.SetVertices({{1, 2, 5}, {3, 2, 5}, {3, 6, 5}});
  // Brings the bounds in line with the vertices just set, before the tool runs.
  flat.RecalculateBounds();
  game::SetPivotCenterOfMesh tool;
  tool._mesh = &flat;
  EXPECT_VEC3_NEAR(tool.SetCenterPivot(), engine::Vector3(-2, -4, -5), 0);
  // One infinite or NaN coordinate makes the sum non-finite, so a single test covers all three.
  for (const engine::Vector3& v : flat.vertices()) EXPECT_TRUE(std::isfinite(v.x + v.y + v.z));
  EXPECT_VEC3_NEAR(flat.vertices()[0], engine::Vector3(-1, -2, 0), 0);
  EXPECT_VEC3_NEAR(tool.lastPivot(), engine::Vector3(-2, -2, 0), 0)
      << "0 recorded on the flat axis";
}

// An instance's placement is an override its entry can hold; its inner objects belong to the
// other template's file.
TEST_F(EditorToolsTest, TemplateInstancesTakeOnlyPlacementOverrides) {
  Open("row.prefab.json");
  At("Piece 2").transform().SetLocalPosition({5, 0, 0});
  const engine::Json written = engine::Json::parse(Rendered());
  const engine::Json& moved = written["root"]["children"][1];
  std::vector<std::string> keys;
  for (auto it = moved.begin(); it != moved.end(); ++it) keys.push_back(it.key());
  // The order is part of the check and relies on engine::Json iterating in file order; sorted keys
  // would put "name" first and "prefab" last.
  EXPECT_THAT(keys, testing::ElementsAre("prefab", "name", "position", "objects"))
      << "a new key goes where the writer puts it";
  EXPECT_EQ(moved["position"], engine::Json::parse("[5, 0, 0]"));
  // The sibling that was not moved must come out with the same content, with no position added to
  // it.
  EXPECT_EQ(written["root"]["children"][0],
            engine::Json::parse(Original("row.prefab.json"))["root"]["children"][0]);

  At("Piece 1/Pivot").transform().SetLocalPosition({0, 2, 0});
  std::string text, error;
  // Calls Render directly because here it must fail, whereas Rendered expects success. The error
  // has to name the object that cannot be saved.
  EXPECT_FALSE(file_->Render(text, error));
  EXPECT_THAT(error, HasSubstr("\"Pivot\" is part of an instance of another template"));
}

// Writing a shipped asset back unchanged gives its file byte for byte.
TEST(AssetFileTest, ShippedAssetsRoundTripUnchanged) {
  // This test does not use the fixture, so it registers the types and opens its own database
  // itself.
  game::RegisterGameTypes();
  const fs::path assets = PIANOPATH_ASSETS_DIR;
  engine::AssetDatabase db(assets);
  engine::LogCapture quiet;
  // Layer names are installed before the assets are opened. If the build settings do not load, the
  // names are left as they are.
  if (auto* build = db.Load<engine::BuildSettings>(engine::BuildSettings::ASSET_PATH)) {
    engine::Layers::SetNames(build->layers);
  }
  int checked = 0;
  for (const char* folder : {"prefabs", "levels", "materials", "settings"}) {
    // Looks at direct entries only, and every one must open as an asset, so a stray file or a
    // subfolder in these folders fails the test.
    for (const auto& entry : fs::directory_iterator(assets / folder)) {
      SCOPED_TRACE(entry.path().string());
      std::string error;
      auto file = engine::AssetFile::Open(db, entry.path(), error);
      ASSERT_NE(file, nullptr) << error;
      std::string text;
      ASSERT_TRUE(file->Render(text, error)) << error;
      // A plain comparison keeps whole files out of the failure message, and the trace above names
      // the path. A mismatch lets the loop go on, while a file that cannot be opened or rendered
      // ends the test.
      EXPECT_TRUE(text == *engine::Storage::ReadWholeFile(entry.path()).bytes);
      ++checked;
    }
  }
  // Without this, empty folders would let the test pass with nothing compared.
  EXPECT_GT(checked, 30);
}

}  // namespace
