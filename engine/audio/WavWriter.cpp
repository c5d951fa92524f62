#include "engine/audio/WavWriter.h"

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

}  // namespace

bool WavWriter::Open(const std::string& path) {
  Close();
  path_ = path;
  frames_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    Log::Warning("audio: cannot write the sound file '" + path + "' (" + std::strerror(errno) +
                 "); the run goes on without sound");
    return false;
  }
  auto header = Header(0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) Fail("cannot write");
  return file_ != nullptr;
}

void WavWriter::Fail(const char* what) {
  Log::Warning("audio: " + std::string(what) + " the sound file '" + path_ + "' (" +
               std::strerror(errno) + "); the rest of the run is not recorded");
  std::fclose(file_);
  file_ = nullptr;
}

void WavWriter::Write(const float* interleaved, int frames) {
  while (file_ && frames > 0) {
    int n = std::min(frames, kFrameSamples);
    if (frames_ + static_cast<std::uint64_t>(n) > kMaxFrames) {
      errno = EFBIG;
      Fail("a WAV file cannot hold more in");
      return;
    }
    for (int i = 0; i < n * kChannels; ++i) {
      float v = interleaved[i];
      v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
      auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
      Put16(bytes_.data() + 2 * i, static_cast<std::uint16_t>(s));
    }
    std::size_t size = static_cast<std::size_t>(n) * kBytesPerFrame;
    if (std::fwrite(bytes_.data(), 1, size, file_) != size) {
      Fail("cannot write");
      return;
    }
    frames_ += static_cast<std::uint64_t>(n);
    interleaved += static_cast<std::ptrdiff_t>(n) * kChannels;
    frames -= n;
  }
}

void WavWriter::Close() {
  if (!file_) return;
  auto header = Header(static_cast<std::uint32_t>(frames_ * kBytesPerFrame));
  bool ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
            std::fwrite(header.data(), 1, header.size(), file_) == header.size();
  if (!ok) {
    Fail("cannot finish");
    return;
  }
  if (std::fclose(file_) != 0) {
    file_ = nullptr;
    Log::Warning("audio: cannot finish the sound file '" + path_ + "' (" + std::strerror(errno) +
                 ")");
  }
  file_ = nullptr;
}

}  // namespace engine::audio
