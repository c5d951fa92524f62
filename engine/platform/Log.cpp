#include "engine/platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

// Shared by every thread: the games of a `--jobs` run log to the same stderr. The lock is only
// taken for a line, which is rare next to a frame.
struct LogState {
  std::mutex lock;
  LogLevel minimumLevel = LogLevel::Info;
  std::vector<LogCapture*> captures;  // innermost last
};

LogState& State() {
  static LogState state;
  return state;
}

std::string_view Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info: ";
    case LogLevel::Warning:
      return "warning: ";
    case LogLevel::Error:
      return "error: ";
  }
  return "log: ";
}

}  // namespace

namespace Log {

void Info(std::string_view message) {
  Write(LogLevel::Info, message);
}
void Warning(std::string_view message) {
  Write(LogLevel::Warning, message);
}
void Error(std::string_view message) {
  Write(LogLevel::Error, message);
}

void Write(LogLevel level, std::string_view message) {
  LogState& state = State();
  std::lock_guard guard(state.lock);
  bool echo = true;
  if (!state.captures.empty()) {
    LogCapture* innermost = state.captures.back();
    innermost->entries_.push_back(LogEntry{level, std::string(message)});
    echo = innermost->echo_;
  }
  if (!echo || level < state.minimumLevel) {
    return;
  }

  // One fwrite per line so a line is never split by output from elsewhere in the process.
  // The message is written as bytes, never used as a format string.
  std::string_view prefix = Prefix(level);
  std::string line;
  line.reserve(prefix.size() + message.size() + 1);
  line.append(prefix).append(message).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void SetMinimumLevel(LogLevel level) {
  std::lock_guard guard(State().lock);
  State().minimumLevel = level;
}
LogLevel MinimumLevel() {
  std::lock_guard guard(State().lock);
  return State().minimumLevel;
}

}  // namespace Log

LogCapture::LogCapture(bool echo) : echo_(echo) {
  std::lock_guard guard(State().lock);
  State().captures.push_back(this);
}

LogCapture::~LogCapture() {
  // Normally the innermost goes first, but tolerate captures ending out of order.
  std::lock_guard guard(State().lock);
  auto& captures = State().captures;
  auto found = std::find(captures.rbegin(), captures.rend(), this);
  if (found != captures.rend()) {
    captures.erase(std::next(found).base());
  }
}

int LogCapture::Count(LogLevel level, std::string_view exactMessage) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.level == level && e.message == exactMessage;
  }));
}

int LogCapture::CountLevel(LogLevel level) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [&](const LogEntry& e) { return e.level == level; }));
}

bool LogCapture::Contains(std::string_view substring) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.message.find(substring) != std::string::npos;
  });
}

}  // namespace engine
