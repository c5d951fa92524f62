/*
 * Plays scripted pointer and key events into the world's input and checks what the game would read
 * on each frame. A script is built by chained calls or parsed from JSON, added to the input as a
 * source, and advanced by stepping the world. Events are due at a time or at a frame number, and
 * take effect on the first frame that reaches it. A table of malformed scripts checks that parsing
 * returns null with a message that points at the mistake.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <memory>
#include <string>

#include "engine/input/ScriptedInput.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

using engine::KeyCode;
using engine::ScriptedInput;
using engine::Vector2;

namespace {

constexpr float FRAME = 1.0f / 60;

class ScriptedInputTest : public testsupport::EngineFixture {
 protected:
  std::shared_ptr<ScriptedInput> Play(std::shared_ptr<ScriptedInput> script) {
    // The pointer is shared with the input, so a test can go on adding events or asking Finished
    // while the script plays. It also keeps the script alive when a test chains on Play() and
    // drops the result.
    world_->input.AddSource(script);
    return script;
  }
  std::shared_ptr<ScriptedInput> Play() { return Play(std::make_shared<ScriptedInput>()); }

  // Steps until the condition holds, at most `limit` frames; the frame count it took.
  template <class F>
  int StepUntil(const F& condition, float dt = FRAME, int limit = 1000) {
    // The condition is tested after each step, so 1 means the very next frame. If it never holds
    // the result is -1, which matches no expected frame.
    for (int frame = 1; frame <= limit; ++frame) {
      Step(1, dt);
      if (condition()) return frame;
    }
    return -1;
  }

  const engine::Input& input() const { return world_->input; }
};

TEST_F(ScriptedInputTest, PointerEventsApplyOnTheFirstFrameAtOrAfterTheirTime) {
  Play()->Down(0.25f, 540, 900).Up(0.5f);
  Step(2, 0.1f);
  EXPECT_FALSE(input().GetMouseButton());
  Step(1, 0.1f);  // 0.3 s
  EXPECT_TRUE(input().GetMouseButtonDown());
  EXPECT_TRUE(input().GetMouseButton());
  EXPECT_EQ(input().mousePosition(), (Vector2{540, 900}));
  Step(1, 0.1f);
  EXPECT_FALSE(input().GetMouseButtonDown()) << "down lasts one frame";
  EXPECT_TRUE(input().GetMouseButton());
  Step(1, 0.1f);  // 0.5 s, however the float sum of the steps rounds
  EXPECT_TRUE(input().GetMouseButtonUp());
  EXPECT_FALSE(input().GetMouseButton());
}

TEST_F(ScriptedInputTest, AnEventOnAWholeSecondLandsOnTheFrameThatReachesIt) {
  Play()->Down(1.0f, 1, 1);
  const int frame = StepUntil([&] { return input().GetMouseButtonDown(); });
  EXPECT_EQ(frame, 60) << "sixty 1/60 s frames add up to a hair under 1 in float";
}

TEST_F(ScriptedInputTest, DownAndUpInOneFrameReportBoth) {
  // Both events fall inside one 0.2 s frame. The down and up flags are both raised, and the held
  // state is what the last event left.
  Play()->Down(0.05f, 10, 20).Up(0.1f);
  Step(1, 0.2f);
  EXPECT_TRUE(input().GetMouseButtonDown());
  EXPECT_TRUE(input().GetMouseButtonUp());
  EXPECT_FALSE(input().GetMouseButton());
}

TEST_F(ScriptedInputTest, OmittedPositionKeepsThePointerWhereItIs) {
  std::string error;
  auto script = ScriptedInput::FromJson(R"({"events": [
    {"time": 0.1, "pointer": "down", "x": 10, "y": 20},
    {"time": 0.2, "pointer": "up"},
    {"time": 0.3, "pointer": "down"}
  ]})",
                                        error);
  ASSERT_NE(script, nullptr) << error;
  Play(script);
  // The three frames take one event each. The second press carries no position, so it lands on the
  // 10, 20 of the first.
  Step(3, 0.1f);
  EXPECT_TRUE(input().GetMouseButtonDown());
  EXPECT_EQ(input().mousePosition(), (Vector2{10, 20}));
}

TEST_F(ScriptedInputTest, MoveWithOverGlidesLinearly) {
  // The glide starts from where the pointer is at 1.0 s and ends at 2.0 s. At 1.25 s a quarter of
  // the 200 pixels is done, giving x = 150 and y = 550.
  Play()->Down(0, 100, 500).Move(1.0f, 300, 700, 1.0f);
  Step(1, 0.5f);
  EXPECT_EQ(input().mousePosition(), (Vector2{100, 500}));
  Step(1, 0.5f);  // 1.0 s: the glide starts
  EXPECT_NEAR(input().mousePosition().x, 100, 1e-3f);
  Step(1, 0.25f);
  EXPECT_NEAR(input().mousePosition().x, 150, 1e-3f);
  EXPECT_NEAR(input().mousePosition().y, 550, 1e-3f);
  // The pointer moved 50 pixels in this frame, and the axis is a tenth of that.
  EXPECT_NEAR(input().GetAxis("Mouse X"), 5, 1e-3f);
  Step(1, 0.5f);
  EXPECT_NEAR(input().mousePosition().x, 250, 1e-3f);
  Step(1, 0.5f);  // past the end
  EXPECT_EQ(input().mousePosition(), (Vector2{300, 700}));
  Step(1, 0.5f);
  // A finished glide leaves the pointer at its exact target, and the axis falls back to zero.
  EXPECT_EQ(input().mousePosition(), (Vector2{300, 700}));
  EXPECT_EQ(input().GetAxis("Mouse X"), 0);
}

TEST_F(ScriptedInputTest, AJumpEndsAGlide) {
  // The glide would last until 10.1 s. If it went on after the jump, the pointer would be near x =
  // 40 at 0.5 s instead of resting at 5.
  Play()->Down(0, 0, 0).Move(0.1f, 1000, 0, 10).Move(0.3f, 5, 5);
  Step(5, 0.1f);
  EXPECT_EQ(input().mousePosition(), (Vector2{5, 5}));
}

TEST_F(ScriptedInputTest, KeyGoesDownOnItsFrameAndUpOnTheNext) {
  auto script = Play();
  // Two keys at the same moment are both pressed in that frame. The script schedules each release
  // itself, for the frame after, and is not finished until those are out.
  script->Key(0.1f, KeyCode::C).Key(0.1f, KeyCode::Escape);
  Step(1, 0.1f);
  EXPECT_TRUE(input().GetKeyDown(KeyCode::C));
  EXPECT_TRUE(input().GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(input().GetKey(KeyCode::C));
  EXPECT_FALSE(script->Finished()) << "a release is still due";
  Step(1, 0.1f);
  EXPECT_FALSE(input().GetKeyDown(KeyCode::C));
  EXPECT_TRUE(input().GetKeyUp(KeyCode::C));
  EXPECT_TRUE(input().GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(input().GetKey(KeyCode::C));
  EXPECT_TRUE(script->Finished());
}

TEST_F(ScriptedInputTest, FrameMomentsCountWorldFrames) {
  std::string error;
  auto script = ScriptedInput::FromJson(
      R"({"events": [{"frame": 3, "key": "Space"}, {"frame": 3, "pointer": "down", "x": 1, "y": 2}]})",
      error);
  ASSERT_NE(script, nullptr) << error;
  Play(script);
  // Frames of five seconds, so an event that looked at time instead of the frame count would not
  // land on frame 3 by chance.
  const int frame = StepUntil([&] { return input().GetKeyDown(KeyCode::Space); }, 5.0f);
  EXPECT_EQ(frame, 3) << "frame counts ignore how long frames are";
  EXPECT_TRUE(input().GetMouseButtonDown());
}

TEST_F(ScriptedInputTest, MouseXIsThisFramesMovementTimesATenthAndNothingOnAPress) {
  // The move covers 50 and 10 pixels, read as 5 and 1. The second press lands 750 pixels away,
  // which would read as 75 if a press counted as movement.
  Play()->Down(0.1f, 100, 0).Move(0.2f, 150, 10).Up(0.4f).Down(0.5f, 900, 0);
  Step(1, 0.1f);
  EXPECT_EQ(input().GetAxis("Mouse X"), 0) << "a touch lands where it lands";
  Step(1, 0.1f);
  EXPECT_FLOAT_EQ(input().GetAxis("Mouse X"), 5);
  EXPECT_FLOAT_EQ(input().GetAxis("Mouse Y"), 1);
  Step(1, 0.1f);
  EXPECT_EQ(input().GetAxis("Mouse X"), 0) << "no movement this frame";
  // Two frames: the release at 0.4 s, then the new press at 0.5 s.
  Step(2, 0.1f);
  EXPECT_TRUE(input().GetMouseButtonDown());
  EXPECT_EQ(input().GetAxis("Mouse X"), 0) << "a press far away is no swipe";
  EXPECT_EQ(input().GetAxis("Wheel"), 0);
}

TEST_F(ScriptedInputTest, TheDocumentedExamplePlaysThrough) {
  std::string error;
  auto script = ScriptedInput::FromJson(R"({"events": [
    {"time": 1.0, "pointer": "down", "x": 540, "y": 900},
    {"time": 1.1, "pointer": "move", "x": 600, "y": 900},
    {"time": 1.5, "pointer": "move", "x": 700, "y": 900, "over": 0.5},
    {"time": 2.0, "pointer": "up"},
    {"frame": 300, "key": "C"}
  ]})",
                                        error);
  ASSERT_NE(script, nullptr) << error;
  EXPECT_TRUE(error.empty());
  ASSERT_EQ(script->events().size(), 5u);
  Play(script);

  EXPECT_EQ(StepUntil([&] { return input().GetMouseButtonDown(); }), 60);
  EXPECT_EQ(input().mousePosition(), (Vector2{540, 900}));
  // Half-way between 1.5 and 2.0 s, so x is midway from 600 to 700. The small allowance absorbs
  // the rounding of many summed frames, which could otherwise cost one frame more.
  StepUntil([&] { return world_->time.unscaledTime >= 1.75f - 1e-4f; });
  EXPECT_NEAR(input().mousePosition().x, 650, 0.5f) << "half-way through the glide";
  EXPECT_TRUE(input().GetMouseButton());
  StepUntil([&] { return input().GetMouseButtonUp(); });
  EXPECT_NEAR(world_->time.unscaledTime, 2.0f, 1e-3f);
  // The glide and the release fall due on the same frame, and the pointer must reach its target
  // before the release is seen.
  EXPECT_EQ(input().mousePosition(), (Vector2{700, 900})) << "the glide ends with the up";
  EXPECT_FALSE(script->Finished());
  StepUntil([&] { return input().GetKeyDown(KeyCode::C); });
  EXPECT_EQ(world_->time.frameCount, 300);
  // One frame more for the release of the key, without which the script is not finished.
  Step();
  EXPECT_TRUE(script->Finished());
}

TEST_F(ScriptedInputTest, FromFileReadsAScriptAndNamesTheFileInErrors) {
  testsupport::TempDir dir;
  const std::string good = (dir / "good.json").string();
  const std::string bad = (dir / "bad.json").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // FromFile opens it.
  std::ofstream(good) << R"({"events": [{"time": 0, "key": "F1"}]})";
  std::ofstream(bad) << R"({"events": [{"time": 0, "key": "F2"}]})";

  std::string error;
  auto script = ScriptedInput::FromFile(good, error);
  ASSERT_NE(script, nullptr) << error;
  Play(script);
  // An event at time 0 is due on the first frame, however short.
  Step();
  EXPECT_TRUE(input().GetKeyDown(KeyCode::F1));

  EXPECT_EQ(ScriptedInput::FromFile(bad, error), nullptr);
  // The file's path comes first, then the index of the event and the complaint.
  EXPECT_NE(error.find(bad + ": events[0]: \"key\" must be one of"), std::string::npos) << error;
  // This file is never created, so opening it has to fail.
  const std::string missing = (dir / "missing.json").string();
  EXPECT_EQ(ScriptedInput::FromFile(missing, error), nullptr);
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

struct BadScript {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters and digits, as GoogleTest requires.
  const char* name;
  const char* json;
  const char* message;  // a part of the error
};
// GoogleTest finds this by argument lookup and uses it to show the parameter. Without it a failure
// would print the raw bytes of the struct.
void PrintTo(const BadScript& c, std::ostream* os) {
  *os << c.name;
}

class ScriptedInputRejectTest : public testing::TestWithParam<BadScript> {};

TEST_P(ScriptedInputRejectTest, BadScriptIsRefusedWithAClearMessage) {
  const BadScript c = GetParam();
  std::string error;
  EXPECT_EQ(ScriptedInput::FromJson(c.json, error), nullptr);
  // A part of the text is enough, so the wording around it can change without touching the table.
  EXPECT_NE(error.find(c.message), std::string::npos) << "error: " << error;
  // rfind with position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(error.rfind("input script: ", 0), 0u) << "error: " << error;
}

// A row should be wrong in the way it is named for, as its message is the one expected.
// UnknownPointer therefore gives both coordinates. MisspeltField also lacks a moment, so it fixes
// an order too: unknown fields are reported before missing ones. Event indices count from 0. The
// UnknownKey row spells out the accepted keys and must be updated when that list changes.
constexpr BadScript BAD_SCRIPTS[] = {
    {"Empty", "", "not valid JSON"},
    {"Truncated", R"({"events": [{"time": 1, "key": "C"})", "not valid JSON"},
    {"NotAnObject", R"([{"time": 1, "key": "C"}])", "expected an object {\"events\": [...]}"},
    {"NoEvents", R"({"evnts": []})", "expected an object {\"events\": [...]}"},
    {"ExtraTopLevelField", R"({"events": [], "speed": 2})", "unknown field \"speed\""},
    {"EventsNotAList", R"({"events": {"time": 1}})", "\"events\" must be an array, got an object"},
    {"EventNotAnObject", R"({"events": [{"time": 0, "key": "C"}, 5]})",
     "events[1]: expected an event object, got 5"},
    {"NoMoment", R"({"events": [{"pointer": "up"}]})", "events[0]: needs a moment"},
    {"TwoMoments", R"({"events": [{"time": 1, "frame": 2, "pointer": "up"}]})",
     "has both \"time\" and \"frame\""},
    {"NegativeTime", R"({"events": [{"time": -1, "pointer": "up"}]})",
     "\"time\" must be a number of seconds >= 0, got -1"},
    {"TimeAsText", R"({"events": [{"time": "1s", "pointer": "up"}]})", "got \"1s\""},
    {"HugeTime", R"({"events": [{"time": 1e300, "pointer": "up"}]})", "\"time\" must be"},
    {"FractionalFrame", R"({"events": [{"frame": 2.5, "pointer": "up"}]})",
     "\"frame\" must be a whole frame count"},
    {"NegativeFrame", R"({"events": [{"frame": -3, "pointer": "up"}]})", "\"frame\" must be"},
    {"NoAction", R"({"events": [{"time": 1}]})", "needs an action"},
    {"TwoActions", R"({"events": [{"time": 1, "pointer": "up", "key": "C"}]})",
     "has more than one of \"pointer\", \"key\""},
    {"UnknownPointer", R"({"events": [{"time": 1, "pointer": "drag", "x": 1, "y": 1}]})",
     "\"pointer\" must be \"down\", \"move\" or \"up\", got \"drag\""},
    {"PointerNotText", R"({"events": [{"time": 1, "pointer": true}]})", "got true"},
    {"MoveWithoutPosition", R"({"events": [{"time": 1, "pointer": "move"}]})",
     "a move needs \"x\" and \"y\""},
    {"XWithoutY", R"({"events": [{"time": 1, "pointer": "down", "x": 4}]})",
     "has \"x\" without \"y\""},
    {"PositionAsText", R"({"events": [{"time": 1, "pointer": "down", "x": "left", "y": 0}]})",
     "\"x\" must be a number of pixels"},
    {"OverOnADown", R"({"events": [{"time": 1, "pointer": "down", "over": 1}]})",
     "\"over\" only applies to a move"},
    {"NegativeOver", R"({"events": [{"time": 1, "pointer": "move", "x": 1, "y": 1, "over": -1}]})",
     "\"over\" must be a number of seconds >= 0"},
    {"UnknownKey", R"({"events": [{"time": 1, "key": "Tab"}]})",
     "\"key\" must be one of C, Escape, Space, Return, F1, F12, LeftArrow, RightArrow, Backspace, Delete, Home, End, BackQuote; got "
     "\"Tab\""},
    {"KeyNone", R"({"events": [{"time": 1, "key": "None"}]})", "\"key\" must be one of"},
    {"KeyWithPosition", R"({"events": [{"time": 1, "key": "C", "x": 1, "y": 1}]})",
     "\"x\" belongs to pointer events"},
    {"MisspeltField", R"({"events": [{"tme": 1, "key": "C"}]})",
     "events[0]: unknown field \"tme\""},
};

INSTANTIATE_TEST_SUITE_P(ScriptedInputBadScripts, ScriptedInputRejectTest,
                         testing::ValuesIn(BAD_SCRIPTS),
                         [](const testing::TestParamInfo<BadScript>& info) {
                           // Names each case after its row instead of a bare index, so a failure
                           // tells which script was at fault.
                           return std::string(info.param.name);
                         });

}  // namespace
