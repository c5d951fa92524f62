#pragma once

#include <cstddef>
#include <filesystem>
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

std::filesystem::path DataPath(std::string_view fileName);

// True when a regular file (or a link to one) is there.
bool Exists(const std::filesystem::path& path);

struct ReadResult {
  std::optional<std::string> bytes;  // empty on failure
  std::string error;                 // the reason, when bytes is empty
  bool tooLarge = false;
};
ReadResult ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes = 64u << 20);

// Replaces the whole file atomically: readers see either the old content or the new, even after
// a crash. Creates missing parent folders. On failure the previous file is left untouched, a
// warning naming the path and the reason is logged, and false is returned.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Creates missing parent folders; logs a warning and returns false on failure.
bool AppendToFile(const std::filesystem::path& path, std::string_view bytes);

// True when a file was removed; false when there was none (or it could not be removed, which is
// logged as a warning).
bool DeleteFile(const std::filesystem::path& path);

}  // namespace engine::Storage
