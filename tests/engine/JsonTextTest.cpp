// The JSON text reader must give what nlohmann's parser gives, value for value and message for
// message: each case is read both ways and compared, down to the kind of every number.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/JsonText.h"

namespace {

using Json = nlohmann::ordered_json;

// Equal values of equal kinds in equal order: nlohmann's own == takes 1 and 1u, or two objects
// with their keys in another order, as equal.
testing::AssertionResult SameTree(const Json& a, const Json& b, const std::string& path = "") {
  if (a.type() != b.type()) {
    return testing::AssertionFailure() << path << ": " << a.type_name() << " vs " << b.type_name();
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return testing::AssertionFailure() << path << ": sizes differ";
    auto ib = b.begin();
    for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key()) {
        return testing::AssertionFailure() << path << ": key " << ia.key() << " vs " << ib.key();
      }
      if (auto same = SameTree(ia.value(), ib.value(), path + "/" + ia.key()); !same) return same;
    }
    return testing::AssertionSuccess();
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return testing::AssertionFailure() << path << ": sizes differ";
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (auto same = SameTree(a[i], b[i], path + "/" + std::to_string(i)); !same) return same;
    }
    return testing::AssertionSuccess();
  }
  if (a != b) return testing::AssertionFailure() << path << ": " << a.dump() << " vs " << b.dump();
  return testing::AssertionSuccess();
}

// Reads `text` both ways; the failure says how they differ.
testing::AssertionResult ReadsAsNlohmann(const std::string& text) {
  Json ours;
  std::string error;
  engine::JsonTextOutcome outcome = engine::ParseJsonText(text, 256, ours, error);
  Json theirs;
  std::string theirError;
  try {
    theirs = Json::parse(text);
  } catch (const Json::exception& e) {
    theirError = e.what();
  }
  if (!theirError.empty()) {
    if (outcome != engine::JsonTextOutcome::Invalid) {
      return testing::AssertionFailure() << "read, but nlohmann says: " << theirError;
    }
    if (error != theirError) {
      return testing::AssertionFailure() << "message \"" << error << "\" vs \"" << theirError << "\"";
    }
    return testing::AssertionSuccess();
  }
  if (outcome != engine::JsonTextOutcome::Parsed) {
    return testing::AssertionFailure() << "refused (" << error << "), nlohmann reads it";
  }
  return SameTree(ours, theirs);
}

TEST(JsonText, ReadsAsNlohmannDoes) {
  const std::string cases[] = {
      // Values and containers.
      R"({"type": "Prefab", "root": {"name": "A", "children": [], "components": [{}]}})",
      R"([true, false, null, "x", 1, -1, 1.5, [], {}, [[]], {"a": {"b": [1, {"c": null}]}}])",
      "\t\r\n 7 \n", "\"alone\"", "null", "[1,2 , 3 ]",
      // Numbers: kinds, edges of 64 bits, rounding, the grammar's corners.
      "[0, -0, 0.0, -0.0, 18446744073709551615, 18446744073709551616, 9223372036854775807]",
      "[-9223372036854775808, -9223372036854775809, 1e400, -1e400, 1e-400, 4.9e-324, 2.2250738585072014e-308]",
      "[0.1, 0.30000000000000004, 1E5, 1e+5, 1e-5, -1.5e-3, 123456789012345678901234567890, 3.4028235e38]",
      "01", "1.", ".5", "-", "-a", "1e", "1e+", "+1", "0x10", "1.5.2", "[1,]", "NaN", "Infinity",
      // Strings: escapes, UTF-8 of every length, what UTF-8 forbids, control characters.
      R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9", "\ud83c\udfb9", "\ud83c", "\u12", "\x"])",
      "[\"\xc3\xa9\", \"\xe2\x82\xac\", \"\xf0\x9f\x8e\xb9\", \"\x7f\"]",
      "\"\xc0\x80\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe0\x9f\xbf\"", "\"\xc3\"",
      "\"\xff\"", "\"\x80\"", "\"a\tb\"", std::string("\"a\0b\"", 5), "\"open",
      // Keys: repeated, empty, escaped.
      R"({"a": 1, "b": 2, "a": 3})", R"({"": 0, "a\nb": 1})",
      // Structure errors, a byte order mark, trailing text, nothing at all.
      "", " ", "{", "}", "[", "{\"a\" 1}", "{\"a\": }", "{a: 1}", "{\"a\": 1,}", "[1] [2]",
      "\xef\xbb\xbf{\"a\": 1}", "\xef\xbb{}", "tru", "nul", "falsey", "[true false]", "//\n1",
  };
  for (const std::string& text : cases) EXPECT_TRUE(ReadsAsNlohmann(text)) << "text: " << text;
}

// What an asset usually holds is read by the direct builder, not handed on.
TEST(JsonText, CommonTextIsBuiltDirectly) {
  const std::string cases[] = {
      R"({"type": "Prefab", "root": {"name": "A", "children": [], "components": [{}]}})",
      R"([true, false, null, "x", 1, -1, 1.5, -0.25e-3, 1E5, 18446744073709551615, -9223372036854775808])",
      "[\"a\\\"b\\n\", \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9\"]",
  };
  for (const std::string& text : cases) {
    Json out;
    EXPECT_TRUE(engine::ParseJsonTextDirectly(text, 256, out)) << text;
  }
}

// Damaged copies of a small record, as a bad edit or a cut-off write leaves them: a byte
// changed, dropped or doubled, or the text cut short.
TEST(JsonText, DamagedTextReadsAsNlohmannDoes) {
  const std::string sound =
      "{\"type\": \"Prefab\", \"root\": {\"name\": \"K\\/ey \\\"1\\\"\", \"layer\": 3, "
      "\"position\": [0.5, -1e-3, 12], \"components\": [{\"type\": \"Key\", \"on\": true, "
      "\"ref\": null, \"big\": 18446744073709551615, \"text\": \"\xc3\xa9\\t\"}], \"children\": []}}";
  const std::string bytes = "{}[]\",:\\ 0123456789-+.eEtfnu\x80\xc3\xff\x01";
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::string text = sound;
    const std::size_t at = random() % text.size();
    switch (random() % 4) {
      case 0: text[at] = bytes[random() % bytes.size()]; break;
      case 1: text.erase(at, 1); break;
      case 2: text.insert(at, 1, text[at]); break;
      case 3: text.resize(at); break;
    }
    ASSERT_TRUE(ReadsAsNlohmann(text)) << "text: " << text;
  }
}

TEST(JsonText, NestingPastTheLimitIsRefusedByTheBracketCount) {
  struct Case {
    std::string text;
    engine::JsonTextOutcome outcome;
  };
  const Case cases[] = {
      {"[[[]]]", engine::JsonTextOutcome::Parsed},
      {R"({"a": [{"b": 1}]})", engine::JsonTextOutcome::Parsed},
      {"[[[[]]]]", engine::JsonTextOutcome::TooDeep},
      {R"({"a": [{"b": [1]}]})", engine::JsonTextOutcome::TooDeep},
      {"[[[[", engine::JsonTextOutcome::TooDeep},           // not JSON either: too deep says more
      {R"(["[[[[", "]]]]"])", engine::JsonTextOutcome::Parsed},  // brackets in strings do not count
      {"[[[x", engine::JsonTextOutcome::Invalid},
  };
  for (const Case& c : cases) {
    Json out;
    std::string error;
    EXPECT_EQ(engine::ParseJsonText(c.text, 3, out, error), c.outcome) << c.text;
  }
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  Json out;
  std::string error;
  EXPECT_EQ(engine::ParseJsonText(deep, 256, out, error), engine::JsonTextOutcome::TooDeep);
}

TEST(JsonText, EveryShippedAssetReadsAsNlohmannDoes) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(PIANOPATH_ASSETS_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(ReadsAsNlohmann(text.str())) << entry.path();
    Json direct;
    EXPECT_TRUE(engine::ParseJsonTextDirectly(text.str(), 256, direct)) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 10);
}

}  // namespace
