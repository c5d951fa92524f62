#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

using AnalyticsValue = std::variant<int, float, std::string>;

// Event parameters in the order they were first set; setting an existing key replaces its value
// where it stands. Events carry a handful of keys, so lookup is a linear scan.
class AnalyticsParameters {
 public:
  void Set(std::string_view key, AnalyticsValue value);
  void Clear() { items_.clear(); }  // keeps capacity: the game reuses one object per event kind
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const std::vector<std::pair<std::string, AnalyticsValue>>& Items() const { return items_; }
  const AnalyticsValue* Find(std::string_view key) const;

 private:
  std::vector<std::pair<std::string, AnalyticsValue>> items_;
};

// Buffers events and appends them to a JSON Lines file on SendNow, one line per event:
//   {"event":"level_start","time":1.25,"parameters":{"level_number":1,"level_name":"Level 1"}}
// Floats, and the time (rounded to float precision), are written in their shortest round-trip
// form; values JSON cannot hold (NaN, infinities) are written as null. Used from one thread.
class AnalyticsClient {
 public:
  // The client of the calling thread's game.
  static AnalyticsClient& Shared();

  void ReportEvent(std::string_view eventName, const AnalyticsParameters& parameters);
  // A failed write logs one warning and drops the events: analytics never stops the game.
  void SendNow();
  // Game time stamped on each event when it is reported; without a clock the time is 0.
  void SetClock(std::function<double()> gameTime);
  // An empty path goes back to the default, Storage::DataPath("analytics.jsonl") at send time.
  void SetOutputFile(std::filesystem::path file);
  void ResetForTests();

  std::size_t BufferedCount() const { return buffer_.size(); }
  std::size_t SentCount() const { return sentCount_; }

 private:
  struct Event {
    std::string name;
    double time;
    std::vector<std::pair<std::string, AnalyticsValue>> parameters;
  };

  AnalyticsClient() = default;

  std::vector<Event> buffer_;
  std::function<double()> clock_;
  std::filesystem::path outputFile_;
  std::size_t sentCount_ = 0;
};

}  // namespace engine
