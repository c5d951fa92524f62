#include "engine/text/StringBuilder.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace engine {

namespace {

// Room for any int, and for any float written in full: FLT_MAX has 39 digits, the smallest
// subnormal 45 decimals after "0.".
constexpr std::size_t NUMBER_CHARS = 64;

}  // namespace

StringBuilder::StringBuilder(std::size_t capacity) {
  buffer_.reserve(capacity);
}

StringBuilder& StringBuilder::Shared() {
  static thread_local StringBuilder shared(256);
  return shared;
}

StringBuilder& StringBuilder::Clear() {
  buffer_.clear();
  return *this;
}

StringBuilder& StringBuilder::Append(std::string_view text) {
  buffer_.append(text);
  return *this;
}

StringBuilder& StringBuilder::Append(char c) {
  buffer_.push_back(c);
  return *this;
}

StringBuilder& StringBuilder::Append(int value) {
  char digits[NUMBER_CHARS];
  const auto result = std::to_chars(digits, digits + NUMBER_CHARS, value);
  buffer_.append(digits, result.ptr);
  return *this;
}

bool StringBuilder::AppendNonFinite(float value) {
  if (std::isnan(value)) {
    buffer_.append("NaN");
  } else if (std::isinf(value)) {
    buffer_.append(value < 0 ? "-Infinity" : "Infinity");
  } else {
    return false;
  }
  return true;
}

void StringBuilder::AppendWhole(double whole, int digits) {
  if (whole == 0) whole = 0;  // drops the sign of a negative zero
  if (whole < 0) {
    buffer_.push_back('-');
    whole = -whole;
  }
  char text[NUMBER_CHARS];
  // Precision 0 on a whole value writes its exact digits; the rounding was done before. Below
  // 2^53 the value is exactly an integer of 64 bits, whose digits are the same and far cheaper
  // to write (a score or a frame rate, every frame).
  constexpr double EXACT_INTEGERS = 9007199254740992.0;
  const auto result =
      whole < EXACT_INTEGERS
          ? std::to_chars(text, text + NUMBER_CHARS, static_cast<std::uint64_t>(whole))
          : std::to_chars(text, text + NUMBER_CHARS, whole, std::chars_format::fixed, 0);
  const auto length = static_cast<int>(result.ptr - text);
  if (digits > length) buffer_.append(static_cast<std::size_t>(digits - length), '0');
  buffer_.append(text, result.ptr);
}

StringBuilder& StringBuilder::AppendDecimal(float value) {
  if (AppendNonFinite(value)) return *this;
  if (value == 0) value = 0;
  // A whole float below 2^24 lies among floats at most 1 apart, so no shorter text reads back as
  // it: the shortest text is its integer digits (a label's half font size, every frame).
  constexpr float EXACT_INTEGERS = 16777216.0f;
  if (std::fabs(value) < EXACT_INTEGERS && value == std::trunc(value)) {
    return Append(static_cast<int>(value));
  }
  char text[NUMBER_CHARS];
  // Fixed notation without a precision is the shortest text that reads back as the float.
  const auto result = std::to_chars(text, text + NUMBER_CHARS, value, std::chars_format::fixed);
  buffer_.append(text, result.ptr);
  return *this;
}

StringBuilder& StringBuilder::AppendF0(float value) {
  if (!AppendNonFinite(value)) AppendWhole(std::round(static_cast<double>(value)), 1);
  return *this;
}

StringBuilder& StringBuilder::AppendZeroPadded(float value, int digits) {
  if (!AppendNonFinite(value)) AppendWhole(std::round(static_cast<double>(value)), digits);
  return *this;
}

StringBuilder& StringBuilder::AppendTruncated(float value) {
  if (!AppendNonFinite(value)) AppendWhole(std::trunc(static_cast<double>(value)), 1);
  return *this;
}

}  // namespace engine
