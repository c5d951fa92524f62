/*
 * Checks the exact text StringBuilder produces and how it handles its storage. Number formatting
 * is table driven: a FormatCase names a format, Write runs the matching append on a new builder,
 * and one parameterized test compares the text for the rows of the suites below. The remaining
 * tests chain calls into whole labels and check that a buffer, once grown, is reused. They compare
 * data pointers for that, so the order of growing, reading the pointer and rebuilding matters.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/text/StringBuilder.h"

using engine::StringBuilder;

namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float INFINITE = std::numeric_limits<float>::infinity();

// Printed as a number when a row fails: 0 is Decimal, 1 is F0, 2 is ZeroPadded and 3 is Truncated.
// A new value also needs its own case in Write.
enum class Format { Decimal, F0, ZeroPadded, Truncated };

struct FormatCase {
  Format format;
  float value;
  const char* expected;
  int digits = 5;  // ZeroPadded only
};

std::string Write(const FormatCase& c) {
  StringBuilder builder;
  switch (c.format) {
    case Format::Decimal:
      builder.AppendDecimal(c.value);
      break;
    case Format::F0:
      builder.AppendF0(c.value);
      break;
    case Format::ZeroPadded:
      builder.AppendZeroPadded(c.value, c.digits);
      break;
    case Format::Truncated:
      builder.AppendTruncated(c.value);
      break;
  }
  // View refers to the builder's own text, and the builder ends with this function, so the result
  // has to be copied out.
  return std::string(builder.View());
}

// Has no state of its own. The suites below share its single test body, and their first argument
// becomes the prefix of the test names, which helps when filtering.
class StringBuilderFormatTable : public testing::TestWithParam<FormatCase> {};

TEST_P(StringBuilderFormatTable, WritesTheExpectedText) {
  const FormatCase c = GetParam();
  EXPECT_EQ(Write(c), c.expected) << "format " << static_cast<int>(c.format) << ", value "
                                  << c.value << ", digits " << c.digits;
}

// Decimal expects digits that read back as the same float, without an exponent: 1/3 gives
// 0.33333334 and 1e-7 is spelled out. Large whole values are written exactly: 123456790 would read
// back as the same float, but 123456792 is expected. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Decimal, StringBuilderFormatTable,
    testing::Values(
        FormatCase{Format::Decimal, 0.0f, "0"}, FormatCase{Format::Decimal, -0.0f, "0"},
        FormatCase{Format::Decimal, 18.0f, "18"}, FormatCase{Format::Decimal, 17.5f, "17.5"},
        FormatCase{Format::Decimal, -0.25f, "-0.25"}, FormatCase{Format::Decimal, 0.1f, "0.1"},
        FormatCase{Format::Decimal, 1.0f / 3, "0.33333334"},
        FormatCase{Format::Decimal, 123456.789f, "123456.79"},
        FormatCase{Format::Decimal, 16777216.0f, "16777216"},
        FormatCase{Format::Decimal, 16777215.0f, "16777215"},
        FormatCase{Format::Decimal, -16777215.0f, "-16777215"},
        FormatCase{Format::Decimal, 16777218.0f, "16777218"},
        FormatCase{Format::Decimal, 123456792.0f, "123456792"},
        FormatCase{Format::Decimal, 1e-7f, "0.0000001"},
        FormatCase{Format::Decimal, 1e20f, "100000002004087734272"},
        FormatCase{Format::Decimal, -FLT_MAX, "-340282346638528859811704183484516925440"},
        FormatCase{Format::Decimal, NOT_A_NUMBER, "NaN"},
        FormatCase{Format::Decimal, INFINITE, "Infinity"},
        FormatCase{Format::Decimal, -INFINITE, "-Infinity"}));

// F0 rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even would
// give 2 and -2. A result of zero has no minus sign, as with -0.4. The large rows go past 32-bit
// integers, then to 2^53, 2^54 and 1e20, which no 64-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    F0, StringBuilderFormatTable,
    testing::Values(FormatCase{Format::F0, 0.0f, "0"}, FormatCase{Format::F0, 0.4f, "0"},
                    FormatCase{Format::F0, -0.4f, "0"}, FormatCase{Format::F0, 0.5f, "1"},
                    FormatCase{Format::F0, 1.5f, "2"}, FormatCase{Format::F0, 2.5f, "3"},
                    FormatCase{Format::F0, -0.5f, "-1"}, FormatCase{Format::F0, -2.5f, "-3"},
                    // Just under a half must not be pushed over it by adding 0.5 in float.
                    FormatCase{Format::F0, 0.49999997f, "0"}, FormatCase{Format::F0, 9.99f, "10"},
                    FormatCase{Format::F0, 240.0f, "240"}, FormatCase{Format::F0, -123.5f, "-124"},
                    FormatCase{Format::F0, 8388607.5f, "8388608"},
                    FormatCase{Format::F0, 3e9f, "3000000000"},
                    FormatCase{Format::F0, 4294967296.0f, "4294967296"},
                    FormatCase{Format::F0, -9007199254740992.0f, "-9007199254740992"},
                    FormatCase{Format::F0, 18014398509481984.0f, "18014398509481984"},
                    FormatCase{Format::F0, 1e20f, "100000002004087734272"},
                    FormatCase{Format::F0, NOT_A_NUMBER, "NaN"},
                    FormatCase{Format::F0, INFINITE, "Infinity"},
                    FormatCase{Format::F0, -INFINITE, "-Infinity"}));

// The digit count is a minimum, and the sign comes on top: -42 with 5 digits is -00042. Rounding
// comes first, as in F0, so 99999.5 becomes 100000 and runs to six digits. A count of 0 or below
// still writes one digit, and NaN and the infinities are not padded.
INSTANTIATE_TEST_SUITE_P(ZeroPadded, StringBuilderFormatTable,
                         testing::Values(FormatCase{Format::ZeroPadded, 240.0f, "00240"},
                                         FormatCase{Format::ZeroPadded, 0.0f, "00000"},
                                         FormatCase{Format::ZeroPadded, 120.5f, "00121"},
                                         FormatCase{Format::ZeroPadded, 2.5f, "00003"},
                                         FormatCase{Format::ZeroPadded, 1.5f, "00002"},
                                         FormatCase{Format::ZeroPadded, 0.5f, "00001"},
                                         FormatCase{Format::ZeroPadded, -42.0f, "-00042"},
                                         FormatCase{Format::ZeroPadded, -0.4f, "00000"},
                                         FormatCase{Format::ZeroPadded, 99999.5f, "100000"},
                                         FormatCase{Format::ZeroPadded, 123456.0f, "123456"},
                                         FormatCase{Format::ZeroPadded, 7.0f, "007", 3},
                                         FormatCase{Format::ZeroPadded, 7.0f, "7", 1},
                                         FormatCase{Format::ZeroPadded, 7.0f, "7", 0},
                                         FormatCase{Format::ZeroPadded, 0.0f, "0", -3},
                                         FormatCase{Format::ZeroPadded, 3e9f, "3000000000"},
                                         FormatCase{Format::ZeroPadded, NOT_A_NUMBER, "NaN"},
                                         FormatCase{Format::ZeroPadded, INFINITE, "Infinity"},
                                         FormatCase{Format::ZeroPadded, -INFINITE, "-Infinity"}));

// Truncation drops the fraction toward zero, so -1.5 gives -1 and -0.5 gives 0 without a sign.
// 0.99999994 is the largest float below 1 and must not round up; 2147483648 is one more than
// INT_MAX.
INSTANTIATE_TEST_SUITE_P(Truncated, StringBuilderFormatTable,
                         testing::Values(FormatCase{Format::Truncated, 0.0f, "0"},
                                         FormatCase{Format::Truncated, 9.99f, "9"},
                                         FormatCase{Format::Truncated, -1.5f, "-1"},
                                         FormatCase{Format::Truncated, -0.5f, "0"},
                                         FormatCase{Format::Truncated, 2.5f, "2"},
                                         FormatCase{Format::Truncated, 0.99999994f, "0"},
                                         FormatCase{Format::Truncated, 2147483648.0f, "2147483648"},
                                         FormatCase{Format::Truncated, -1e20f,
                                                    "-100000002004087734272"},
                                         FormatCase{Format::Truncated, NOT_A_NUMBER, "NaN"},
                                         FormatCase{Format::Truncated, INFINITE, "Infinity"},
                                         FormatCase{Format::Truncated, -INFINITE, "-Infinity"}));

TEST(StringBuilderTest, WritesIntegersInPlainDecimal) {
  StringBuilder builder;
  // INT_MIN is the hard case: its magnitude, 2147483648, does not fit in an int, so it cannot
  // simply be negated. The spaces also show that a char is appended as a character and not as its
  // code.
  builder.Append(0).Append(' ').Append(-7).Append(' ').Append(INT_MAX).Append(' ').Append(INT_MIN);
  EXPECT_EQ(builder.View(), "0 -7 2147483647 -2147483648");
}

TEST(StringBuilderTest, ChainsTheGamesLabels) {
  StringBuilder builder;
  // Called without a digit count, AppendZeroPadded pads to five: 240.4 rounds to 240 and becomes
  // 00240. The size is 36 * 0.5 = 18, written without a decimal point.
  builder.Clear().Append("Scores: ").AppendZeroPadded(240.4f).Append("<size=");
  builder.AppendDecimal(36 * 0.5f).Append("><color=\"red\">").Append('x').Append(2);
  EXPECT_EQ(builder.View(), "Scores: 00240<size=18><color=\"red\">x2");
  EXPECT_EQ(builder.Size(), builder.View().size());
  EXPECT_STREQ(builder.CStr(), "Scores: 00240<size=18><color=\"red\">x2");

  builder.Clear().Append('+').AppendTruncated(25.9f).Append(" <sprite=1>");
  EXPECT_EQ(builder.View(), "+25 <sprite=1>");
  builder.Clear();
  EXPECT_EQ(builder.Size(), 0u);
  // After Clear the C string must be empty too, so the terminator has to move along with the size.
  EXPECT_STREQ(builder.CStr(), "");
}

TEST(StringBuilderTest, RebuildingWithinTheGrownBufferKeepsItsStorage) {
  StringBuilder builder(8);
  // The longest text first, so that the buffer reaches its final size.
  builder.Append("<size=70>LEVEL ").Append(INT_MIN).Append("</size>\nCOMPLETED!");
  builder.AppendDecimal(-FLT_MAX);
  // Read only after the last append of the long text, because growing may move the buffer. That
  // text has 15 + 11 + 18 + 40 = 84 characters, well above what a round of the loop writes.
  const char* storage = builder.CStr();
  const std::size_t capacity = builder.Capacity();

  std::string label;
  // With this much room reserved, CopyTo has no reason to allocate, so a changed data pointer
  // means that it replaced the string's storage.
  label.reserve(capacity);
  const char* labelStorage = label.data();
  for (int i = 0; i < 500; ++i) {
    // Runs from -300 to about 383.6 and changes sign at i = 219, so the labels vary in length and
    // sign while the storage must stay put.
    const float value = static_cast<float>(i) * 1.37f - 300;
    builder.Clear().Append("Scores: ").AppendZeroPadded(value).Append(' ').AppendF0(value);
    builder.Append(' ').AppendTruncated(value).Append(' ').AppendDecimal(value).Append(i);
    builder.CopyTo(label);
    ASSERT_EQ(builder.CStr(), storage) << i;
    ASSERT_EQ(builder.Capacity(), capacity) << i;
    ASSERT_EQ(label.data(), labelStorage) << i;
    ASSERT_EQ(label, builder.View());
  }
}

TEST(StringBuilderTest, CopyToReplacesTheWholeTarget) {
  StringBuilder builder;
  std::string target = "a much longer previous label text";
  builder.Append("150 <sprite=0>").CopyTo(target);
  EXPECT_EQ(target, "150 <sprite=0>");
  // Copying an empty builder must empty the target, not leave it as it was.
  builder.Clear().CopyTo(target);
  EXPECT_EQ(target, "");
}

TEST(StringBuilderTest, CopyToLeavesRoomForATextThatGrowsALittle) {
  // A score label: first without the multiplier, then with it, then longer numbers.
  struct Case {
    std::string first, later;
  };
  // The second text is longer each time: 35 to 37 characters, 12 to 18, and 100 to 150. A string
  // sized exactly for the first text could have to move for the second, so the first CopyTo must
  // already leave spare room.
  const Case cases[] = {
      {"Scores: 01642<size=17><color=\"red\">", "Scores: 01642<size=17><color=\"red\">x2"},
      {"7 <sprite=3>", "1234567 <sprite=3>"},
      {std::string(100, 'a'), std::string(150, 'b')},
  };
  for (const Case& c : cases) {
    StringBuilder builder;
    std::string label;
    builder.Append(c.first).CopyTo(label);
    const char* storage = label.data();
    builder.Clear().Append(c.later).CopyTo(label);
    EXPECT_EQ(label, c.later);
    EXPECT_EQ(label.data(), storage) << c.first;
  }
}

TEST(StringBuilderTest, SharedIsOneBuilder) {
  StringBuilder& shared = StringBuilder::Shared();
  shared.Clear().Append("shared");
  EXPECT_EQ(&StringBuilder::Shared(), &shared);
  // The second call sees the text of the first, so whoever takes the shared builder has to clear
  // it before writing. The test clears it at the end so as to leave no text behind.
  EXPECT_EQ(StringBuilder::Shared().View(), "shared");
  shared.Clear();
}

}  // namespace
