#include "engine/services/Analytics.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/platform/Storage.h"

namespace engine {
namespace {

void AppendString(std::string& out, std::string_view text) {
  // ensure_ascii off keeps UTF-8 readable in the file; bytes that are not UTF-8 become U+FFFD
  // rather than throwing out of the game loop.
  out += nlohmann::ordered_json(std::string(text))
             .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void AppendFloat(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void AppendValue(std::string& out, const AnalyticsValue& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int>) {
          out += std::to_string(v);
        } else if constexpr (std::is_same_v<T, float>) {
          AppendFloat(out, v);
        } else {
          AppendString(out, v);
        }
      },
      value);
}

}  // namespace

void AnalyticsParameters::Set(std::string_view key, AnalyticsValue value) {
  for (auto& item : items_) {
    if (item.first == key) {
      item.second = std::move(value);
      return;
    }
  }
  items_.emplace_back(std::string(key), std::move(value));
}

const AnalyticsValue* AnalyticsParameters::Find(std::string_view key) const {
  for (const auto& item : items_) {
    if (item.first == key) {
      return &item.second;
    }
  }
  return nullptr;
}

AnalyticsClient& AnalyticsClient::Shared() {
  // One per thread: a game's events go to its own data folder.
  static thread_local AnalyticsClient client;
  return client;
}

void AnalyticsClient::ReportEvent(std::string_view eventName,
                                  const AnalyticsParameters& parameters) {
  double time = clock_ ? clock_() : 0.0;
  buffer_.push_back(Event{std::string(eventName), time, parameters.Items()});
}

void AnalyticsClient::SendNow() {
  if (buffer_.empty()) {
    return;
  }

  std::string lines;
  for (const Event& event : buffer_) {
    lines += "{\"event\":";
    AppendString(lines, event.name);
    lines += ",\"time\":";
    AppendFloat(lines, static_cast<float>(event.time));
    lines += ",\"parameters\":{";
    bool first = true;
    for (const auto& [key, value] : event.parameters) {
      if (!first) {
        lines += ',';
      }
      first = false;
      AppendString(lines, key);
      lines += ':';
      AppendValue(lines, value);
    }
    lines += "}}\n";
  }

  // One append for the whole batch keeps lines from two sends (or processes) from interleaving.
  // Appending as lines keeps a line torn by an earlier failure from swallowing the first event.
  // Storage logs the warning when it fails; the events are dropped either way.
  std::filesystem::path file =
      outputFile_.empty() ? Storage::DataPath("analytics.jsonl") : outputFile_;
  std::size_t count = buffer_.size();
  buffer_.clear();
  if (Storage::AppendLinesToFile(file, lines)) {
    sentCount_ += count;
  }
}

void AnalyticsClient::SetClock(std::function<double()> gameTime) {
  clock_ = std::move(gameTime);
}

void AnalyticsClient::SetOutputFile(std::filesystem::path file) {
  outputFile_ = std::move(file);
}

void AnalyticsClient::ResetForTests() {
  buffer_.clear();
  clock_ = nullptr;
  outputFile_.clear();
  sentCount_ = 0;
}

}  // namespace engine
