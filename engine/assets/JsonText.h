#pragma once

// Turning the bytes of a data file into a JSON value, the first step of reading any asset.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

enum class JsonTextOutcome {
  Parsed,
  TooDeep,  // arrays and objects nested deeper than the limit: the text is not parsed
  Invalid,  // not JSON: the error says where and why
};

// Parses `text` into `out` with ordered objects (keys keep the file's order). The value, and
// the message for text that is not JSON, are exactly nlohmann's: a direct builder reads the
// common case in one pass without nlohmann's token buffer, and hands everything it does not
// take itself (errors, "\u" escapes, a byte order mark, a repeated key, a number that does not
// fit) to nlohmann's parser. `error` is set only for Invalid.
JsonTextOutcome ParseJsonText(std::string_view text, int nestingLimit, nlohmann::ordered_json& out,
                              std::string& error);

// The direct builder alone: false (with `out` unchanged) when it leaves the text to nlohmann.
bool ParseJsonTextDirectly(std::string_view text, int nestingLimit, nlohmann::ordered_json& out);

}  // namespace engine
