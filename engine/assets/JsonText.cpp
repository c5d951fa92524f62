#include "engine/assets/JsonText.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/assets/JsonReading.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// Builds the value straight from the text. Every method returns false as soon as the text
// leaves what this builder takes; the caller then asks nlohmann, whose value or message is the
// answer. So each rule below only has to be as strict as nlohmann's, never looser.
//
// Members and elements are gathered on two stacks shared by all levels and moved into their
// container once its size is known: an ordered object grown one key at a time copies its
// members (keys are const) every time its storage grows.
class DirectBuilder {
 public:
  DirectBuilder(std::string_view text, int nestingLimit)
      : at_(text.data()), end_(text.data() + text.size()), limit_(nestingLimit) {}

  bool Document(Json& out) {
    SkipSpace();
    if (!Value(out, 0)) return false;
    SkipSpace();
    return at_ == end_;
  }

 private:
  bool Value(Json& out, int depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return Object(out, depth + 1);
      case '[':
        return Array(out, depth + 1);
      case '"': {
        std::string text;
        if (!String(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        return Literal("true", out, true);
      case 'f':
        return Literal("false", out, false);
      case 'n':
        return Literal("null", out, nullptr);
      default:
        return Number(out);
    }
  }

  template <class T>
  bool Literal(std::string_view word, Json& out, T value) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::memcmp(at_, word.data(), word.size()) != 0)
      return false;
    at_ += word.size();
    out = value;
    return true;
  }

  bool Object(Json& out, int depth) {
    if (depth > limit_) return false;
    ++at_;
    const std::size_t first = members_.size();
    SkipSpace();
    if (at_ != end_ && *at_ == '}') {
      ++at_;
      out = Json(Json::value_t::object);
      return true;
    }
    for (;;) {
      if (at_ == end_ || *at_ != '"') return false;
      std::string key;
      if (!String(key)) return false;
      // A repeated key keeps its first place and its last value in nlohmann's reading.
      for (std::size_t i = first; i < members_.size(); ++i) {
        if (members_[i].first == key) return false;
      }
      SkipSpace();
      if (at_ == end_ || *at_ != ':') return false;
      ++at_;
      SkipSpace();
      members_.emplace_back(std::move(key), Json());
      // The stack may grow inside: the member is found again by its index.
      const std::size_t index = members_.size() - 1;
      Json value;
      if (!Value(value, depth)) return false;
      members_[index].second = std::move(value);
      SkipSpace();
      if (at_ == end_) return false;
      if (*at_ == ',') {
        ++at_;
        SkipSpace();
        continue;
      }
      if (*at_ != '}') return false;
      ++at_;
      break;
    }
    out = Json(Json::value_t::object);
    auto& map = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
    map.reserve(members_.size() - first);
    for (std::size_t i = first; i < members_.size(); ++i) {
      map.emplace_back(std::move(members_[i].first), std::move(members_[i].second));
    }
    members_.resize(first);
    return true;
  }

  bool Array(Json& out, int depth) {
    if (depth > limit_) return false;
    ++at_;
    const std::size_t first = elements_.size();
    SkipSpace();
    if (at_ != end_ && *at_ == ']') {
      ++at_;
      out = Json(Json::value_t::array);
      return true;
    }
    for (;;) {
      Json value;
      if (!Value(value, depth)) return false;
      elements_.push_back(std::move(value));
      SkipSpace();
      if (at_ == end_) return false;
      if (*at_ == ',') {
        ++at_;
        SkipSpace();
        continue;
      }
      if (*at_ != ']') return false;
      ++at_;
      break;
    }
    out = Json(Json::value_t::array);
    auto& list = out.get_ref<Json::array_t&>();
    list.reserve(elements_.size() - first);
    for (std::size_t i = first; i < elements_.size(); ++i) list.push_back(std::move(elements_[i]));
    elements_.resize(first);
    return true;
  }

  // A string from its opening quote. UTF-8 is checked as strictly as nlohmann does (RFC 3629:
  // no overlong forms, no surrogates, nothing past U+10FFFF); "\u" escapes are left to it.
  bool String(std::string& out) {
    ++at_;
    const char* run = at_;
    for (;;) {
      if (at_ == end_) return false;
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c == '\\') {
        out.append(run, at_);
        if (++at_ == end_) return false;
        switch (*at_) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          default: return false;
        }
        run = ++at_;
        continue;
      }
      if (c < 0x80) {
        ++at_;
        continue;
      }
      if (!Utf8Sequence()) return false;
    }
    out.append(run, at_);
    ++at_;
    return true;
  }

  bool Utf8Sequence() {
    const auto lead = static_cast<unsigned char>(*at_);
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    int continuation = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end_ - at_ <= continuation) return false;
    for (int i = 1; i <= continuation; ++i) {
      const auto byte = static_cast<unsigned char>(at_[i]);
      if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return false;
    }
    at_ += continuation + 1;
    return true;
  }

  // JSON's number grammar; integers that fit 64 bits stay integers (unsigned unless negative),
  // as nlohmann keeps them.
  bool Number(Json& out) {
    const char* start = at_;
    const bool negative = *at_ == '-';
    if (negative) ++at_;
    if (at_ == end_) return false;
    if (*at_ == '0') {
      ++at_;
    } else if (IsDigit(*at_)) {
      SkipDigits();
    } else {
      return false;
    }
    bool isFloat = false;
    if (at_ != end_ && *at_ == '.') {
      ++at_;
      if (at_ == end_ || !IsDigit(*at_)) return false;
      SkipDigits();
      isFloat = true;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || !IsDigit(*at_)) return false;
      SkipDigits();
      isFloat = true;
    }
    if (!isFloat) {
      if (negative) {
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(start, at_, value);
        if (error != std::errc() || end != at_) return false;
        out = value;
      } else {
        std::uint64_t value = 0;
        auto [end, error] = std::from_chars(start, at_, value);
        if (error != std::errc() || end != at_) return false;
        out = value;
      }
      return true;
    }
    // Correctly rounded, as strtod is; out of range (nlohmann keeps an infinity or a zero
    // there) is left to nlohmann.
    double value = 0;
    auto [end, error] = std::from_chars(start, at_, value);
    if (error != std::errc() || end != at_) return false;
    out = value;
    return true;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  void SkipDigits() {
    while (at_ != end_ && IsDigit(*at_)) ++at_;
  }
  void SkipSpace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  const char* at_;
  const char* end_;
  int limit_;
  std::vector<std::pair<std::string, Json>> members_;
  std::vector<Json> elements_;
};

}  // namespace

bool ParseJsonTextDirectly(std::string_view text, int nestingLimit, nlohmann::ordered_json& out) {
  DirectBuilder builder(text, nestingLimit);
  Json value;
  if (!builder.Document(value)) return false;
  out = std::move(value);
  return true;
}

JsonTextOutcome ParseJsonText(std::string_view text, int nestingLimit, nlohmann::ordered_json& out,
                              std::string& error) {
  if (ParseJsonTextDirectly(text, nestingLimit, out)) return JsonTextOutcome::Parsed;
  // The builder stops at the first level past the limit too, but whether a text is too deep
  // is decided by the bracket count alone, for any text, as it always was.
  if (!JsonNestingWithin(text, nestingLimit)) return JsonTextOutcome::TooDeep;
  try {
    out = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    error = e.what();
    return JsonTextOutcome::Invalid;
  }
  return JsonTextOutcome::Parsed;
}

}  // namespace engine
