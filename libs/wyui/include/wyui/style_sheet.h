// The style-sheet parser the skin merges sheets with, in its text and file forms.
//
// For now only blank sheets parse: any other text is reported as unsupported, and the map is left as
// it was. The rules, palette and cursor blocks come with the style-sheet reader.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wyui/style.h"

namespace wy::ui {

// Merges the sheet's rules into the map. When `errors` is given its contents are replaced by the
// parser's messages ("line N: ..."). Parsing goes on after an error; the result is false when there
// was one.
bool parseStyleSheet(StyleMap& map, const std::string& text, std::vector<std::string>* errors);
// Reads the file and parses it as the text form does; false with a message when it cannot be read.
bool loadStyleSheetFile(StyleMap& map, const std::string& path, std::vector<std::string>* errors);

// The parser's signature, as the skin holds it (so tests can put a fake in its place).
using StyleSheetParse = std::function<bool(StyleMap&, const std::string&, std::vector<std::string>*)>;

} // namespace wy::ui
