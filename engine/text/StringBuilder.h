#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// One reusable buffer for texts rebuilt every frame (scores, counters, timers): once the buffer
// has grown to the longest text it holds, building allocates nothing. Numbers are written in
// the C locale. Not-a-number writes "NaN" and the infinities "Infinity" and "-Infinity" in every
// number format; no format writes a negative zero ("-0.2" rounds to "0").
class StringBuilder {
 public:
  explicit StringBuilder(std::size_t capacity = 64);

  // The game's shared builder, for texts copied out at once; one per thread.
  static StringBuilder& Shared();

  StringBuilder& Clear();
  StringBuilder& Append(std::string_view text);
  StringBuilder& Append(char c);
  // Plain decimal, a minus sign when negative.
  StringBuilder& Append(int value);
  // The shortest plain decimal that reads back as the same float; a whole value has no
  // decimals: "18", "17.5", "-0.25", "0.0000001". Never an exponent: a large float is written
  // with all its digits (1e20f as "100000002004087734272").
  StringBuilder& AppendDecimal(float value);
  // Rounded to a whole number, halves away from zero: "2.5" -> "3", "-2.5" -> "-3".
  StringBuilder& AppendF0(float value);
  // Rounded like AppendF0, with leading zeros up to `digits` digits (more when the number needs
  // them); a negative number gets its minus before the zeros: -42 -> "-00042".
  StringBuilder& AppendZeroPadded(float value, int digits = 5);
  // Truncated toward zero: "9.99" -> "9", "-1.5" -> "-1".
  StringBuilder& AppendTruncated(float value);

  std::string_view View() const { return buffer_; }
  // Null-terminated; valid until the next change.
  const char* CStr() const { return buffer_.c_str(); }
  std::size_t Size() const { return buffer_.size(); }
  std::size_t Capacity() const { return buffer_.capacity(); }
  // Assigns the text. A target gets room to spare the first time (at least MIN_TARGET_ROOM
  // characters, or half again the text), so that a label whose text gains a few characters in
  // play ("x2" after a score) keeps its storage; after that, copying allocates only when a text
  // outgrows it.
  void CopyTo(std::string& target) const {
    if (target.capacity() < std::max(MIN_TARGET_ROOM, buffer_.size())) {
      target.reserve(std::max(MIN_TARGET_ROOM, buffer_.size() + buffer_.size() / 2));
    }
    target.assign(buffer_.data(), buffer_.size());
  }
  static constexpr std::size_t MIN_TARGET_ROOM = 64;

 private:
  // Writes NaN and the infinities; false for a finite value.
  bool AppendNonFinite(float value);
  // A whole number held in a double, with at least `digits` digits.
  void AppendWhole(double whole, int digits);

  std::string buffer_;
};

}  // namespace engine
