/*
 * Tests the analytics parameter list on its own, then the client that buffers reported events and
 * writes them as JSON lines when SendNow is called. The client is a process-wide object, so the
 * fixture resets it before and after each test and points it at a file in a temporary folder. Most
 * tests report events, send, and compare the file with the expected text. The rest cover what
 * surrounds a send: counts, the clock, the default path, failures and reset.
 */
#include "engine/services/Analytics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"
#include "support/TempDir.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

// A final line without a newline is still returned, and a trailing newline adds no empty entry, so
// the size equals the number of lines written, torn ones included.
std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Returns the raw bytes, which lets a test check the closing newline that Lines would drop.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AnalyticsParametersTest, KeepsInsertionOrderAndReplacesInPlace) {
  AnalyticsParameters parameters;
  EXPECT_TRUE(parameters.Empty());
  parameters.Set("level_number", 1);
  parameters.Set("level_name", std::string("Level 1"));
  parameters.Set("score", 12.5f);
  parameters.Set("level_name", std::string("Level 2"));

  ASSERT_EQ(parameters.Count(), 3u);
  const auto& items = parameters.Items();
  // Three entries from four calls: the second "level_name" replaced the value in slot 1 instead of
  // moving to the end.
  EXPECT_EQ(items[0].first, "level_number");
  EXPECT_EQ(items[1].first, "level_name");
  EXPECT_EQ(items[2].first, "score");
  EXPECT_EQ(std::get<std::string>(items[1].second), "Level 2");

  // A replacement may change the kind of value too.
  parameters.Set("level_number", std::string("one"));
  EXPECT_EQ(parameters.Items()[0].first, "level_number");
  EXPECT_EQ(std::get<std::string>(parameters.Items()[0].second), "one");
}

TEST(AnalyticsParametersTest, FindAndClear) {
  AnalyticsParameters parameters;
  parameters.Set("a", 1);
  parameters.Set("b", 2.0f);
  ASSERT_NE(parameters.Find("b"), nullptr);
  EXPECT_EQ(std::get<float>(*parameters.Find("b")), 2.0f);
  EXPECT_EQ(parameters.Find("c"), nullptr);
  // Keys are matched by exact case.
  EXPECT_EQ(parameters.Find("A"), nullptr);

  std::size_t capacity = parameters.Items().capacity();
  parameters.Clear();
  EXPECT_TRUE(parameters.Empty());
  EXPECT_EQ(parameters.Find("a"), nullptr);
  // Clearing keeps the storage, so a list that is reused does not allocate again for the same
  // number of entries.
  EXPECT_EQ(parameters.Items().capacity(), capacity);
}

class AnalyticsClientTest : public testing::Test {
 protected:
  void SetUp() override {
    // Clears whatever an earlier test left in the shared client; the output file has to be set
    // afterwards, because a reset forgets it.
    client_.ResetForTests();
    client_.SetOutputFile(output_);
  }
  void TearDown() override {
    client_.ResetForTests();
    // The data folder belongs to Storage and outlives a client reset, so it is restored
    // separately.
    Storage::ResetDataFolderForTests();
  }

  AnalyticsClient& client_ = AnalyticsClient::Shared();
  testsupport::TempDir dir_;
  // Built from dir_, so it has to stay declared after it: members are initialized in declaration
  // order.
  fs::path output_ = dir_ / "analytics.jsonl";
  LogCapture log_;
};

TEST_F(AnalyticsClientTest, WritesOneCompactLinePerEvent) {
  // 1.25 has an exact binary form, so the expected text does not depend on rounding.
  client_.SetClock([] { return 1.25; });
  AnalyticsParameters parameters;
  parameters.Set("level_number", 1);
  parameters.Set("level_name", std::string("Level 1"));
  parameters.Set("level_count", 1);
  parameters.Set("level_random", 0);
  client_.ReportEvent("level_start", parameters);
  client_.SendNow();

  EXPECT_EQ(ReadText(output_),
            "{\"event\":\"level_start\",\"time\":1.25,\"parameters\":{\"level_number\":1,"
            "\"level_name\":\"Level 1\",\"level_count\":1,\"level_random\":0}}\n");
}

TEST_F(AnalyticsClientTest, WritesEachKindOfValue) {
  struct Case {
    AnalyticsValue value;
    std::string text;
  };
  // The less obvious rows: a whole float is written without a decimal point, other floats with the
  // shortest digits that identify them, and NaN and infinity as null because JSON has no number
  // for them.
  const Case cases[] = {
      {0, "0"},
      {-42, "-42"},
      {std::numeric_limits<int>::min(), "-2147483648"},
      {0.1f, "0.1"},
      {-2.5f, "-2.5"},
      {3.0f, "3"},
      {1e-7f, "1e-07"},
      {3.4028235e38f, "3.4028235e+38"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
      {std::string(""), "\"\""},
      {std::string("plain"), "\"plain\""},
  };
  for (const Case& c : cases) {
    AnalyticsParameters parameters;
    parameters.Set("v", c.value);
    client_.ReportEvent("e", parameters);
  }
  client_.SendNow();

  std::vector<std::string> lines = Lines(output_);
  // Checked with ASSERT because the loop below uses the line index to pick the expected case.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The time is 0 because no clock is set after the fixture's reset.
    EXPECT_EQ(lines[i],
              "{\"event\":\"e\",\"time\":0,\"parameters\":{\"v\":" + cases[i].text + "}}");
  }
}

TEST_F(AnalyticsClientTest, FloatsReadBackToTheSameFloat) {
  // Values that strain a decimal round trip: repeating fractions, a tiny exponent, and 16777217,
  // which is one above 2 to the 24th and is already rounded to 16777216 as a float.
  const float values[] = {0.1f, 1.0f / 3.0f, 123456.78f, 1e-30f, -7.00001f, 16777217.0f};
  for (float value : values) {
    AnalyticsParameters parameters;
    parameters.Set("f", value);
    client_.ReportEvent("e", parameters);
  }
  client_.SendNow();
  std::vector<std::string> lines = Lines(output_);
  ASSERT_EQ(lines.size(), std::size(values));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto parsed = nlohmann::json::parse(lines[i]);
    // The parser holds the number as a double, so it is dumped to text again and read with strtof
    // to compare at float precision.
    std::string text = parsed["parameters"]["f"].dump();
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), values[i]) << lines[i];
  }
}

TEST_F(AnalyticsClientTest, EmptyParametersWriteAnEmptyObject) {
  client_.ReportEvent("app_open", AnalyticsParameters{});
  client_.SendNow();
  EXPECT_EQ(Lines(output_),
            std::vector<std::string>{"{\"event\":\"app_open\",\"time\":0,\"parameters\":{}}"});
}

TEST_F(AnalyticsClientTest, ReplacedKeyKeepsItsPlaceInTheLine) {
  AnalyticsParameters parameters;
  parameters.Set("first", 1);
  parameters.Set("second", 2);
  parameters.Set("first", 3);
  client_.ReportEvent("e", parameters);
  client_.SendNow();
  // The first key keeps its leading position but carries the later value, 3.
  EXPECT_EQ(Lines(output_),
            std::vector<std::string>{"{\"event\":\"e\",\"time\":0,\"parameters\":{\"first\":3,"
                                     "\"second\":2}}"});
}

TEST_F(AnalyticsClientTest, TextWithQuotesControlsAndNonAsciiSurvives) {
  const std::string name = "quote\"back\\slash";
  const std::string key = "clé \xE2\x99\xAA";
  const std::string value = "line\nbreak\ttab \"Ünïcødé\" 日本";
  AnalyticsParameters parameters;
  parameters.Set(key, value);
  client_.ReportEvent(name, parameters);
  client_.SendNow();

  std::vector<std::string> lines = Lines(output_);
  // Exactly one line shows that the newline inside the value was escaped.
  ASSERT_EQ(lines.size(), 1u) << "a newline in a value must not split the line";
  EXPECT_NE(lines[0].find("日本"), std::string::npos) << "UTF-8 is written as is: " << lines[0];
  // Parsing back checks the escapes by their meaning, without fixing which escape form is used.
  auto parsed = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(parsed["event"], name);
  EXPECT_EQ(parsed["parameters"][key], value);
}

TEST_F(AnalyticsClientTest, InvalidUtf8IsReplacedRatherThanThrown) {
  AnalyticsParameters parameters;
  // The literal is split because a hex escape takes in every hex digit that follows, so the "b"
  // would become part of it. The byte FF never occurs in valid UTF-8.
  parameters.Set("bad", std::string("a\xFF"
                                    "b"));
  client_.ReportEvent("e", parameters);
  EXPECT_NO_THROW(client_.SendNow());
  std::vector<std::string> lines = Lines(output_);
  ASSERT_EQ(lines.size(), 1u);
  // Only valid JSON is required here; the replacement character itself is left open.
  EXPECT_TRUE(nlohmann::json::accept(lines[0])) << lines[0];
}

TEST_F(AnalyticsClientTest, NothingIsWrittenBeforeSendNow) {
  client_.ReportEvent("a", AnalyticsParameters{});
  client_.ReportEvent("b", AnalyticsParameters{});
  // The file must not even be created by reporting alone.
  EXPECT_FALSE(fs::exists(output_));
  EXPECT_EQ(client_.BufferedCount(), 2u);
  EXPECT_EQ(client_.SentCount(), 0u);

  client_.SendNow();
  EXPECT_EQ(Lines(output_).size(), 2u);
  EXPECT_EQ(client_.BufferedCount(), 0u);
  EXPECT_EQ(client_.SentCount(), 2u);
}

TEST_F(AnalyticsClientTest, SendingAgainAppends) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // client opens the file.
  std::ofstream(output_) << "{\"from\":\"earlier run\"}\n";
  client_.ReportEvent("first", AnalyticsParameters{});
  client_.SendNow();
  client_.SendNow();  // nothing buffered: nothing written
  client_.ReportEvent("second", AnalyticsParameters{});
  client_.SendNow();

  std::vector<std::string> lines = Lines(output_);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "{\"from\":\"earlier run\"}");
  EXPECT_NE(lines[1].find("\"first\""), std::string::npos);
  EXPECT_NE(lines[2].find("\"second\""), std::string::npos);
  // Counts the client's own two events; the line from the earlier run is not included.
  EXPECT_EQ(client_.SentCount(), 2u);
}

TEST_F(AnalyticsClientTest, ALineTornByAnEarlierRunStaysApartFromTheNextEvent) {
  // A full disk cut the last line of an earlier run short.
  std::ofstream(output_) << "{\"event\":\"level_start\"}\n{\"event\":\"level_fin";
  // The file now ends in the middle of a line, so this send has to start a new one before its
  // event.
  client_.ReportEvent("level_start", AnalyticsParameters{});
  client_.SendNow();
  // A second send finds the file ending properly, so it must not add a blank line.
  client_.ReportEvent("level_finish", AnalyticsParameters{});
  client_.SendNow();

  // The torn line stays as it was, and both new events are whole lines of their own.
  EXPECT_EQ(Lines(output_), (std::vector<std::string>{
                                "{\"event\":\"level_start\"}",
                                "{\"event\":\"level_fin",
                                "{\"event\":\"level_start\",\"time\":0,\"parameters\":{}}",
                                "{\"event\":\"level_finish\",\"time\":0,\"parameters\":{}}",
                            }));
}

TEST_F(AnalyticsClientTest, EventKeepsTheTimeAndParametersItWasReportedWith) {
  double now = 2.5;
  client_.SetClock([&] { return now; });
  AnalyticsParameters parameters;
  parameters.Set("score", 10);
  client_.ReportEvent("level_complete", parameters);
  // From here on the clock and the list both change before the send; the line must show neither
  // change, which proves that both were captured by ReportEvent.
  now = 99.0;
  parameters.Set("score", 20);
  parameters.Set("extra", 1);
  client_.SendNow();

  EXPECT_EQ(Lines(output_), std::vector<std::string>{"{\"event\":\"level_complete\",\"time\":2.5,"
                                                     "\"parameters\":{\"score\":10}}"});
}

TEST_F(AnalyticsClientTest, TimeIsWrittenAtFloatPrecision) {
  // Widened to double, 0.1f is about 0.10000000149, which would show those extra digits if it were
  // written at double precision.
  client_.SetClock([] { return static_cast<double>(0.1f); });
  client_.ReportEvent("e", AnalyticsParameters{});
  client_.SetClock([] { return 0.1; });
  client_.ReportEvent("e", AnalyticsParameters{});
  client_.SendNow();
  std::vector<std::string> lines = Lines(output_);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    // The comma is part of the search, so a longer number such as 0.10000000149 would not match.
    EXPECT_NE(line.find("\"time\":0.1,"), std::string::npos) << line;
  }
}

TEST_F(AnalyticsClientTest, DefaultsToTheDataFolder) {
  Storage::SetDataFolder(dir_ / "data");
  // An empty path drops the fixture's file and brings back the default in the data folder.
  client_.SetOutputFile({});
  client_.ReportEvent("e", AnalyticsParameters{});
  client_.SendNow();
  EXPECT_EQ(Lines(dir_ / "data" / "analytics.jsonl").size(), 1u);

  // The default is looked up at send time, so a folder chosen later is honoured.
  Storage::SetDataFolder(dir_ / "later");
  // No new SetOutputFile call is made, so only the lookup at send time can lead this event to the
  // other folder.
  client_.ReportEvent("e", AnalyticsParameters{});
  client_.SendNow();
  EXPECT_EQ(Lines(dir_ / "later" / "analytics.jsonl").size(), 1u);
}

TEST_F(AnalyticsClientTest, FailedSendWarnsOnceAndDropsTheEvents) {
  // A directory cannot be opened for writing as a file, which makes the send fail on any platform.
  fs::create_directory(output_);  // a folder where the file should be
  client_.ReportEvent("a", AnalyticsParameters{});
  client_.ReportEvent("b", AnalyticsParameters{});
  client_.SendNow();

  // One warning for the whole send, although two events were lost, and it names the path.
  EXPECT_EQ(log_.CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(log_.Contains(output_.string()));
  // Failed events leave the buffer without being counted as sent, so they are not tried again.
  EXPECT_EQ(client_.BufferedCount(), 0u);
  EXPECT_EQ(client_.SentCount(), 0u);

  // The next send to a working file carries only new events.
  client_.SetOutputFile(dir_ / "working.jsonl");
  client_.ReportEvent("c", AnalyticsParameters{});
  client_.SendNow();
  // A single line shows that "a" and "b" were not carried over.
  EXPECT_EQ(Lines(dir_ / "working.jsonl").size(), 1u);
}

TEST_F(AnalyticsClientTest, ResetForgetsBufferClockAndOutput) {
  Storage::SetDataFolder(dir_ / "data");
  client_.SetClock([] { return 5.0; });
  client_.ReportEvent("e", AnalyticsParameters{});
  client_.SendNow();
  // Left in the buffer on purpose: it must turn up in neither file after the reset.
  client_.ReportEvent("pending", AnalyticsParameters{});

  client_.ResetForTests();
  EXPECT_EQ(client_.BufferedCount(), 0u);
  EXPECT_EQ(client_.SentCount(), 0u);
  client_.ReportEvent("after", AnalyticsParameters{});
  client_.SendNow();
  EXPECT_EQ(Lines(output_).size(), 1u) << "only the send before the reset";
  // One line covers three effects: the default path is back in use, the pending event is gone, and
  // time 0 in place of 5 shows that the clock was dropped.
  EXPECT_EQ(Lines(dir_ / "data" / "analytics.jsonl"),
            std::vector<std::string>{"{\"event\":\"after\",\"time\":0,\"parameters\":{}}"});
}

}  // namespace
}  // namespace engine
