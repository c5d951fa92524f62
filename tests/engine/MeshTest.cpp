/*
 * Builds each primitive shape from a table and checks the raw mesh data: counts, bounds, normals,
 * winding and closed surfaces. The table carries the expected numbers, and each parameterised test
 * builds its own mesh from the current row. Two further tests look at the rounding of the box
 * edges. The last group goes through the MeshFilter component, where meshes are built on demand,
 * shared between equal shapes and rebuilt when a field changes.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "engine/assets/Prefab.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "support/EngineFixture.h"
#include "support/MathAssertions.h"

using engine::Mesh;
using engine::PrimitiveType;
using engine::Vector3;
using testsupport::VecNear;

namespace {

// One row of the table: the arguments for CreatePrimitive followed by what the result must look
// like. Segments and bevel are passed for every shape, including those whose row has no use for
// them.
struct PrimitiveCase {
  const char* name;
  PrimitiveType type;
  Vector3 size;
  int segments;
  float bevel;
  // Counts include the copies made where normals or uvs differ: a cube has 8 corners but 4
  // vertices on each of 6 faces, so 24.
  std::size_t vertices;
  std::size_t triangles;
  // Differs from size for flat shapes: a Plane of {10, 1, 6} has no height and gives {10, 0, 6},
  // and a Quad likewise drops z.
  Vector3 boundsSize;
  bool closed;  // encloses a volume (and is convex)
};
void PrintTo(const PrimitiveCase& c, std::ostream* os) {
  *os << c.name;
}

// Counts for 16 segments: a sphere has 17 columns (one seam copy) of 9 rows, less one triangle
// per column at each pole; capsule ends get 4 rows each; a rounded box face is a 6 × 6 grid
// (2 arc steps per half edge on both sides of a flat strip).
constexpr PrimitiveCase PRIMITIVES[] = {
    {"Cube", PrimitiveType::Cube, {2, 3, 4}, 16, 0, 24, 12, {2, 3, 4}, true},
    {"Sphere", PrimitiveType::Sphere, {2, 2, 2}, 16, 0, 17 * 9, 16 * 8 * 2 - 32, {2, 2, 2}, true},
    {"Ellipsoid", PrimitiveType::Sphere, {1, 3, 2}, 16, 0, 17 * 9, 224, {1, 3, 2}, true},
    {"CoarseSphere", PrimitiveType::Sphere, {1, 1, 1}, 4, 0, 5 * 3, 4 * 2 * 2 - 8, {1, 1, 1}, true},
    {"Cylinder",
     PrimitiveType::Cylinder,
     {1, 2, 1},
     16,
     0,
     2 * 17 + 2 * 18,
     32 + 32,
     {1, 2, 1},
     true},
    {"Cone", PrimitiveType::Cone, {2, 3, 2}, 16, 0, 2 * 17 + 18, 16 + 16, {2, 3, 2}, true},
    {"Capsule", PrimitiveType::Capsule, {1, 2, 1}, 16, 0, 10 * 17, 9 * 32 - 32, {1, 2, 1}, true},
    // As tall as it is wide: no straight part, the two middle rings are one.
    {"RoundCapsule",
     PrimitiveType::Capsule,
     {1, 1, 1},
     16,
     0,
     9 * 17,
     8 * 32 - 32,
     {1, 1, 1},
     true},
    {"Plane", PrimitiveType::Plane, {10, 1, 6}, 16, 0, 4, 2, {10, 0, 6}, false},
    {"Quad", PrimitiveType::Quad, {2, 1, 5}, 16, 0, 4, 2, {2, 1, 0}, false},
    {"RoundedBox",
     PrimitiveType::RoundedBox,
     {1, 0.4f, 3},
     16,
     0.1f,
     6 * 36,
     6 * 50,
     {1, 0.4f, 3},
     true},
    // Bevel as large as half the thinnest side: the thin faces lose their flat strip.
    {"FullyRoundedBox",
     PrimitiveType::RoundedBox,
     {1, 0.4f, 3},
     16,
     5.0f,
     2 * 36 + 4 * 30,
     2 * 50 + 4 * 40,
     {1, 0.4f, 3},
     true},
    {"SharpRoundedBox", PrimitiveType::RoundedBox, {1, 1, 1}, 16, 0, 24, 12, {1, 1, 1}, true},
    // Ten facets a side, each with its own three corners.
    {"Star", PrimitiveType::Star, {2, 1.5f, 0.5f}, 16, 0, 60, 20, {2, 1.5f, 0.5f}, true},
};

class MeshPrimitiveTest : public testing::TestWithParam<PrimitiveCase> {
 protected:
  Mesh Build() const {
    const PrimitiveCase& c = GetParam();
    return Mesh::CreatePrimitive(c.type, c.size, c.segments, c.bevel);
  }
  // Looks a corner up through the index list, three entries per triangle. Neither index is checked
  // here, so the mesh has to be whole.
  static Vector3 Corner(const Mesh& mesh, std::uint32_t triangle, int corner) {
    return mesh.vertices[mesh.indices[triangle * 3 + corner]];
  }
  // The direction of the result is the side from which a, b, c run clockwise in this left-handed
  // frame, and its length is twice the area of the triangle.
  static Vector3 FaceCross(const Mesh& mesh, std::uint32_t t) {
    const Vector3 a = Corner(mesh, t, 0), b = Corner(mesh, t, 1), c = Corner(mesh, t, 2);
    return Cross(b - a, c - a);
  }
};

TEST_P(MeshPrimitiveTest, CountsAndIndicesAreWhole) {
  const Mesh mesh = Build();
  EXPECT_EQ(mesh.vertices.size(), GetParam().vertices);
  EXPECT_EQ(mesh.normals.size(), mesh.vertices.size());
  EXPECT_EQ(mesh.uv.size(), mesh.vertices.size());
  // Stops the test if a triangle is incomplete, as the triangle count below would then mean
  // little.
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  EXPECT_EQ(mesh.triangleCount(), GetParam().triangles);
  // An index equal to the vertex count is already out of range. The other tests use these indices
  // to reach into the vertex arrays without checking them.
  for (std::uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
  for (const auto& uv : mesh.uv) {
    ASSERT_GE(uv.x, 0.0f);
    ASSERT_LE(uv.x, 1.0f);
    ASSERT_GE(uv.y, 0.0f);
    ASSERT_LE(uv.y, 1.0f);
  }
}

TEST_P(MeshPrimitiveTest, BoundsAreTheSizeAroundTheOrigin) {
  const Mesh mesh = Build();
  EXPECT_PRED_FORMAT3(VecNear, mesh.bounds.size(), GetParam().boundsSize, 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, mesh.bounds.center, Vector3::zero(), 1e-5f);
}

TEST_P(MeshPrimitiveTest, NormalsAreUnitAndPointOutwards) {
  const Mesh mesh = Build();
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i) + " at " + testsupport::Precise(mesh.vertices[i]));
    ASSERT_NEAR(Magnitude(mesh.normals[i]), 1, 1e-5f);
    // Closed shapes surround the origin, so the position of a vertex serves as a rough outward
    // direction. Flat ones pass through it: a Plane corner {5, 0, 3} with normal up gives exactly
    // 0 and would fail the strict comparison.
    if (GetParam().closed) {
      ASSERT_GT(Dot(mesh.normals[i], mesh.vertices[i]), 0);
    }
  }
  if (GetParam().type == PrimitiveType::Plane) {
    for (const Vector3& n : mesh.normals) ASSERT_EQ(n, Vector3::up());
  }
  if (GetParam().type == PrimitiveType::Quad) {
    for (const Vector3& n : mesh.normals) ASSERT_EQ(n, Vector3::back()) << "towards the camera";
  }
}

TEST_P(MeshPrimitiveTest, EveryTriangleIsWoundClockwiseSeenFromOutside) {
  const Mesh mesh = Build();
  for (std::uint32_t t = 0; t < mesh.triangleCount(); ++t) {
    SCOPED_TRACE("triangle " + std::to_string(t));
    const Vector3 cross = FaceCross(mesh, t);
    // Catches collapsed triangles, such as the second half of a grid cell that touches a sphere's
    // pole. The expected counts leave those out.
    ASSERT_GT(Magnitude(cross), 1e-7f) << "no triangle without area";
    Vector3 normals;
    for (int k = 0; k < 3; ++k) normals += mesh.normals[mesh.indices[t * 3 + k]];
    // On curved shapes the three normals differ, so their sum stands for the average direction of
    // the face.
    ASSERT_GT(Dot(cross, normals), 0) << "the winding agrees with the vertex normals";
    if (GetParam().closed) {
      // The vertex normals could be wrong together with the winding, so closed shapes are also
      // checked against the position of the triangle itself.
      const Vector3 centre = (Corner(mesh, t, 0) + Corner(mesh, t, 1) + Corner(mesh, t, 2)) / 3;
      ASSERT_GT(Dot(cross, centre), 0) << "the front faces away from the middle";
    }
  }
}

TEST_P(MeshPrimitiveTest, ClosedShapesHaveNoHolesAndEveryEdgeTurnsBothWays) {
  const Mesh mesh = Build();
  // Seams repeat positions with other normals or uvs; join them back by position.
  std::map<std::tuple<long, long, long>, int> welded;
  std::vector<int> id(mesh.vertices.size());
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vector3 v = mesh.vertices[i];
    // Rounds to a grid of 0.0001, so 0.5 becomes 5000 and tiny rounding differences between copies
    // of a point vanish. Whole numbers also give the map a reliable order.
    const auto key =
        std::make_tuple(std::lround(v.x * 1e4f), std::lround(v.y * 1e4f), std::lround(v.z * 1e4f));
    // A new position gets the next free number; for a known one emplace inserts nothing and
    // returns the entry already there, so all copies share one id.
    id[i] = welded.emplace(key, static_cast<int>(welded.size())).first->second;
  }
  // Edges are stored with their direction. In a sound surface two neighbouring triangles run along
  // their common edge in opposite ways.
  std::set<std::pair<int, int>> edges;
  for (std::size_t t = 0; t < mesh.triangleCount(); ++t) {
    for (int k = 0; k < 3; ++k) {
      const int from = id[mesh.indices[t * 3 + k]];
      // The remainder closes the loop: after corner 2 comes corner 0 again.
      const int to = id[mesh.indices[t * 3 + (k + 1) % 3]];
      ASSERT_NE(from, to) << "triangle " << t << " has a collapsed edge";
      ASSERT_TRUE(edges.emplace(from, to).second)
          << "an edge runs the same way in two triangles: they face opposite ways";
    }
  }
  // Flat shapes have a rim whose edges belong to one triangle only, so just the direction check
  // above applies to them.
  if (!GetParam().closed) return;
  // For the cube, 12 triangles give 36 directed edges, which must pair up into 18.
  for (const auto& [from, to] : edges) {
    ASSERT_TRUE(edges.count({to, from})) << "an edge with one side only: a hole";
  }
}

// The row's name becomes part of the test name, so names must be unique and made of letters and
// digits, without spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(MeshPrimitives, MeshPrimitiveTest, testing::ValuesIn(PRIMITIVES),
                         [](const testing::TestParamInfo<PrimitiveCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(MeshRoundedBoxTest, SurfaceKeepsTheBevelRadiusFromTheInnerBox) {
  const Vector3 size{1, 0.4f, 3};
  const float bevel = 0.1f;
  const Mesh mesh = Mesh::CreatePrimitive(PrimitiveType::RoundedBox, size, 16, bevel);
  // Half the size less the bevel on each axis: {0.4, 0.1, 1.4}. The rounded box is the set of
  // points within one bevel of this inner box.
  const Vector3 inner = size * 0.5f - Vector3::one() * bevel;
  int flat = 0;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vector3 v = mesh.vertices[i];
    // Clamping each coordinate gives the nearest point of the inner box. For {0.5, 0.1, 1.4} that
    // is {0.4, 0.1, 1.4}: the distance is 0.1 and the normal {1, 0, 0}.
    const Vector3 nearest{std::clamp(v.x, -inner.x, inner.x), std::clamp(v.y, -inner.y, inner.y),
                          std::clamp(v.z, -inner.z, inner.z)};
    ASSERT_NEAR(Distance(v, nearest), bevel, 1e-5f) << testsupport::Precise(v);
    EXPECT_PRED_FORMAT3(VecNear, mesh.normals[i], (v - nearest) / bevel, 1e-4f);
    const Vector3 n = mesh.normals[i];
    // Compares exactly on purpose: only the four corners of a face's flat strip may have a normal
    // straight along an axis, and those of the arcs must already lean away.
    if (std::fabs(n.x) == 1 || std::fabs(n.y) == 1 || std::fabs(n.z) == 1) ++flat;
  }
  EXPECT_EQ(flat, 6 * 4) << "each face keeps a flat middle";
}

TEST(MeshRoundedBoxTest, MoreSegmentsRoundTheEdgesFiner) {
  const Mesh coarse = Mesh::CreatePrimitive(PrimitiveType::RoundedBox, {1, 1, 1}, 8, 0.2f);
  const Mesh fine = Mesh::CreatePrimitive(PrimitiveType::RoundedBox, {1, 1, 1}, 32, 0.2f);
  EXPECT_GT(fine.vertices.size(), coarse.vertices.size());
}

class MeshFilterTest : public testsupport::EngineFixture {};

TEST_F(MeshFilterTest, MeshIsBuiltOnFirstUseAndRebuiltAfterChanges) {
  auto* filter = world_->CreateGameObject("key")->AddComponent<engine::MeshFilter>();
  EXPECT_EQ(filter->primitive, PrimitiveType::Cube);
  EXPECT_EQ(filter->segments, 16);
  EXPECT_EQ(filter->bevel, 0.05f);
  EXPECT_EQ(filter->mesh().vertices.size(), 24u);
  EXPECT_PRED_FORMAT3(VecNear, filter->mesh().bounds.size(), Vector3::one(), 1e-6f);

  // The fields are written directly, with no call to SetDirty, so mesh() itself has to notice the
  // change.
  filter->size = {0.2f, 0.3f, 1.5f};
  EXPECT_PRED_FORMAT3(VecNear, filter->mesh().bounds.size(), (Vector3{0.2f, 0.3f, 1.5f}), 1e-6f);
  filter->primitive = PrimitiveType::RoundedBox;
  EXPECT_EQ(filter->mesh().vertices.size(), 6u * 36);
  filter->segments = 32;
  EXPECT_GT(filter->mesh().vertices.size(), 6u * 36);

  const engine::Mesh* before = &filter->mesh();
  // The count is copied before SetDirty, so the old pointer is not followed after a rebuild that
  // could replace the mesh.
  const std::size_t count = before->vertices.size();
  filter->SetDirty();
  EXPECT_EQ(filter->mesh().vertices.size(), count) << "rebuilt the same";
}

TEST_F(MeshFilterTest, FiltersOfOneShapeShareItsMesh) {
  auto* a = world_->CreateGameObject("a")->AddComponent<engine::MeshFilter>();
  auto* b = world_->CreateGameObject("b")->AddComponent<engine::MeshFilter>();
  a->primitive = b->primitive = PrimitiveType::RoundedBox;
  a->size = b->size = {2.9f, 0.3f, 0.92f};
  // Compares addresses, not contents: equal type, size, segments and bevel must lead to one mesh
  // object.
  EXPECT_EQ(&a->mesh(), &b->mesh());

  b->bevel = 0.1f;
  EXPECT_NE(&a->mesh(), &b->mesh()) << "another shape is another mesh";
  // The bevel rounds the edges without shrinking the box, so the height stays at about 0.3.
  EXPECT_GT(b->mesh().bounds.size().y, 0.29f);
  b->bevel = a->bevel;
  EXPECT_EQ(&a->mesh(), &b->mesh()) << "and back to the shared one";

  // Built directly, without a filter, to show that the shared mesh still holds the right data
  // after b went away and came back. The 16 is the default segment count of a filter.
  const Mesh fresh = Mesh::CreatePrimitive(PrimitiveType::RoundedBox, a->size, 16, a->bevel);
  EXPECT_EQ(a->mesh().vertices.size(), fresh.vertices.size());
  EXPECT_EQ(a->mesh().indices, fresh.indices);
}

TEST_F(MeshFilterTest, DataAndCopiesBuildTheirOwnShape) {
  auto* prefab = static_cast<engine::Prefab*>(AddAsset("prefabs/key.prefab.json", R"({
    "type": "Prefab",
    "root": {"name": "key", "components": [
      {"type": "MeshFilter", "primitive": "RoundedBox", "size": [0.9, 0.3, 4], "segments": 8,
       "bevel": 0.08}
    ]}
  })"));
  // Ends the test here if loading failed, since the next line follows the pointer.
  ASSERT_NE(prefab, nullptr);
  auto* original = prefab->root()->GetComponent<engine::MeshFilter>();
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original->primitive, PrimitiveType::RoundedBox);
  EXPECT_EQ(original->bevel, 0.08f);
  EXPECT_PRED_FORMAT3(VecNear, original->mesh().bounds.size(), (Vector3{0.9f, 0.3f, 4}), 1e-5f);

  auto* copy = world_->Instantiate(*original);
  // The value 8 comes from the JSON; a copy that lost its fields would show the default of 16.
  EXPECT_EQ(copy->segments, 8);
  EXPECT_PRED_FORMAT3(VecNear, copy->mesh().bounds.size(), (Vector3{0.9f, 0.3f, 4}), 1e-5f);
  // Resizing the copy must lead it to another mesh, not alter the one it may share with the
  // template in place.
  copy->size = {1, 1, 1};
  EXPECT_PRED_FORMAT3(VecNear, copy->mesh().bounds.size(), Vector3::one(), 1e-5f);
  EXPECT_PRED_FORMAT3(VecNear, original->mesh().bounds.size(), (Vector3{0.9f, 0.3f, 4}), 1e-5f)
      << "the template keeps its own mesh";
}

}  // namespace
