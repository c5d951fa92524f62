/*
 * Converts colours to and from hex text that starts with '#'. Parsing gives up with nullopt at the
 * first thing it can't accept, while writing turns each channel into a clamped byte and then two
 * digits. A byte read and written again keeps its value.
 */
#include "engine/math/Color.h"

#include <array>
#include <cmath>

namespace engine {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// NaN maps to 0 so a corrupt colour can never index outside the digit table.
int ToByte(float channel) {
  if (!(channel > 0.0f)) {
    return 0;
  }
  if (channel >= 1.0f) {
    return 255;
  }
  return static_cast<int>(std::lround(channel * 255.0f));
}

}  // namespace

std::optional<Color> Color::FromHex(std::string_view hex) {
  if (hex.empty() || hex.front() != '#') {
    return std::nullopt;
  }
  hex.remove_prefix(1);
  if (hex.size() != 6 && hex.size() != 8) {
    return std::nullopt;
  }

  // Alpha starts at 1 so the six-digit form, which never writes the fourth slot, comes out opaque.
  std::array<float, 4> channels{0.0f, 0.0f, 0.0f, 1.0f};
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]);
    const int lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      return std::nullopt;
    }
    // "80" gives 8 * 16 + 0 = 128, stored as 128 / 255, about 0.502.
    channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string Color::ToHex() const {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string out = "#";
  for (float channel : {r, g, b, a}) {
    const int byte = ToByte(channel);
    // ToByte stays within 0 to 255, so both nibbles index 0 to 15.
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 0xF];
  }
  return out;
}

}  // namespace engine
