/*
 * Streams rendered float audio to disk as 16-bit samples. Open writes a header for zero frames and
 * moves the file position past it; Write then converts blocks in one reused buffer, appends them
 * at that position and rewrites the header in place with the new length. A failure closes the
 * descriptor, after which Write does nothing until a successful Open.
 */
#include "engine/audio/WavWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/platform/Log.h"

namespace engine::audio {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint32_t kBytesPerFrame = kChannels * 2;
// The largest data chunk a WAV file's 32-bit sizes can hold.
constexpr std::uint64_t kMaxFrames = (0xFFFFFFFFull - kHeaderBytes) / kBytesPerFrame;

// Low byte first, as WAV requires, whatever the host's byte order.
void Put16(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
  Put16(at, v & 0xFFFF);
  Put16(at + 2, v >> 16);
}

std::array<std::uint8_t, kHeaderBytes> Header(std::uint32_t dataBytes) {
  std::array<std::uint8_t, kHeaderBytes> h{};
  std::memcpy(h.data(), "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 plus the data: 480 frames are
  // 1920 bytes and give 1956.
  Put32(h.data() + 4, 36 + dataBytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);
  Put16(h.data() + 20, 1);  // PCM
  Put16(h.data() + 22, kChannels);
  Put32(h.data() + 24, kSampleRate);
  Put32(h.data() + 28, kSampleRate * kBytesPerFrame);
  Put16(h.data() + 32, kBytesPerFrame);
  Put16(h.data() + 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, dataBytes);
  return h;
}

// Writes all of `size` bytes at `offset` (-1: at the file's position), retrying short writes.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
  while (size > 0) {
    ssize_t n = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write returning 0 sets no errno, yet the callers report errno.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

}  // namespace

bool WavWriter::Open(const std::string& path) {
  Close();
  path_ = path;
  frames_ = 0;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    Log::Warning("audio: cannot write the sound file '" + path + "' (" + std::strerror(errno) +
                 "); the run goes on without sound");
    return false;
  }
  // WriteHeader uses pwrite, which leaves the file position at 0; without the seek the first
  // samples would overwrite the header.
  if (!WriteHeader() || ::lseek(fd_, kHeaderBytes, SEEK_SET) < 0) Fail("cannot write", errno);
  return IsOpen();
}

bool WavWriter::WriteHeader() {
  auto header = Header(static_cast<std::uint32_t>(frames_ * kBytesPerFrame));
  return WriteAll(fd_, header.data(), header.size(), 0);
}

void WavWriter::Fail(const char* what, int error) {
  Log::Warning("audio: " + std::string(what) + " the sound file '" + path_ + "' (" +
               std::strerror(error) + "); the rest of the run is not recorded");
  ::close(fd_);
  fd_ = -1;
}

void WavWriter::Write(const float* interleaved, int frames) {
  while (IsOpen() && frames > 0) {
    int n = std::min(frames, kFrameSamples);
    // Tested before writing, so a block that would overflow the 32-bit sizes is dropped whole.
    if (frames_ + static_cast<std::uint64_t>(n) > kMaxFrames) {
      Fail("a WAV file cannot hold more in", EFBIG);
      return;
    }
    for (int i = 0; i < n * kChannels; ++i) {
      float v = interleaved[i];
      // NaN would pass through clamp and has no valid rounding; infinities become silence too, not
      // full scale.
      v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
      // Scaling by 32767 keeps both ends in range: 1.0 gives 32767 and -1.0 gives -32767.
      auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
      Put16(bytes_.data() + 2 * i, static_cast<std::uint16_t>(s));
    }
    if (!WriteAll(fd_, bytes_.data(), static_cast<std::size_t>(n) * kBytesPerFrame, -1)) {
      Fail("cannot write", errno);
      return;
    }
    frames_ += static_cast<std::uint64_t>(n);
    interleaved += static_cast<std::ptrdiff_t>(n) * kChannels;
    frames -= n;
  }
  if (IsOpen() && !WriteHeader()) Fail("cannot write", errno);
}

void WavWriter::Close() {
  if (!IsOpen()) return;
  if (::close(fd_) != 0) {
    Log::Warning("audio: cannot finish the sound file '" + path_ + "' (" + std::strerror(errno) +
                 ")");
  }
  // Forgotten even when close fails, since Linux has already released the number and a second
  // close could hit another file.
  fd_ = -1;
}

}  // namespace engine::audio
