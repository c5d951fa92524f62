/*
 * Checks where a log line ends up: on stderr, in a LogCapture, or both. A line goes to the
 * innermost living capture, which records it and decides whether it is echoed to stderr; with no
 * capture it is simply printed. The minimum level filters the printed output but not what a
 * capture records. Tests wrap the logging calls in StderrOf, so the exact printed text can be
 * compared.
 */
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace engine {
namespace {

// Captures what reaches stderr around one action. Each test restores the minimum level so a
// failing test does not silence the rest of the run.
class LogTest : public testing::Test {
 protected:
  void TearDown() override { Log::SetMinimumLevel(LogLevel::Info); }

  // Runs the action with stderr redirected and returns everything it printed. Calls must not nest,
  // as gtest allows just one stderr capture at a time.
  template <typename Action>
  static std::string StderrOf(Action action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(LogTest, EachLevelPrintsOnePrefixedLine) {
  struct Case {
    LogLevel level;
    std::string_view expected;
  };
  const Case cases[] = {
      {LogLevel::Info, "info: loading level 3\n"},
      {LogLevel::Warning, "warning: loading level 3\n"},
      {LogLevel::Error, "error: loading level 3\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StderrOf([&] { Log::Write(c.level, "loading level 3"); }), c.expected);
  }
  EXPECT_EQ(StderrOf([] { Log::Info("a"); }), "info: a\n");
  EXPECT_EQ(StderrOf([] { Log::Warning("b"); }), "warning: b\n");
  EXPECT_EQ(StderrOf([] { Log::Error("c"); }), "error: c\n");
}

TEST_F(LogTest, MessagesAreWrittenVerbatim) {
  // Format directives must not be interpreted, and a view into a longer buffer must stop at its
  // own end rather than at the buffer's terminator.
  const std::string_view messages[] = {"SAVE FILE NOT FOUND!", "100% done %s %n %d", "",
                                       "tab\there \"quoted\" \xE2\x99\xAA"};
  for (std::string_view message : messages) {
    // An echoing capture, so the same message can be checked both as printed and as recorded.
    LogCapture capture(true);
    std::string printed = StderrOf([&] { Log::Warning(message); });
    EXPECT_EQ(printed, "warning: " + std::string(message) + "\n");
    EXPECT_EQ(capture.Count(LogLevel::Warning, message), 1);
  }
  const std::string buffer = "level_complete|trailing";
  // The first 14 characters are "level_complete". The next one in the buffer is '|', so code that
  // took the view for a C string would print the tail too.
  std::string_view prefix = std::string_view(buffer).substr(0, 14);
  EXPECT_EQ(StderrOf([&] { Log::Info(prefix); }), "info: level_complete\n");
}

TEST_F(LogTest, MinimumLevelHidesLowerLinesFromStderrButCaptureKeepsThem) {
  Log::SetMinimumLevel(LogLevel::Warning);
  LogCapture capture(true);
  std::string printed = StderrOf([] {
    Log::Info("hidden");
    Log::Warning("shown");
    Log::Error("also shown");
  });
  EXPECT_EQ(printed, "warning: shown\nerror: also shown\n");
  EXPECT_EQ(capture.Count(LogLevel::Info, "hidden"), 1);
  // The hidden line counts here as well, so there are three entries against two printed lines.
  EXPECT_EQ(capture.Entries().size(), 3u);
}

TEST_F(LogTest, SilentCaptureKeepsStderrQuietAndEchoingOnePrints) {
  {
    // The inner block ends this capture's life, so the next one starts with no capture around it.
    LogCapture silent;
    EXPECT_EQ(StderrOf([] { Log::Error("quiet"); }), "");
    EXPECT_EQ(silent.Count(LogLevel::Error, "quiet"), 1);
  }
  {
    LogCapture echoing(true);
    EXPECT_EQ(StderrOf([] { Log::Error("loud"); }), "error: loud\n");
  }
  // Once the capture is gone, lines reach stderr again.
  EXPECT_EQ(StderrOf([] { Log::Error("after"); }), "error: after\n");
}

TEST_F(LogTest, OnlyTheInnermostCaptureRecords) {
  LogCapture outer;
  Log::Info("first");
  {
    LogCapture inner;
    Log::Info("second");
    EXPECT_EQ(inner.Count(LogLevel::Info, "second"), 1);
    EXPECT_EQ(inner.Entries().size(), 1u);
  }
  Log::Info("third");
  // The outer capture resumes once the inner one is gone, and the line logged in between is not
  // handed on to it.
  ASSERT_EQ(outer.Entries().size(), 2u);
  EXPECT_EQ(outer.Entries()[0].message, "first");
  EXPECT_EQ(outer.Entries()[1].message, "third");
}

TEST_F(LogTest, InnerCaptureDecidesEcho) {
  // The silent outer capture has no say in the echo while the inner one lives.
  LogCapture silentOuter;
  LogCapture echoingInner(true);
  EXPECT_EQ(StderrOf([] { Log::Info("x"); }), "info: x\n");
}

TEST_F(LogTest, CapturesEndingOutOfOrderLeaveTheRemainingOneRecording) {
  // Kept on the heap so that it can end before the inner capture, against the usual stack order.
  // Its end must neither detach the inner one nor leave a link to the dead one.
  auto outer = std::make_unique<LogCapture>();
  LogCapture inner;
  outer.reset();
  Log::Info("still recorded");
  EXPECT_EQ(inner.Count(LogLevel::Info, "still recorded"), 1);
}

TEST_F(LogTest, CaptureQueries) {
  LogCapture capture;
  Log::Warning("disk full");
  Log::Warning("disk full");
  Log::Error("disk full");
  Log::Info("saved");

  EXPECT_EQ(capture.Count(LogLevel::Warning, "disk full"), 2);
  EXPECT_EQ(capture.Count(LogLevel::Error, "disk full"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "disk"), 0) << "Count matches whole messages only";
  EXPECT_EQ(capture.CountLevel(LogLevel::Warning), 2);
  EXPECT_EQ(capture.CountLevel(LogLevel::Info), 1);
  // Contains looks for a part of a message, here the middle of "disk full", whereas Count wants
  // the whole text.
  EXPECT_TRUE(capture.Contains("sk fu"));
  EXPECT_FALSE(capture.Contains("network"));

  capture.Clear();
  EXPECT_TRUE(capture.Entries().empty());
  // Clearing drops the entries but does not end the capture, so the next line is recorded as the
  // first.
  Log::Info("after clear");
  EXPECT_EQ(capture.Entries().size(), 1u);
}

}  // namespace
}  // namespace engine
