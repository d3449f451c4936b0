// The style-sheet language: the readers of its values (lengths, colours, gradients, border keywords),
// the text rules they share with the parser, and the parser that merges a sheet into a style map.
//
// Index: text rules · value readers · parser.
//
// A sheet never throws: each problem becomes one message "line N: text" and parsing goes on, keeping
// what it could read. Only a rule block without its "}" (or text after the last block that opens none)
// ends the parse.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/style.h"

namespace wy::ui {

// ---- text rules -------------------------------------------------------------------------------------------
// Whitespace is space, tab, newline, vertical tab, form feed and carriage return; lower-casing maps A-Z only.
bool isStyleSpace(char c);
std::string_view trimStyleText(std::string_view text);
std::string lowerStyleText(std::string_view text);
// Splits at `separator` outside parentheses; pieces keep their whitespace and empty pieces are kept, so an
// empty text gives one empty piece. A ")" without its "(" does not go below depth 0.
std::vector<std::string_view> splitStyleList(std::string_view text, char separator);
// Splits at whitespace outside parentheses and drops empty words: "rgba(0, 0, 0, 0.25)" is one word.
std::vector<std::string_view> splitStyleWords(std::string_view text);

// ---- value readers ----------------------------------------------------------------------------------------
// Each answers whether the text is a value of its kind, and leaves its outputs unchanged when it is not.

// An optional sign and decimal digits, optionally followed by "px" in any case: "12px", "12 PX", "-3",
// "+4". Values beyond the 32-bit range saturate.
bool parseStyleLength(std::string_view text, std::int32_t& length);
// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa"; rgb()/rgba() with three or four channels; or one of the 55
// colour names ("transparent" and the CSS Level 3 keywords of the table), in any case.
bool parseStyleColor(std::string_view text, Color& color);
// One channel of rgb()/rgba(), clamped to 0..255: "50%" is 128; with `allowFraction`, a number with a
// point is a fraction of 255 ("0.25" is 64, "1.0" 255); otherwise an integer ("1" is 1).
int parseColorChannel(std::string_view text, bool allowFraction);
// "qlineargradient(x1:…, y1:…, x2:…, y2:…, stop:POS COLOUR, …)": the colours of the first and last stop
// by position and the direction (a GradientDirection value); at least two valid stops.
bool parseStyleGradient(std::string_view text, Color& first, Color& last, std::int32_t& direction);
// "none", "solid", "outset", "inset" in any case: a BorderStyle value.
bool parseBorderStyle(std::string_view text, std::int32_t& style);

// ---- parser -----------------------------------------------------------------------------------------------
// Merges the sheet's rules, palette and cursor blocks into the map (icon blocks are passed over). When
// `errors` is given its contents are replaced by this parse's messages. Always true: problems are
// reported, not failed.
bool parseStyleSheet(StyleMap& map, const std::string& text, std::vector<std::string>* errors);
// Reads the file whole, as bytes, and parses it. When it cannot be opened: appends "cannot open stylesheet
// file: <path>" to `errors` (when given), leaves the map alone and returns false.
bool loadStyleSheetFile(StyleMap& map, const std::string& path, std::vector<std::string>* errors);

// The parser's signature, as the skin holds it (so tests can put a fake in its place).
using StyleSheetParse = std::function<bool(StyleMap&, const std::string&, std::vector<std::string>*)>;

} // namespace wy::ui
