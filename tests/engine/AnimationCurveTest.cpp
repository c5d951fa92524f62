/*
 * Evaluates curves at chosen times against a table of expected values, then reads one curve from
 * JSON through an asset's field and evaluates it the same way. The table covers the built-in
 * linear, eased and constant shapes, hand-written tangents, times outside the keys, and curves
 * with one key or none. The JSON test repeats the hand-written tangent case, so loading and
 * evaluation have to agree on 0.75 at the midpoint.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimationCurve.h"
#include "engine/assets/ScriptableObject.h"
#include "engine/core/FieldVisitor.h"
#include "support/EngineFixture.h"

using engine::AnimationCurve;
using engine::Keyframe;

namespace {

struct CurveCase {
  const char* label;
  AnimationCurve curve;
  float time;
  float expected;
};

class AnimationCurveTable : public testing::TestWithParam<CurveCase> {};

TEST_P(AnimationCurveTable, Evaluates) {
  const CurveCase& c = GetParam();
  // Several rows share a label, so the time is printed too, to identify the one that failed.
  EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.label << " at " << c.time;
}

// Tangents of 2 leaving 0 and 0 arriving at 1: h10 * 2 = 0.25 at the midpoint, plus the
// smooth rise h01 = 0.5.
const AnimationCurve KICKED{{{0, 0, 0, 2}, {1, 1, 0, 0}}};
// Three keys: the middle one is found, not just the ends.
const AnimationCurve HILL{{{0, 0, 0, 0}, {1, 4, 0, 0}, {3, 0, 0, 0}}};

// The linear rows have slope 5, so 0.5 gives 2.5. The eased rows follow 3t² - 2t³: at 0.25 that is
// 0.1875 - 0.03125 = 0.15625. Times before the first key or after the last take that key's value,
// and a curve without keys evaluates to 0.
INSTANTIATE_TEST_SUITE_P(
    Points, AnimationCurveTable,
    testing::Values(
        CurveCase{"linear", AnimationCurve::Linear(0, 0, 2, 10), 0.5f, 2.5f},
        CurveCase{"linear", AnimationCurve::Linear(0, 0, 2, 10), 1.5f, 7.5f},
        CurveCase{"linear before", AnimationCurve::Linear(1, 3, 2, 10), 0, 3},
        CurveCase{"linear after", AnimationCurve::Linear(1, 3, 2, 10), 5, 10},
        CurveCase{"ease in-out", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        CurveCase{"ease in-out", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        CurveCase{"ease in-out", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.75f, 0.84375f},
        CurveCase{"constant", AnimationCurve::Constant(0, 1, 3), 0.4f, 3},
        CurveCase{"tangents", KICKED, 0.5f, 0.75f}, CurveCase{"middle key", HILL, 1, 4},
        CurveCase{"second span", HILL, 2, 2},
        CurveCase{"one key", AnimationCurve{{{2, 7, 0, 0}}}, -3, 7},
        CurveCase{"no keys", AnimationCurve{}, 1, 0}));

// A settings asset holding a curve, to read one from JSON.
struct CurveHolder : engine::ScriptableObject {
  AnimationCurve curve;
  // The name given here is the JSON key the curve is read from.
  void VisitFields(engine::FieldVisitor& v) override { v.Field("curve", curve); }
};

class AnimationCurveDataTest : public testsupport::EngineFixture {};

TEST_F(AnimationCurveDataTest, ReadsKeysWithTangentsFromJson) {
  // Must come before the asset is added, because its "type" is looked up by this name.
  engine::TypeRegistry::Global().Register<CurveHolder>("CurveHolder");
  auto* holder = dynamic_cast<CurveHolder*>(AddAsset("settings/curve.asset.json", R"({
    "type": "CurveHolder",
    "curve": {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 2},
                       {"time": 1, "value": 1}]}})"));
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(assets_.errors().empty()) << assets_.errors().front().ToString();
  // Fatal, since the lines below index both keys.
  ASSERT_EQ(holder->curve.keys.size(), 2u);
  EXPECT_EQ(holder->curve.keys[0].outTangent, 2);
  EXPECT_EQ(holder->curve.keys[1].inTangent, 0) << "missing tangents are flat";
  EXPECT_NEAR(holder->curve.Evaluate(0.5f), 0.75f, 1e-5f);
}

}  // namespace
