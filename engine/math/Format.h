#pragma once

#include <iosfwd>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

// Stream output for logs and test failure messages, two decimals per component:
// Vector3{1, 2, 3} prints as "(1.00, 2.00, 3.00)".
namespace engine {

std::ostream& operator<<(std::ostream& os, Vector2 v);
std::ostream& operator<<(std::ostream& os, Vector3 v);
std::ostream& operator<<(std::ostream& os, Vector4 v);
std::ostream& operator<<(std::ostream& os, Quaternion q);
std::ostream& operator<<(std::ostream& os, Color c);
// One row per line.
std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);
std::ostream& operator<<(std::ostream& os, const Bounds& b);
std::ostream& operator<<(std::ostream& os, const Ray& r);
std::ostream& operator<<(std::ostream& os, const Plane& p);

}  // namespace engine
