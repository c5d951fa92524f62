#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

// A stretch of a label's text drawn in one style: a piece of text, an inline sprite or a line
// break. `text` views the parsed string, so the runs are valid only while it lives and stays
// unchanged; for a sprite it is the tag itself, for a line break the "\n".
struct TextRun {
  std::string_view text;
  float size = 0;
  Color color;
  int sprite = -1;  // a picture of the label's sprite sheet instead of text
  bool lineBreak = false;
};

// Splits a label's rich text into runs. The tags:
//   <size=N>   absolute size in points (decimals allowed); <size=N%> a share of the base size;
//              <size=+N> / <size=-N> the base size plus or minus N
//   <color=red>, <color="red">, <color=#RRGGBB>, <color=#RRGGBBAA>; named colours: red, green,
//              blue, white, black, yellow, orange, purple, grey / gray (any letter case)
//   </size>, </color>  back to the style before the matching opening tag
//   <sprite=N> picture N of the label's sprite sheet
// Tags nest, each kind with a stack of its own, and a tag left open lasts to the end of the text.
// A closing tag with nothing open is dropped. Anything else between angle brackets (an unknown
// or malformed tag) is kept as literal text. Clears `out` first and reuses its capacity.
void ParseRichText(std::string_view text, float baseSize, Color baseColor,
                   std::vector<TextRun>& out);

// What a reader sees: the text without its tags, each sprite as U+FFFC (the object replacement
// character), line breaks kept. For tests and accessibility.
std::string PlainText(std::string_view richText);

}  // namespace engine
