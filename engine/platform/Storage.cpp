#include "engine/platform/Storage.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

#include "engine/platform/Log.h"

namespace engine::Storage {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view APP_FOLDER = "pianopath";

std::optional<fs::path>& ResolvedFolder() {
  static std::optional<fs::path> folder;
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

fs::path ResolveDefaultFolder() {
  fs::path xdg = EnvOrEmpty("XDG_DATA_HOME");
  // The XDG rules say a relative value is invalid and must be ignored.
  if (!xdg.empty() && xdg.is_absolute()) {
    return xdg / APP_FOLDER;
  }
  fs::path home = HomeFolder();
  if (!home.empty()) {
    return home / ".local" / "share" / APP_FOLDER;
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

bool CreateParentFolders(const fs::path& path, std::string_view what) {
  fs::path parent = path.parent_path();
  if (parent.empty()) {
    return true;
  }
  std::error_code ec;
  if (fs::is_directory(parent, ec)) {
    return true;
  }
  fs::create_directories(parent, ec);
  if (ec) {
    WarnWrite(path, what, "cannot create folder " + parent.string() + ": " + ec.message());
    return false;
  }
  return true;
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

bool WriteWholeFile(const fs::path& path, std::string_view bytes) {
  constexpr std::string_view WHAT = "write";
  fs::path temp;
  int fd = -1;
  auto fail = [&](const std::string& reason) {
    if (fd >= 0) {
      ::close(fd);
    }
    if (!temp.empty()) {
      ::unlink(temp.c_str());
    }
    WarnWrite(path, WHAT, reason);
    return false;
  };

  try {
    if (path.filename().empty()) {
      return fail("not a file name");
    }
    if (!CreateParentFolders(path, WHAT)) {
      return false;
    }

    // The temporary file sits next to the target so the rename stays on one file system. The
    // pid and counter keep two writers (or two processes) from sharing one.
    static std::atomic<unsigned> counter{0};
    std::string tempName = "." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                           "-" + std::to_string(counter.fetch_add(1));
    temp = path.parent_path() / tempName;

    fd = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      int error = errno;
      temp.clear();  // nothing was created, and the name may belong to someone else
      return fail(ErrnoText(error));
    }
    if (int error = WriteAll(fd, bytes); error != 0) {
      return fail(ErrnoText(error));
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
    return true;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

bool AppendToFile(const fs::path& path, std::string_view bytes) {
  constexpr std::string_view WHAT = "append to";
  try {
    if (!CreateParentFolders(path, WHAT)) {
      return false;
    }
    int fd = OpenRetrying(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      WarnWrite(path, WHAT, ErrnoText(errno));
      return false;
    }
    int error = WriteAll(fd, bytes);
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

}  // namespace engine::Storage
