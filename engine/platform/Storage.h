#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Whole-file access to the player's persistent data. Everything here reports failure through its
// return value (and a warning in the log for writes); nothing throws.
namespace engine::Storage {

// The persistent data folder: the folder given to SetDataFolder (the --data-dir flag); else
// $XDG_DATA_HOME/pianopath when that is set and absolute; else $HOME/.local/share/pianopath.
// Resolved once, on first use, unless set again. The folder is not created until something is
// written into it.
void SetDataFolder(std::filesystem::path folder);
const std::filesystem::path& DataFolder();
void ResetDataFolderForTests();

// The folder for what can be made again (caches): $XDG_CACHE_HOME/pianopath when that is set
// and absolute; else $HOME/.cache/pianopath; empty when there is no home folder. Looked up on
// every call, never the data folder: nothing in it is the player's.
std::filesystem::path CacheFolder();

std::filesystem::path DataPath(std::string_view fileName);

// True when a regular file (or a link to one) is there.
bool Exists(const std::filesystem::path& path);

struct ReadResult {
  std::optional<std::string> bytes;  // empty on failure
  std::string error;                 // the reason, when bytes is empty
  bool tooLarge = false;
};
ReadResult ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes = 64u << 20);

struct WriteResult {
  bool ok = false;
  std::string error;  // the reason, when not ok
  explicit operator bool() const { return ok; }
};

// Replaces the whole file atomically: readers see either the old content or the new, even after
// a crash. Creates missing parent folders. On failure the previous file is left untouched, a
// warning naming the path and the reason is logged, and false is returned.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
// The same without the warning, for callers that say more about what a failure means.
WriteResult TryWriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
// Replaces `to` atomically with a copy of `from`, whatever its size. Quiet, like the above.
WriteResult CopyWholeFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the temporary files that interrupted writes of `target` left beside it: those of
// processes that are gone, of this process (made by an earlier process that had the same id)
// and any older than an hour. Files that are not ours, and temporary files of a write that may
// still be running in another process, are left alone. Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& target);

// Creates missing parent folders; logs a warning and returns false on failure.
bool AppendToFile(const std::filesystem::path& path, std::string_view bytes);
// Appends whole lines. When the file does not end with a line break (an earlier append was cut
// short, e.g. by a full disk), one is written first so the new lines never join the fragment.
bool AppendLinesToFile(const std::filesystem::path& path, std::string_view lines);

// True when a file was removed; false when there was none (or it could not be removed, which is
// logged as a warning).
bool DeleteFile(const std::filesystem::path& path);

// Test hooks. Crash tests: the next `writes` whole-file writes go through and every later one
// fails as in a killed process, leaving the disk as it was; a negative count ends the fault.
void SimulateCrashAfterWritesForTests(int writes);
// Whole-file writes (and copies) completed by this process.
int CompletedWritesForTests();
// Replaces the random part of temporary file names (nullptr: random again), so that a test can
// make two names collide.
void SetTemporaryNameSourceForTests(std::function<std::uint64_t()> source);

}  // namespace engine::Storage
