#include "engine/platform/Storage.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <system_error>
#include <utility>

#include "engine/platform/Log.h"

namespace engine::Storage {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view APP_FOLDER = "pianopath";
// A write takes well under a second: a temporary file this old belongs to no running write,
// even when its pid has been given to another process since.
constexpr std::time_t STALE_TEMPORARY_SECONDS = 60 * 60;

// Per thread, as each game of a `--jobs` run keeps its own data folder.
std::optional<fs::path>& ResolvedFolder() {
  static thread_local std::optional<fs::path> folder;
  return folder;
}

std::string ErrnoText(int error) {
  return std::strerror(error);
}

void WarnWrite(const fs::path& path, std::string_view what, std::string_view reason) {
  std::string message = "storage: could not ";
  message.append(what).append(" ").append(path.string()).append(": ").append(reason);
  Log::Warning(message);
}

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

fs::path HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) {
    return home;
  }
  // Services and some sandboxes start without HOME; the password database still knows it.
  if (const passwd* entry = getpwuid(getuid());
      entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] != '\0') {
    return entry->pw_dir;
  }
  return {};
}

// The game's folder under an XDG base folder: `variable` when it is set and absolute (the XDG
// rules say a relative value is invalid and must be ignored), else `underHome` in the home
// folder; empty when there is no home either.
fs::path XdgAppFolder(const char* variable, const fs::path& underHome) {
  fs::path xdg = EnvOrEmpty(variable);
  if (!xdg.empty() && xdg.is_absolute()) {
    return xdg / APP_FOLDER;
  }
  fs::path home = HomeFolder();
  if (!home.empty()) {
    return home / underHome / APP_FOLDER;
  }
  return {};
}

fs::path ResolveDefaultFolder() {
  if (fs::path folder = XdgAppFolder("XDG_DATA_HOME", fs::path(".local") / "share");
      !folder.empty()) {
    return folder;
  }
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) {
    temp = "/tmp";
  }
  Log::Warning("storage: no home folder; keeping data in " + (temp / APP_FOLDER).string());
  return temp / APP_FOLDER;
}

// The folder a file lives in, usable with open(): "." for a bare file name.
fs::path FolderOf(const fs::path& path) {
  fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Empty, or why the folder of `path` cannot be made.
std::string CreateParentFolders(const fs::path& path) {
  fs::path parent = path.parent_path();
  if (parent.empty()) {
    return {};
  }
  std::error_code ec;
  if (fs::is_directory(parent, ec)) {
    return {};
  }
  fs::create_directories(parent, ec);
  if (ec) {
    return "cannot create folder " + parent.string() + ": " + ec.message();
  }
  return {};
}

// Writes everything, riding out short writes and signals. Returns 0 or an errno value.
int WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

struct TestHooks {
  int writesBeforeCrash = -1;
  int completedWrites = 0;
  std::function<std::uint64_t()> nameSource;
};

TestHooks& Hooks() {
  static thread_local TestHooks hooks;
  return hooks;
}

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Not the game's random generator: drawing from that would change a seeded run.
std::uint64_t RandomToken() {
  if (const auto& source = Hooks().nameSource) {
    return source();
  }
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) {
    return value;
  }
  // Without entropy (early boot, an old kernel) the clock and a counter still tell calls and
  // processes apart; a collision is caught by O_EXCL anyway.
  static std::atomic<std::uint64_t> calls{0};
  auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return Mix(now ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ Mix(calls.fetch_add(1) + 1));
}

// Temporary files are named ".<target>.tmp-<pid>-<16 hex digits>". The pid tells a later
// clean-up whether the writer may still be running; the random part keeps a new process that
// happens to get the pid of a crashed one from meeting its leftovers.
std::string TemporaryPrefix(const fs::path& target) {
  return "." + target.filename().string() + ".tmp-";
}

fs::path TemporaryPath(const fs::path& target) {
  char token[17];
  std::snprintf(token, sizeof token, "%016llx", static_cast<unsigned long long>(RandomToken()));
  return target.parent_path() /
         (TemporaryPrefix(target) + std::to_string(::getpid()) + "-" + token);
}

bool AllOf(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// The pid in one of our temporary names for the target, or nothing when the name is not one.
// Names from older builds ("-<counter>" instead of the random part) match too.
std::optional<pid_t> TemporaryFileOwner(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(prefix.size());
  std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view pidText = rest.substr(0, dash);
  std::string_view token = rest.substr(dash + 1);
  if (pidText.size() > 9 || !AllOf(pidText, "0123456789") || token.size() > 32 ||
      !AllOf(token, "0123456789abcdef")) {
    return std::nullopt;
  }
  pid_t pid = static_cast<pid_t>(std::stol(std::string(pidText)));
  if (pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

bool ProcessRuns(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Fills the open temporary file; returns empty or the reason it failed.
using Filler = std::function<std::string(int fd)>;

// Writes a new version of `path` through a temporary file in the same folder (so the rename
// stays on one file system): write, flush to disk, rename over the target, flush the folder.
WriteResult ReplaceAtomically(const fs::path& path, const Filler& fill) {
  WriteResult result;
  fs::path temp;
  int fd = -1;
  auto fail = [&](std::string reason) {
    if (fd >= 0) {
      ::close(fd);
    }
    if (!temp.empty()) {
      ::unlink(temp.c_str());
    }
    result.error = std::move(reason);
    return result;
  };

  try {
    if (path.filename().empty()) {
      return fail("not a file name");
    }
    TestHooks& hooks = Hooks();
    if (hooks.writesBeforeCrash == 0) {
      return fail("the process is taken to have been killed (test)");
    }
    if (hooks.writesBeforeCrash > 0) {
      --hooks.writesBeforeCrash;
    }
    if (std::string error = CreateParentFolders(path); !error.empty()) {
      return fail(error);
    }

    constexpr int NAME_ATTEMPTS = 8;
    for (int attempt = 1; fd < 0; ++attempt) {
      fs::path candidate = TemporaryPath(path);
      fd = OpenRetrying(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        temp = std::move(candidate);
        break;
      }
      // A file of that name is someone else's (or a crash's): never touch it, take another.
      int error = errno;
      if (error != EEXIST || attempt == NAME_ATTEMPTS) {
        return fail(ErrnoText(error));
      }
    }
    if (std::string error = fill(fd); !error.empty()) {
      return fail(error);
    }
    if (::fsync(fd) != 0) {
      return fail(ErrnoText(errno));
    }
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
      return fail(ErrnoText(errno));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
      return fail(ErrnoText(errno));
    }
    temp.clear();
    ++hooks.completedWrites;

    // Without this the rename itself may not survive a power cut. The new content is already in
    // place, so a failure here is reported but does not fail the write.
    int folder = OpenRetrying(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0) {
      int error = errno;
      if (error != EINVAL) {
        WarnWrite(path, "flush the folder of", ErrnoText(error));
      }
    }
    if (folder >= 0) {
      ::close(folder);
    }
    result.ok = true;
    return result;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

bool Append(const fs::path& path, std::string_view bytes, bool wholeLines) {
  constexpr std::string_view WHAT = "append to";
  try {
    if (std::string error = CreateParentFolders(path); !error.empty()) {
      WarnWrite(path, WHAT, error);
      return false;
    }
    constexpr int FLAGS = O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = OpenRetrying(path.c_str(), (wholeLines ? O_RDWR : O_WRONLY) | FLAGS, 0666);
    bool readable = fd >= 0 && wholeLines;
    if (fd < 0 && wholeLines && errno == EACCES) {
      fd = OpenRetrying(path.c_str(), O_WRONLY | FLAGS, 0666);  // a file we may only add to
    }
    if (fd < 0) {
      WarnWrite(path, WHAT, ErrnoText(errno));
      return false;
    }
    std::string_view out = bytes;
    std::string joined;
    struct stat info {};
    char last = '\n';
    if (readable && ::fstat(fd, &info) == 0 && info.st_size > 0 &&
        ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') {
      // One write for the break and the lines, so nothing can come between them.
      joined.reserve(bytes.size() + 1);
      joined.append(1, '\n').append(bytes);
      out = joined;
    }
    int error = WriteAll(fd, out);
    if (::close(fd) != 0 && error == 0) {
      error = errno;
    }
    if (error != 0) {
      WarnWrite(path, WHAT, ErrnoText(error));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    WarnWrite(path, WHAT, e.what());
    return false;
  }
}

}  // namespace

void SetDataFolder(fs::path folder) {
  ResolvedFolder() = std::move(folder);
}

const fs::path& DataFolder() {
  auto& folder = ResolvedFolder();
  if (!folder) {
    folder = ResolveDefaultFolder();
  }
  return *folder;
}

void ResetDataFolderForTests() {
  ResolvedFolder().reset();
}

fs::path CacheFolder() {
  return XdgAppFolder("XDG_CACHE_HOME", ".cache");
}

fs::path DataPath(std::string_view fileName) {
  return DataFolder() / fs::path(fileName);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

ReadResult ReadWholeFile(const fs::path& path, std::size_t maxBytes) {
  ReadResult result;
  try {
    int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      result.error = ErrnoText(errno);
      return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      result.error = ErrnoText(errno);
      ::close(fd);
      return result;
    }
    if (!S_ISREG(info.st_mode)) {
      result.error = "not a regular file";
      ::close(fd);
      return result;
    }
    auto tooLarge = [&] {
      result.tooLarge = true;
      result.error = "larger than " + std::to_string(maxBytes) + " bytes";
    };
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
      tooLarge();
      ::close(fd);
      return result;
    }

    // The size is only a hint: the file may grow while we read, so the limit is checked on the
    // bytes actually read.
    // One byte past the limit is enough to tell that the file is too large.
    const std::size_t readLimit = maxBytes == SIZE_MAX ? SIZE_MAX : maxBytes + 1;
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
      if (used == bytes.size()) {
        if (used > maxBytes) {
          break;
        }
        bytes.resize(std::min(bytes.size() * 2, readLimit));
      }
      ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (got < 0) {
        if (errno == EINTR) {
          continue;
        }
        result.error = ErrnoText(errno);
        ::close(fd);
        return result;
      }
      if (got == 0) {
        break;
      }
      used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (used > maxBytes) {
      tooLarge();
      return result;
    }
    bytes.resize(used);
    result.bytes = std::move(bytes);
  } catch (const std::exception& e) {
    result.bytes.reset();
    result.error = e.what();
  }
  return result;
}

WriteResult TryWriteWholeFile(const fs::path& path, std::string_view bytes) {
  return ReplaceAtomically(path, [bytes](int fd) {
    int error = WriteAll(fd, bytes);
    return error == 0 ? std::string() : ErrnoText(error);
  });
}

bool WriteWholeFile(const fs::path& path, std::string_view bytes) {
  WriteResult result = TryWriteWholeFile(path, bytes);
  if (!result) {
    WarnWrite(path, "write", result.error);
  }
  return result.ok;
}

WriteResult CopyWholeFile(const fs::path& from, const fs::path& to) {
  int source = OpenRetrying(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    return {.ok = false, .error = "cannot open " + from.string() + ": " + ErrnoText(errno)};
  }
  struct stat info {};
  if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(source);
    return {.ok = false, .error = from.string() + " is not a regular file"};
  }
  WriteResult result = ReplaceAtomically(to, [source](int fd) {
    char buffer[64 * 1024];
    for (;;) {
      ssize_t got = ::read(source, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) {
          continue;
        }
        return ErrnoText(errno);
      }
      if (got == 0) {
        return std::string();
      }
      if (int error = WriteAll(fd, std::string_view(buffer, static_cast<std::size_t>(got)));
          error != 0) {
        return ErrnoText(error);
      }
    }
  });
  ::close(source);
  return result;
}

int RemoveStaleTemporaryFiles(const fs::path& target) {
  int removed = 0;
  try {
    const std::string prefix = TemporaryPrefix(target);
    const std::time_t now = std::time(nullptr);
    std::error_code ec;
    for (fs::directory_iterator it(FolderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& candidate = it->path();
      std::optional<pid_t> owner = TemporaryFileOwner(candidate.filename().string(), prefix);
      struct stat info {};
      if (!owner || ::lstat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        continue;
      }
      // Our own pid cannot be a write of ours in progress (writes finish before they return),
      // so it is a crashed process that had the same id.
      bool stale = *owner == ::getpid() || !ProcessRuns(*owner) ||
                   now - info.st_mtime > STALE_TEMPORARY_SECONDS;
      if (!stale) {
        continue;
      }
      if (::unlink(candidate.c_str()) == 0) {
        ++removed;
      } else if (errno != ENOENT) {
        WarnWrite(candidate, "remove the leftover", ErrnoText(errno));
      }
    }
  } catch (const std::exception& e) {
    WarnWrite(target, "clean up after", e.what());
  }
  return removed;
}

bool AppendToFile(const fs::path& path, std::string_view bytes) {
  return Append(path, bytes, false);
}

bool AppendLinesToFile(const fs::path& path, std::string_view lines) {
  return Append(path, lines, true);
}

bool DeleteFile(const fs::path& path) {
  try {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      return false;
    }
    if (::unlink(path.c_str()) == 0) {
      return true;
    }
    if (errno != ENOENT) {
      WarnWrite(path, "delete", ErrnoText(errno));
    }
    return false;
  } catch (const std::exception& e) {
    WarnWrite(path, "delete", e.what());
    return false;
  }
}

void SimulateCrashAfterWritesForTests(int writes) {
  Hooks().writesBeforeCrash = writes < 0 ? -1 : writes;
}

int CompletedWritesForTests() {
  return Hooks().completedWrites;
}

void SetTemporaryNameSourceForTests(std::function<std::uint64_t()> source) {
  Hooks().nameSource = std::move(source);
}

}  // namespace engine::Storage
