#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::uint64_t Mesh::NextSerial() {
  // Per thread, as each game of a `--jobs` run makes its own meshes.
  static thread_local std::uint64_t next = 0;
  return next++;
}

namespace {

constexpr float TWO_PI = 2.0f * Mathf::PI;
// Coordinates closer than this are one: a bevel as wide as half a side leaves no flat strip.
constexpr float MERGE = 1e-6f;
constexpr float TINY = 1e-6f;

class Builder {
 public:
  explicit Builder(Mesh& mesh) : mesh_(mesh) {}

  std::uint32_t Vertex(Vector3 position, Vector3 normal, Vector2 uv) {
    mesh_.vertices.push_back(position);
    mesh_.normals.push_back(normal);
    mesh_.uv.push_back(uv);
    return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
  }
  // Clockwise seen from outside.
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }

 private:
  Mesh& mesh_;
};

Vector3 Abs(Vector3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// A box face as seen from outside: `normal` points out, `right` and `up` are the viewer's
// directions (so Cross(right, up) == -normal in our left-handed frame).
struct Face {
  Vector3 normal, right, up;
};
constexpr Face BOX_FACES[] = {
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},   // front, towards the default camera
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // back
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    // right
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // left
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // top
    {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},  // bottom
};

// Grid coordinates along one axis of a rounded box face: the flat strip plus the face's half of
// each rounded edge, spaced so that the edge's arc gets equal angles (tan maps the 0..45° the
// face owns onto the flat face before it is pushed out onto the rounding).
std::vector<float> FaceCoordinates(float half, float bevel, int arcSteps) {
  if (bevel <= 0 || arcSteps <= 0) return {-half, half};
  const float inner = half - bevel;
  std::vector<float> coords;
  for (int i = arcSteps; i >= 1; --i) {
    coords.push_back(-(inner + bevel * std::tan(Mathf::PI * 0.25f * i / arcSteps)));
  }
  coords.push_back(-inner);
  if (inner > MERGE) coords.push_back(inner);
  for (int i = 1; i <= arcSteps; ++i) {
    coords.push_back(inner + bevel * std::tan(Mathf::PI * 0.25f * i / arcSteps));
  }
  // tan(45°) is a hair off 1 in float; the outermost row must sit exactly on the box.
  coords.front() = -half;
  coords.back() = half;
  return coords;
}

void AddBoxFace(Builder& b, const Face& face, Vector3 half, float bevel, int arcSteps) {
  const float halfN = Dot(Abs(face.normal), half);
  const float halfR = Dot(Abs(face.right), half);
  const float halfU = Dot(Abs(face.up), half);
  const std::vector<float> along = FaceCoordinates(halfR, bevel, arcSteps);
  const std::vector<float> across = FaceCoordinates(halfU, bevel, arcSteps);
  const Vector3 inner = half - Vector3::one() * bevel;
  std::uint32_t base = 0;
  for (std::size_t j = 0; j < across.size(); ++j) {
    for (std::size_t i = 0; i < along.size(); ++i) {
      const Vector3 onBox = face.normal * halfN + face.right * along[i] + face.up * across[j];
      Vector3 position = onBox;
      Vector3 normal = face.normal;
      if (bevel > 0) {
        // The rounded box is the inner box grown by the bevel radius: the nearest inner point
        // plus the radius along the way out.
        const Vector3 core{std::clamp(onBox.x, -inner.x, inner.x),
                           std::clamp(onBox.y, -inner.y, inner.y),
                           std::clamp(onBox.z, -inner.z, inner.z)};
        normal = Normalized(onBox - core);
        position = core + normal * bevel;
      }
      const Vector2 uv{halfR > 0 ? (along[i] + halfR) / (2 * halfR) : 0.5f,
                       halfU > 0 ? (across[j] + halfU) / (2 * halfU) : 0.5f};
      const std::uint32_t index = b.Vertex(position, normal, uv);
      if (i == 0 && j == 0) base = index;
    }
  }
  const auto columns = static_cast<std::uint32_t>(along.size());
  for (std::uint32_t j = 0; j + 1 < across.size(); ++j) {
    for (std::uint32_t i = 0; i + 1 < columns; ++i) {
      const std::uint32_t v00 = base + j * columns + i;
      const std::uint32_t v10 = v00 + 1;
      const std::uint32_t v01 = v00 + columns;
      const std::uint32_t v11 = v01 + 1;
      // Bottom-left, top-left, top-right: clockwise for the viewer.
      b.Triangle(v00, v01, v11);
      b.Triangle(v00, v11, v10);
    }
  }
}

void BuildBox(Mesh& mesh, Vector3 half, float bevel, int arcSteps) {
  Builder b(mesh);
  for (const Face& face : BOX_FACES) AddBoxFace(b, face, half, bevel, arcSteps);
}

void BuildFlat(Mesh& mesh, const Face& face, Vector3 half) {
  Builder b(mesh);
  AddBoxFace(b, face, half, 0, 0);
}

// One ring of a surface of revolution about Y. A point of the ring at angle phi is
// (radial · half.x · cos phi, y, radial · half.z · sin phi); its normal is
// Normalized(normalRadial · cos phi / half.x, normalY, normalRadial · sin phi / half.z), the
// gradient of the elliptical surface. A pole ring has radial 0.
struct Ring {
  float radial;
  float y;
  float normalRadial;
  float normalY;
  float v;
};

// Rings from the bottom up. Angles grow from +X towards +Z, which is rightwards for a viewer
// outside, and rings go up: the same bottom-left, top-left, top-right order as a box face.
void AddRevolution(Builder& b, const std::vector<Ring>& rings, int around, Vector3 half) {
  // A flat shape (zero width) still gets finite normals.
  const float normalX = std::max(half.x, TINY), normalZ = std::max(half.z, TINY);
  std::vector<std::uint32_t> starts;
  const auto last = rings.size() - 1;
  for (std::size_t j = 0; j < rings.size(); ++j) {
    const Ring& ring = rings[j];
    const bool pole = ring.radial == 0;
    // A pole's copies sit in the middle of the one triangle each serves, so a cone's tip is
    // shaded like the side it belongs to.
    const float offset = !pole ? 0.0f : (j == 0 ? 0.5f : -0.5f);
    starts.push_back(0);
    for (int i = 0; i <= around; ++i) {
      const float step = pole ? i + offset : static_cast<float>(i % around);
      const float phi = TWO_PI * step / around;
      const float c = std::cos(phi), s = std::sin(phi);
      const Vector3 position{ring.radial * half.x * c, ring.y, ring.radial * half.z * s};
      const Vector3 normal = Normalized(
          Vector3{ring.normalRadial * c / normalX, ring.normalY, ring.normalRadial * s / normalZ});
      // The one pole copy no triangle uses (kept for the grid's sake) would fall off the map.
      const float u = Mathf::Clamp01((i + offset) / static_cast<float>(around));
      const std::uint32_t index = b.Vertex(position, normal, {u, ring.v});
      if (i == 0) starts.back() = index;
    }
  }
  for (std::size_t j = 0; j < last; ++j) {
    const bool bottomPole = rings[j].radial == 0;
    const bool topPole = rings[j + 1].radial == 0;
    for (int i = 0; i < around; ++i) {
      const std::uint32_t v00 = starts[j] + i;
      const std::uint32_t v10 = v00 + 1;
      const std::uint32_t v01 = starts[j + 1] + i;
      const std::uint32_t v11 = v01 + 1;
      // At a pole one of the two triangles has no area.
      if (!topPole) b.Triangle(v00, v01, v11);
      if (!bottomPole) b.Triangle(v00, v11, v10);
    }
  }
}

// A flat elliptical lid at height y facing up (+Y) or down.
void AddCap(Builder& b, float y, bool facingUp, int around, Vector3 half) {
  const Vector3 normal = facingUp ? Vector3::up() : Vector3::down();
  const std::uint32_t centre = b.Vertex({0, y, 0}, normal, {0.5f, 0.5f});
  const std::uint32_t first = centre + 1;
  for (int i = 0; i <= around; ++i) {
    const float phi = TWO_PI * static_cast<float>(i % around) / around;
    const float c = std::cos(phi), s = std::sin(phi);
    b.Vertex({half.x * c, y, half.z * s}, normal, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
  }
  for (int i = 0; i < around; ++i) {
    // Angles run anticlockwise seen from above, so the lid on top takes them backwards.
    if (facingUp) {
      b.Triangle(centre, first + i + 1, first + i);
    } else {
      b.Triangle(centre, first + i, first + i + 1);
    }
  }
}

void BuildSphere(Mesh& mesh, Vector3 half, int around) {
  const int rows = std::max(2, around / 2);
  std::vector<Ring> rings;
  for (int j = 0; j <= rows; ++j) {
    const float theta = Mathf::PI * static_cast<float>(j) / rows;  // 0 at the bottom pole
    const bool pole = j == 0 || j == rows;
    const float radial = pole ? 0.0f : std::sin(theta);
    const float height = j == 0 ? -1.0f : (j == rows ? 1.0f : -std::cos(theta));
    rings.push_back({radial, height * half.y, radial, height / std::max(half.y, TINY),
                     static_cast<float>(j) / rows});
  }
  Builder b(mesh);
  AddRevolution(b, rings, around, half);
}

void BuildCylinder(Mesh& mesh, Vector3 half, int around) {
  Builder b(mesh);
  AddRevolution(b, {{1, -half.y, 1, 0, 0}, {1, half.y, 1, 0, 1}}, around, half);
  AddCap(b, half.y, true, around, half);
  AddCap(b, -half.y, false, around, half);
}

void BuildCone(Mesh& mesh, Vector3 half, int around) {
  // The side's gradient: 1/half.x outwards against 1/height upwards (for a round cone).
  const float slope = 1.0f / std::max(2 * half.y, TINY);
  Builder b(mesh);
  AddRevolution(b, {{1, -half.y, 1, slope, 0}, {0, half.y, 1, slope, 1}}, around, half);
  AddCap(b, -half.y, false, around, half);
}

void BuildCapsule(Mesh& mesh, Vector3 half, int around) {
  // Round ends as deep as the narrower radius allows, the straight part takes the rest.
  const float endRadius = std::min({half.x, half.z, half.y});
  const float straight = half.y - endRadius;
  const int steps = std::max(2, around / 4);
  std::vector<Ring> rings;
  auto add = [&](float degrees, float centreY) {
    const float a = degrees * Mathf::Deg2Rad;
    const bool pole = std::fabs(degrees) == 90.0f;
    const float radial = pole ? 0.0f : std::cos(a);
    const float up = pole ? Mathf::Sign(degrees) : std::sin(a);
    const float y = centreY + endRadius * up;
    const float v = half.y > 0 ? (y + half.y) / (2 * half.y) : 0.0f;
    rings.push_back({radial, y, radial, up / std::max(endRadius, TINY), v});
  };
  for (int j = 0; j <= steps; ++j) add(-90.0f + 90.0f * j / steps, -straight);
  for (int j = straight > MERGE ? 0 : 1; j <= steps; ++j) add(90.0f * j / steps, straight);
  Builder b(mesh);
  AddRevolution(b, rings, around, half);
}

// A five-pointed star, puffed: its outline in the XY plane, and two faceted halves that rise
// from it to a point in the middle of each face, one towards the default camera (-Z) and one
// away. Each facet has its own flat normal, so that the star catches the light like a cut
// stone as it turns. The outline is stretched to fill the box exactly.
void BuildStar(Mesh& mesh, Vector3 half) {
  constexpr int POINTS = 5;
  constexpr float INNER = 0.45f;  // the notches' radius, of the tips'
  // A unit star with a tip straight up spans x within ±cos 18° and y from -cos 36° to 1.
  const float spanX = std::cos(18.0f * Mathf::Deg2Rad);
  const float lowY = -std::cos(36.0f * Mathf::Deg2Rad);
  const float scaleX = half.x / spanX;
  const float scaleY = 2 * half.y / (1 - lowY);
  const float shiftY = -(1 + lowY) * 0.5f;
  auto place = [&](float x, float y) { return Vector3{x * scaleX, (y + shiftY) * scaleY, 0}; };
  Vector3 rim[2 * POINTS];
  for (int k = 0; k < 2 * POINTS; ++k) {
    const float a = (90.0f + 36.0f * k) * Mathf::Deg2Rad;
    const float r = k % 2 == 0 ? 1.0f : INNER;
    rim[k] = place(r * std::cos(a), r * std::sin(a));
  }
  const Vector3 middle = place(0, 0);
  auto uv = [&](Vector3 v) {  // the outline mapped onto the texture, clamped against rounding
    auto unit = [](float c, float h) { return h > 0 ? std::clamp((c / h + 1) * 0.5f, 0.0f, 1.0f) : 0.5f; };
    return Vector2{unit(v.x, half.x), unit(v.y, half.y)};
  };
  Builder b(mesh);
  for (float side : {-1.0f, 1.0f}) {
    const Vector3 apex = middle + Vector3{0, 0, side * half.z};
    for (int k = 0; k < 2 * POINTS; ++k) {
      Vector3 p = rim[k], q = rim[(k + 1) % (2 * POINTS)];
      Vector3 normal = Cross(p - apex, q - apex);
      // Clockwise seen from outside: the facet's cross product points away from the middle.
      if (Dot(normal, (apex + p + q) / 3 - middle) < 0) {
        std::swap(p, q);
        normal = -normal;
      }
      normal = Normalized(normal);
      const std::uint32_t i = b.Vertex(apex, normal, uv(apex));
      const std::uint32_t j = b.Vertex(p, normal, uv(p));
      const std::uint32_t l = b.Vertex(q, normal, uv(q));
      b.Triangle(i, j, l);
    }
  }
}

}  // namespace

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  Vector3 lo = vertices.front(), hi = vertices.front();
  for (const Vector3& v : vertices) {
    lo = Min(lo, v);
    hi = Max(hi, v);
  }
  bounds = Bounds::FromMinMax(lo, hi);
}

Mesh Mesh::CreatePrimitive(PrimitiveType type, Vector3 size, int segments, float bevel) {
  Mesh mesh;
  const Vector3 half = Abs(size) * 0.5f;
  const int around = std::max(3, segments);
  switch (type) {
    case PrimitiveType::Cube:
      BuildBox(mesh, half, 0, 0);
      break;
    case PrimitiveType::RoundedBox: {
      const float radius = std::clamp(bevel, 0.0f, std::min({half.x, half.y, half.z}));
      // Each face owns half of every rounded edge next to it.
      const int quarter = std::max(2, (segments + 3) / 4);
      BuildBox(mesh, half, radius, (quarter + 1) / 2);
      break;
    }
    case PrimitiveType::Sphere:
      BuildSphere(mesh, half, around);
      break;
    case PrimitiveType::Cylinder:
      BuildCylinder(mesh, half, around);
      break;
    case PrimitiveType::Capsule:
      BuildCapsule(mesh, half, around);
      break;
    case PrimitiveType::Cone:
      BuildCone(mesh, half, around);
      break;
    case PrimitiveType::Plane:
      BuildFlat(mesh, BOX_FACES[4], {half.x, 0, half.z});
      break;
    case PrimitiveType::Quad:
      BuildFlat(mesh, BOX_FACES[0], {half.x, half.y, 0});
      break;
    case PrimitiveType::Star:
      BuildStar(mesh, half);
      break;
  }
  mesh.RecalculateBounds();
  return mesh;
}

}  // namespace engine
