/*
 * Cuts a label's text into styled runs in one left-to-right scan. Plain characters gather in a
 * pending stretch, which becomes a run when a line break, a recognised tag or the end of the text
 * is reached. Sizes and colours sit on separate stacks, and a run takes the tops of both when it
 * is emitted, so the pending stretch has to be flushed before a tag changes either stack. Tags
 * that fail to parse touch neither the stacks nor the output. The plain-text form is built from
 * the same runs.
 */
#include "engine/text/RichText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "engine/text/AsciiCase.h"

namespace engine {

namespace {

// Deeper nesting than this keeps working, but closing the extra levels restores the deepest
// remembered style rather than the exact one. No label comes near it.
constexpr int MAX_NESTING = 32;

// U+FFFC OBJECT REPLACEMENT CHARACTER in UTF-8.
constexpr std::string_view SPRITE_PLACEHOLDER = "\xEF\xBF\xBC";

// Slot 0 keeps the base style: Push raises the depth before it writes, so it writes to slot 1 or
// higher.
template <class T>
class StyleStack {
 public:
  explicit StyleStack(T base) { values_[0] = base; }

  T Top() const { return values_[std::min(depth_, MAX_NESTING - 1)]; }
  void Push(T value) {
    ++depth_;
    values_[std::min(depth_, MAX_NESTING - 1)] = value;
  }
  // The depth counts on past the array, so 40 opening tags still need 40 closing ones to get back
  // to the base.
  void Pop() {
    if (depth_ > 0) --depth_;
  }

 private:
  T values_[MAX_NESTING];
  int depth_ = 0;
};

// `"red"` and `'red'` mean `red`; a quote left open makes the tag malformed.
std::optional<std::string_view> Unquote(std::string_view value) {
  if (value.empty()) return std::nullopt;
  const char first = value.front();
  if (first != '"' && first != '\'') return value;
  // The length test stops a lone quote from serving as both the opening and the closing one.
  if (value.size() < 2 || value.back() != first) return std::nullopt;
  value = value.substr(1, value.size() - 2);
  if (value.find(first) != std::string_view::npos) return std::nullopt;
  return value;
}

// The whole text must be a number, so "12px" fails. from_chars also reads "inf", "nan" and a
// leading minus, which the last test turns away.
std::optional<float> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  float value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

// Relative sizes start from the label's base size, not the enclosing tag's. With base 20, "150%"
// gives 30, "+4" gives 24 and "-25" stops at 0; a second "50%" nested in the first still gives 10.
std::optional<float> ParseSize(std::string_view value, float baseSize) {
  if (value.empty()) return std::nullopt;
  if (value.back() == '%') {
    const std::optional<float> percent = ParseNumber(value.substr(0, value.size() - 1));
    if (!percent) return std::nullopt;
    return baseSize * *percent / 100;
  }
  if (value.front() == '+' || value.front() == '-') {
    const std::optional<float> offset = ParseNumber(value.substr(1));
    if (!offset) return std::nullopt;
    return std::max(0.0f, value.front() == '+' ? baseSize + *offset : baseSize - *offset);
  }
  return ParseNumber(value);
}

std::optional<Color> ParseColor(std::string_view value) {
  if (!value.empty() && value.front() == '#') return Color::FromHex(value);
  struct Named {
    std::string_view name;
    Color color;
  };
  static constexpr Named NAMED[] = {
      {"red", Color::red()},
      {"green", Color::green()},
      {"blue", Color::blue()},
      {"white", Color::white()},
      {"black", Color::black()},
      {"yellow", {1.0f, 1.0f, 0.0f, 1.0f}},
      {"orange", {1.0f, 0.5f, 0.0f, 1.0f}},
      {"purple", {0.5f, 0.0f, 0.5f, 1.0f}},
      {"grey", Color::gray()},
      {"gray", Color::gray()},
  };
  for (const Named& named : NAMED) {
    if (EqualsIgnoringCase(value, named.name)) return named.color;
  }
  return std::nullopt;
}

std::optional<int> ParseSprite(std::string_view value) {
  // A negative index has to be refused here, since TextRun uses -1 to mean that a run is no
  // sprite.
  if (value.empty() || value.front() == '-' || value.front() == '+') return std::nullopt;
  int index = 0;
  const auto result = std::from_chars(value.data(), value.data() + value.size(), index);
  if (result.ec != std::errc() || result.ptr != value.data() + value.size()) return std::nullopt;
  return index;
}

class Parser {
 public:
  Parser(std::string_view text, float baseSize, Color baseColor, std::vector<TextRun>& out)
      : text_(text), baseSize_(baseSize), sizes_(baseSize), colors_(baseColor), out_(out) {}

  // The text from literalStart up to i is what has been read but not yet emitted.
  void Run() {
    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i < text_.size()) {
      const char c = text_[i];
      if (c == '\n') {
        Flush(literalStart, i);
        // The break carries the style in force, from which the layout can give an empty line its
        // height. The returned reference is used at once because the next push_back may move the
        // runs.
        Emit(text_.substr(i, 1)).lineBreak = true;
        literalStart = ++i;
        continue;
      }
      if (c == '<') {
        // A tag runs to the first '>'; another '<' first means this one is a plain character.
        const std::size_t end = text_.find_first_of("<>", i + 1);
        if (end != std::string_view::npos && text_[end] == '>') {
          const std::string_view tag = text_.substr(i, end + 1 - i);
          if (Apply(tag, literalStart, i)) {
            literalStart = i = end + 1;
            continue;
          }
        }
      }
      // After a refused tag the scan moves on by one character and leaves literalStart alone, so
      // "a<b>c" ends up as one run and a real tag later in the text is still found.
      ++i;
    }
    Flush(literalStart, text_.size());
  }

 private:
  TextRun& Emit(std::string_view text) {
    out_.push_back(TextRun{text, sizes_.Top(), colors_.Top()});
    return out_.back();
  }

  void Flush(std::size_t from, std::size_t to) {
    if (to > from) Emit(text_.substr(from, to - from));
  }

  // Acts on a recognised tag (the text before it ends a run first); false leaves it literal.
  bool Apply(std::string_view tag, std::size_t literalStart, std::size_t tagStart) {
    // The tag holds at least "<>", so the length cannot wrap below zero.
    std::string_view body = tag.substr(1, tag.size() - 2);
    if (!body.empty() && body.front() == '/') {
      body.remove_prefix(1);
      const bool size = EqualsIgnoringCase(body, "size");
      const bool color = EqualsIgnoringCase(body, "color");
      if (!size && !color) return false;
      Flush(literalStart, tagStart);
      if (size) sizes_.Pop();
      if (color) colors_.Pop();
      return true;
    }

    const std::size_t equals = body.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view name = body.substr(0, equals);
    const std::optional<std::string_view> value = Unquote(body.substr(equals + 1));
    if (!value) return false;

    if (EqualsIgnoringCase(name, "size")) {
      const std::optional<float> size = ParseSize(*value, baseSize_);
      // The value is checked before the flush; a malformed tag therefore does not split the
      // literal text around it.
      if (!size) return false;
      Flush(literalStart, tagStart);
      sizes_.Push(*size);
      return true;
    }
    if (EqualsIgnoringCase(name, "color")) {
      const std::optional<Color> color = ParseColor(*value);
      if (!color) return false;
      Flush(literalStart, tagStart);
      colors_.Push(*color);
      return true;
    }
    if (EqualsIgnoringCase(name, "sprite")) {
      const std::optional<int> sprite = ParseSprite(*value);
      if (!sprite) return false;
      Flush(literalStart, tagStart);
      // A sprite pushes no style, so it needs no closing tag and later text goes on as before.
      Emit(tag).sprite = *sprite;
      return true;
    }
    return false;
  }

  std::string_view text_;
  float baseSize_;
  StyleStack<float> sizes_;
  StyleStack<Color> colors_;
  std::vector<TextRun>& out_;
};

}  // namespace

void ParseRichText(std::string_view text, float baseSize, Color baseColor,
                   std::vector<TextRun>& out) {
  out.clear();
  Parser(text, baseSize, baseColor, out).Run();
}

std::string PlainText(std::string_view richText) {
  std::vector<TextRun> runs;
  // Size and colour are placeholders here, as only the text and sprite fields of the runs are
  // read.
  ParseRichText(richText, 0, Color::white(), runs);
  std::string plain;
  // Enough for the result: tags vanish, and a sprite's three-byte placeholder is shorter than the
  // tag it replaces.
  plain.reserve(richText.size());
  for (const TextRun& run : runs) {
    plain.append(run.sprite >= 0 ? SPRITE_PLACEHOLDER : run.text);
  }
  return plain;
}

}  // namespace engine
