// Fuzz target: the style-sheet parser on any text, over the built-in styles. It never fails, every
// message carries a line of the text, reading the same bytes from a file gives the same map, and a
// second parse of the same sheet changes nothing more.
#include "fuzz_support.h"

#include "wyui/style_sheet.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Built on the first call and kept for the process; callers copy it, so no input sees what an
// earlier sheet changed.
const wy::ui::StyleMap& builtIn() {
    static const wy::ui::StyleMap map = [] {
        wy::ui::StyleMap m;
        m.reset();
        return m;
    }();
    return map;
}

// The palette is compared field by field, set flags included: equal colours still differ when only
// one map has them marked as set.
bool sameMaps(const wy::ui::StyleMap& a, const wy::ui::StyleMap& b) {
    const auto samePalette = [](const wy::ui::StylePalette& p, const wy::ui::StylePalette& q) {
        return p.window == q.window && p.text == q.text && p.panel == q.panel && p.selection == q.selection &&
               p.windowSet == q.windowSet && p.textSet == q.textSet && p.panelSet == q.panelSet &&
               p.selectionSet == q.selectionSet;
    };
    return a.styles == b.styles && a.fallback == b.fallback && a.cursors == b.cursors &&
           samePalette(a.palette, b.palette);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept between inputs; hold() truncates it first, so a short text leaves no tail of a longer
    // one.
    static fuzz::MemoryFile file;
    const std::string text(fuzz::text(data, size));
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;

    wy::ui::StyleMap map = builtIn();
    // The parser must drop this entry: it lacks the "line " prefix, so the loop below would fail
    // on it.
    std::vector<std::string> messages = {"stale"};
    fuzz::check(wy::ui::parseStyleSheet(map, text, &messages), "the parser reported failure");
    for (const std::string& m : messages) {
        fuzz::check(m.rfind("line ", 0) == 0, "a message without its line");
        const std::size_t colon = m.find(": ");
        fuzz::check(colon != std::string::npos && colon > 5, "a message without its line number");
        const std::string number = m.substr(5, colon - 5);
        // Checked before std::stol, which would throw on "x" and read "12x" as 12.
        fuzz::check(number.find_first_not_of("0123456789") == std::string::npos,
                    "a line number with non-digits");
        const long line = std::stol(number);
        fuzz::check(line >= 1 && line <= lines, "a line number outside the text");
    }

    wy::ui::StyleMap fromFile = builtIn();
    std::vector<std::string> fileMessages;
    fuzz::check(wy::ui::loadStyleSheetFile(fromFile, file.hold(text), &fileMessages),
                "the file did not open");
    fuzz::check(fileMessages == messages, "the file gave other messages than the text");
    fuzz::check(sameMaps(fromFile, map), "the file gave another map than the text");

    // Starts from the first parse's result, not the built-in styles, so a sheet whose effects add
    // up shows as a difference.
    wy::ui::StyleMap again = map;
    wy::ui::parseStyleSheet(again, text, nullptr);
    fuzz::check(sameMaps(again, map), "a second parse of the same sheet changed the map");
    return 0;
}
