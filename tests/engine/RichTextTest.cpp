/*
 * Checks the parser that splits a tagged label into styled runs, the plain-text form of such a
 * label, and sprite sheets loaded from JSON. ParseRichText fills the caller's vector with runs
 * that view the source text, so that text must outlive them. Table rows pair a text with its
 * expected runs, and one test body compares them field by field; separate tests cover buffer
 * reuse, deep nesting and random input. The sprite sheet tests load through the fixture's assets
 * and look at the resulting cells.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Format.h"
#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "engine/text/RichText.h"
#include "engine/text/SpriteSheet.h"
#include "support/EngineFixture.h"

using engine::Color;
using engine::ParseRichText;
using engine::PlainText;
using engine::Rect;
using engine::SpriteSheet;
using engine::TextRun;

namespace {

constexpr float BASE_SIZE = 36;
constexpr Color BASE_COLOR = Color::white();
constexpr Color RED = Color::red();

// The defaults describe plain text in the label's own style, so a row names only what differs:
// {"b"} is unstyled and {"a", 18} changes the size alone. A sprite of -1 means the run is not a
// picture.
struct Expected {
  std::string_view text;
  float size = BASE_SIZE;
  Color color = BASE_COLOR;
  int sprite = -1;
  bool lineBreak = false;
};

// A line break is a run of its own and carries the size in force, so a newline after a size tag of
// 20 needs Break(20). The colour is always the base one, so a break inside a colour tag can't be
// described with this helper.
Expected Break(float size = BASE_SIZE) {
  return {"\n", size, BASE_COLOR, -1, true};
}
Expected Picture(std::string_view tag, int sprite, Color color = BASE_COLOR) {
  return {tag, BASE_SIZE, color, sprite, false};
}

struct ParseCase {
  std::string_view text;
  std::vector<Expected> runs;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ParseCase. It makes a failing row show its text.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class RichTextParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParseTable, SplitsIntoStyledRuns) {
  const ParseCase& c = GetParam();
  std::vector<TextRun> runs;
  ParseRichText(c.text, BASE_SIZE, BASE_COLOR, runs);
  ASSERT_EQ(runs.size(), c.runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TextRun& run = runs[i];
    const Expected& want = c.runs[i];
    EXPECT_EQ(run.text, want.text) << "run " << i;
    EXPECT_FLOAT_EQ(run.size, want.size) << "run " << i;
    EXPECT_EQ(run.color, want.color) << "run " << i;
    EXPECT_EQ(run.sprite, want.sprite) << "run " << i;
    EXPECT_EQ(run.lineBreak, want.lineBreak) << "run " << i;
    // Runs view the parsed text itself.
    EXPECT_GE(run.text.data(), c.text.data()) << "run " << i;
    EXPECT_LE(run.text.data() + run.text.size(), c.text.data() + c.text.size()) << "run " << i;
  }
}

// Size and colour tags yield no run by themselves, so the row that ends in two of them has a
// single run, the score. Where x2 follows, the same tags style it at 18 in red.
INSTANTIATE_TEST_SUITE_P(
    GameLabels, RichTextParseTable,
    testing::Values(ParseCase{"<size=70>LEVEL 12</size>\nCOMPLETED!",
                              {{"LEVEL 12", 70}, Break(), {"COMPLETED!"}}},
                    ParseCase{"<size=60>BONUS LEVEL</size>\nCOMPLETED!",
                              {{"BONUS LEVEL", 60}, Break(), {"COMPLETED!"}}},
                    ParseCase{"150 <sprite=0>", {{"150 "}, Picture("<sprite=0>", 0)}},
                    ParseCase{"+25 <sprite=1>", {{"+25 "}, Picture("<sprite=1>", 1)}},
                    // Tags left open last to the end of the text.
                    ParseCase{"Scores: 00240<size=18><color=\"red\">x2",
                              {{"Scores: 00240"}, {"x2", 18, RED}}},
                    ParseCase{"Scores: 00120<size=18><color=\"red\">", {{"Scores: 00120"}}},
                    ParseCase{"Scores: 00120<size=17.5><color=\"red\">x3",
                              {{"Scores: 00120"}, {"x3", 17.5f, RED}}},
                    ParseCase{"", {}}));

// Tag and colour names ignore case. Eight hex digits end in alpha, so a final 80 gives 128 / 255.
// With a base of 36, 50% is 18, +4 is 40 rather than 22, and -40 would be -4 but is held at 0.
INSTANTIATE_TEST_SUITE_P(
    Tags, RichTextParseTable,
    testing::Values(ParseCase{"<color=red>a</color>b", {{"a", BASE_SIZE, RED}, {"b"}}},
                    ParseCase{"<color='blue'>a", {{"a", BASE_SIZE, Color::blue()}}},
                    ParseCase{"<color=#00ff00>a", {{"a", BASE_SIZE, Color::green()}}},
                    ParseCase{"<color=#FF000080>a", {{"a", BASE_SIZE, {1, 0, 0, 128.0f / 255}}}},
                    ParseCase{"<color=Yellow>a<color=grey>b<color=gray>c",
                              {{"a", BASE_SIZE, {1, 1, 0, 1}},
                               {"b", BASE_SIZE, Color::gray()},
                               {"c", BASE_SIZE, Color::gray()}}},
                    ParseCase{"<color=orange>a<color=purple>b<color=black>c<color=white>d",
                              {{"a", BASE_SIZE, {1, 0.5f, 0, 1}},
                               {"b", BASE_SIZE, {0.5f, 0, 0.5f, 1}},
                               {"c", BASE_SIZE, Color::black()},
                               {"d", BASE_SIZE, Color::white()}}},
                    ParseCase{"<SIZE=20>a</Size>b", {{"a", 20}, {"b"}}},
                    // Relative sizes start from the label's own size.
                    ParseCase{"<size=50%>a<size=+4>b<size=-40>c", {{"a", 18}, {"b", 40}, {"c", 0}}},
                    ParseCase{"<color=red><sprite=12></color>", {Picture("<sprite=12>", 12, RED)}},
                    ParseCase{"a\n\nb", {{"a"}, Break(), Break(), {"b"}}},
                    ParseCase{"<size=20>\n", {Break(20)}},
                    // A closing tag with nothing open is dropped and changes nothing.
                    ParseCase{"a</size></color>b", {{"a"}, {"b"}}}));

// Closing a tag brings back the value beneath it: after the inner size of 20 closes, c is at 50
// again, and d is at 36. In the out-of-order row the size closes first, so b is back at 36 while
// still red.
INSTANTIATE_TEST_SUITE_P(
    Nesting, RichTextParseTable,
    testing::Values(
        ParseCase{"<size=50>a<size=20>b</size>c</size>d", {{"a", 50}, {"b", 20}, {"c", 50}, {"d"}}},
        // Each kind of tag has its own stack, so they may close out of order.
        ParseCase{"<size=50><color=red>a</size>b</color>c",
                  {{"a", 50, RED}, {"b", BASE_SIZE, RED}, {"c"}}},
        ParseCase{
            "<color=red>a<color=blue>b</color>c</color>d",
            {{"a", BASE_SIZE, RED}, {"b", BASE_SIZE, Color::blue()}, {"c", BASE_SIZE, RED}, {"d"}}},
        ParseCase{"<size=70>LEVEL <color=red>12</color></size>\n<sprite=0>",
                  {{"LEVEL ", 70}, {"12", 70, RED}, Break(), Picture("<sprite=0>", 0)}}));

// Everything between the brackets stays as it was typed, in the style around it.
INSTANTIATE_TEST_SUITE_P(
    Malformed, RichTextParseTable,
    testing::Values(
        ParseCase{"<b>bold</b>", {{"<b>bold</b>"}}}, ParseCase{"<size=>x", {{"<size=>x"}}},
        ParseCase{"<size=abc>x", {{"<size=abc>x"}}}, ParseCase{"<size=12", {{"<size=12"}}},
        ParseCase{"<size=20 >x", {{"<size=20 >x"}}}, ParseCase{"<size=nan>x", {{"<size=nan>x"}}},
        ParseCase{"<size=inf>x", {{"<size=inf>x"}}}, ParseCase{"<size=-5%>x", {{"<size=-5%>x"}}},
        ParseCase{"<size>x", {{"<size>x"}}}, ParseCase{"</size=3>x", {{"</size=3>x"}}},
        ParseCase{"<color=#12345>x", {{"<color=#12345>x"}}},
        ParseCase{"<color=#GG0000>x", {{"<color=#GG0000>x"}}},
        ParseCase{"<color=\"red>x", {{"<color=\"red>x"}}},
        ParseCase{"<color=\"red'>x", {{"<color=\"red'>x"}}},
        ParseCase{"<color=mauve>x", {{"<color=mauve>x"}}},
        ParseCase{"<sprite=-1>", {{"<sprite=-1>"}}}, ParseCase{"<sprite=+1>", {{"<sprite=+1>"}}},
        ParseCase{"<sprite=x>", {{"<sprite=x>"}}}, ParseCase{"<sprite=1.5>", {{"<sprite=1.5>"}}},
        ParseCase{"<sprite=99999999999>", {{"<sprite=99999999999>"}}},
        ParseCase{"<sprite>", {{"<sprite>"}}}, ParseCase{"</sprite>", {{"</sprite>"}}},
        ParseCase{"<>", {{"<>"}}}, ParseCase{"</>", {{"</>"}}},
        ParseCase{"a < b > c", {{"a < b > c"}}}, ParseCase{"<<<<", {{"<<<<"}}},
        ParseCase{">>>", {{">>>"}}}, ParseCase{"<size=20\n>x", {{"<size=20"}, Break(), {">x"}}},
        // A stray bracket before a good tag stays, and the tag still counts.
        ParseCase{"<<size=20>x", {{"<"}, {"x", 20}}}, ParseCase{"<size=20>>x", {{">x", 20}}},
        ParseCase{"<color=red><b>x</b>", {{"<b>x</b>", BASE_SIZE, RED}}}));

TEST(RichTextTest, ReusesTheRunsCapacityAndClearsThem) {
  std::vector<TextRun> runs;
  runs.reserve(16);
  // Three runs fit in the 16 reserved, so the address stays the same unless the parser swaps in
  // another buffer. Two runs after the second call, not five, show that the old ones are cleared.
  const TextRun* storage = runs.data();
  ParseRichText("<size=70>LEVEL 12</size>\nCOMPLETED!", BASE_SIZE, BASE_COLOR, runs);
  EXPECT_EQ(runs.size(), 3u);
  ParseRichText("150 <sprite=0>", BASE_SIZE, BASE_COLOR, runs);
  EXPECT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs.data(), storage);
  ParseRichText("", BASE_SIZE, BASE_COLOR, runs);
  EXPECT_TRUE(runs.empty());
}

TEST(RichTextTest, NestingDeeperThanAnyLabelStillParses) {
  std::string text;
  // The letter after each tag forces a run at that depth, so run i has size i + 1 and run 20 has
  // size 21. The hundred closing tags then unwind to the base size for the last run; a stack
  // limited to fewer levels would fail here.
  for (int i = 0; i < 100; ++i) text += "<size=" + std::to_string(i + 1) + ">a";
  for (int i = 0; i < 100; ++i) text += "</size>";
  text += "end";
  std::vector<TextRun> runs;
  ParseRichText(text, BASE_SIZE, BASE_COLOR, runs);
  ASSERT_EQ(runs.size(), 101u);
  EXPECT_FLOAT_EQ(runs[0].size, 1);
  EXPECT_FLOAT_EQ(runs[20].size, 21);
  EXPECT_FLOAT_EQ(runs[99].size, 100);
  EXPECT_EQ(runs[100].text, "end");
  EXPECT_FLOAT_EQ(runs[100].size, BASE_SIZE);
}

struct PlainCase {
  std::string_view rich;
  std::string_view plain;
};

class RichTextPlainTable : public testing::TestWithParam<PlainCase> {};

TEST_P(RichTextPlainTable, KeepsWhatAReaderSees) {
  EXPECT_EQ(PlainText(GetParam().rich), GetParam().plain);
}

// Each picture becomes three bytes, so two side by side give six. Unknown tags stay as typed,
// while a closing size tag is removed even when it has nothing to close.
INSTANTIATE_TEST_SUITE_P(
    Labels, RichTextPlainTable,
    testing::Values(PlainCase{"<size=70>LEVEL 12</size>\nCOMPLETED!", "LEVEL 12\nCOMPLETED!"},
                    PlainCase{"150 <sprite=0>", "150 \xEF\xBF\xBC"},
                    PlainCase{"<sprite=3><sprite=4>", "\xEF\xBF\xBC\xEF\xBF\xBC"},
                    PlainCase{"Scores: 00240<size=18><color=\"red\">x2", "Scores: 00240x2"},
                    PlainCase{"a<b>c</size>d", "a<b>cd"}, PlainCase{"", ""}));

// Random soup of tag pieces: the parser must end, and its runs must be ordered, disjoint pieces
// of the text that leave out only whole recognised tags.
TEST(RichTextTest, AnyTextParsesIntoOrderedPiecesOfItself) {
  // Loose parts stand beside whole tags so that joins can form a valid tag, such as an opening
  // bracket, size, =, 12 and a closing bracket, as well as near misses.
  static constexpr std::string_view PIECES[] = {
      "<",     ">",      "/",         "=",       "#",           "\"",       "'",          "size",
      "color", "sprite", "red",       "12",      "50%",         "+",        "-",          "\n",
      "x",     " ",      "<size=20>", "</size>", "<color=red>", "</color>", "<sprite=1>", "FF"};
  // The fixed seed repeats the same texts on each run. The C++ standard sets mt19937's output but
  // not that of the distributions, so another standard library may build different texts.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(PIECES) - 1);
  std::uniform_int_distribution<int> length(0, 24);
  std::vector<TextRun> runs;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += PIECES[piece(random)];
    // Until this call clears them, the runs still view the previous round's text, which is already
    // destroyed, so nothing may read them before it.
    ParseRichText(text, BASE_SIZE, BASE_COLOR, runs);
    // Marks the end of the last run checked. A run may not start before it, which rules out
    // overlap and disorder; one that starts later must have skipped something that begins with a
    // bracket.
    const char* cursor = text.data();
    for (const TextRun& run : runs) {
      ASSERT_FALSE(run.text.empty()) << text;
      ASSERT_GE(run.text.data(), cursor) << text;
      // What is skipped between runs is always a tag.
      if (run.text.data() > cursor) {
        ASSERT_EQ(*cursor, '<') << text;
      }
      cursor = run.text.data() + run.text.size();
      ASSERT_LE(cursor, text.data() + text.size()) << text;
    }
    // A picture's three bytes replace a tag of ten or more.
    ASSERT_LE(PlainText(text).size(), text.size()) << text;
  }
}

// --- sprite sheets ---

class RichTextSpriteSheetTest : public testsupport::EngineFixture {
 protected:
  // Registers a texture built in memory before any sheet is loaded, so that the path in the JSON
  // finds it. Ownership moves to the assets; texture_ is a plain pointer kept for comparing.
  RichTextSpriteSheetTest() {
    auto texture = std::make_unique<engine::Texture>();
    texture->sourcePath = "textures/currency.png";
    texture->width = 256;
    texture->height = 128;
    texture_ =
        static_cast<engine::Texture*>(assets_.Adopt("textures/currency.png", std::move(texture)));
  }

  // Gives null if the asset is null or of another type, so callers assert on the result before
  // using it.
  SpriteSheet* LoadSheet(const std::string& json) {
    return dynamic_cast<SpriteSheet*>(AddAsset("ui/currency.sheet.json", json));
  }

  engine::Texture* texture_ = nullptr;
};

TEST_F(RichTextSpriteSheetTest, LoadsFromItsDataFile) {
  SpriteSheet* sheet = LoadSheet(R"({"type": "SpriteSheet", "texture": "textures/currency.png",
      "columns": 4, "rows": 2, "names": ["coin", "gem", "dollar", "score"]})");
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(assets_.errors().empty());
  EXPECT_EQ(sheet->texture.get(), texture_);
  // Four columns by two rows make 8 cells although only 4 have names; the names don't set the
  // count.
  EXPECT_EQ(sheet->count(), 8);
  EXPECT_EQ(sheet->names.size(), 4u);
  EXPECT_EQ(sheet->IndexOf("dollar"), 2);
  EXPECT_EQ(sheet->IndexOf("ruby"), -1);
  EXPECT_EQ(sheet->name(), "currency");
}

TEST_F(RichTextSpriteSheetTest, CellsRunLeftToRightFromTheTopRow) {
  SpriteSheet* sheet = LoadSheet(R"({"type": "SpriteSheet", "texture": "textures/currency.png",
      "columns": 4, "rows": 2})");
  ASSERT_NE(sheet, nullptr);
  // v grows upwards, so the top row has the upper half of the texture.
  EXPECT_EQ(sheet->CellUv(0), (Rect{0, 0.5f, 0.25f, 0.5f}));
  // Cell i sits in column i % 4 and row i / 4. Cell 1 thus starts at u = 0.25, and cell 7, in
  // column 3 of the lower row, at u = 0.75 and v = 0.
  EXPECT_EQ(sheet->CellUv(1), (Rect{0.25f, 0.5f, 0.25f, 0.5f}));
  EXPECT_EQ(sheet->CellUv(3), (Rect{0.75f, 0.5f, 0.25f, 0.5f}));
  EXPECT_EQ(sheet->CellUv(4), (Rect{0, 0, 0.25f, 0.5f}));
  EXPECT_EQ(sheet->CellUv(7), (Rect{0.75f, 0, 0.25f, 0.5f}));
  EXPECT_EQ(sheet->CellUv(-1), Rect{});
  EXPECT_EQ(sheet->CellUv(8), Rect{});
}

TEST_F(RichTextSpriteSheetTest, SingleCellSheetCoversTheWholeTexture) {
  SpriteSheet* sheet = LoadSheet(R"({"type": "SpriteSheet", "texture": "textures/currency.png"})");
  ASSERT_NE(sheet, nullptr);
  // Columns and rows left out of the JSON count as one each.
  EXPECT_EQ(sheet->count(), 1);
  EXPECT_EQ(sheet->CellUv(0), (Rect{0, 0, 1, 1}));
}

TEST_F(RichTextSpriteSheetTest, BrokenGridHasNoCellsAndSaysSo) {
  // Created before the load so that the error logged there is counted. The total of one at the end
  // also shows that count() and CellUv() add no errors of their own.
  engine::LogCapture capture;
  SpriteSheet* sheet = LoadSheet(R"({"type": "SpriteSheet", "texture": "textures/currency.png",
      "columns": 0, "rows": 2})");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->count(), 0);
  EXPECT_EQ(sheet->CellUv(0), Rect{});
  EXPECT_EQ(capture.CountLevel(engine::LogLevel::Error), 1);
}

}  // namespace
