#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string message;
};

// Process-wide log, safe to call from any thread (each line is written whole): the game logs
// from static contexts, so there is no logger object to pass around. A capture records the lines
// of every thread; read it once they are done.
namespace Log {
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);
// Lines below this level are not printed to stderr; a live LogCapture still records them.
void SetMinimumLevel(LogLevel level);
LogLevel MinimumLevel();
}  // namespace Log

// Records every log line while it lives. Captures nest: only the innermost one records, and its
// echo flag decides whether lines still reach stderr. Not copyable or movable because the log
// keeps a pointer to it.
class LogCapture {
 public:
  explicit LogCapture(bool echo = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& Entries() const { return entries_; }
  int Count(LogLevel level, std::string_view exactMessage) const;
  int CountLevel(LogLevel level) const;
  bool Contains(std::string_view substring) const;
  void Clear() { entries_.clear(); }

 private:
  friend void Log::Write(LogLevel level, std::string_view message);

  bool echo_;
  std::vector<LogEntry> entries_;
};

}  // namespace engine
