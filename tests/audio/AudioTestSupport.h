/*
 * Reads and builds small WAV files for the audio tests. WavSamples goes through ReadBytes and
 * strips the header, while WriteWav assembles the whole file in memory and writes it in one go.
 * Both move samples as raw memory, so they match the format on a little-endian machine.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audiotest {

// A path that cannot be opened gives an empty vector, not an error, and WavSamples then returns no
// samples.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The interleaved 16-bit samples of a WAV file this engine wrote (a 44-byte header).
inline std::vector<std::int16_t> WavSamples(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  std::vector<std::int16_t> samples;
  if (bytes.size() < 44) return samples;
  // An odd byte at the end is dropped: 49 bytes give (49 - 44) / 2 = 2 samples.
  samples.resize((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

// A 16-bit PCM WAV file of `channels` channels at `rate`, its samples given interleaved.
inline void WriteWav(const std::string& path, int rate, int channels,
                     const std::vector<std::int16_t>& samples) {
  auto u32 = [](std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
  };
  auto u16 = [](std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
  };
  std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8 bytes of tag and length: 44 - 8 = 36.
  u32(b, 36 + data);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(b, 16);
  u16(b, 1);
  u16(b, static_cast<std::uint32_t>(channels));
  u32(b, static_cast<std::uint32_t>(rate));
  u32(b, static_cast<std::uint32_t>(rate * channels * 2));
  u16(b, static_cast<std::uint32_t>(channels * 2));
  u16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(b, data);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(samples.data());
  b.insert(b.end(), raw, raw + data);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace audiotest
