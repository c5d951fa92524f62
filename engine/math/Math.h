#pragma once

// Everything in engine/math in one include.
#include "engine/math/BezierPath.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Format.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Plane.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
