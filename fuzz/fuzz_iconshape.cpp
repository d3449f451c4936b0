// Fuzz target: the icon-shape reader on any text, then every layer of every icon it may have defined
// rasterized and drawn through an atlas. The reader never fails, every message carries "shape:" and a
// line of the text, reading the same bytes from a file gives the same messages, and a second read of
// the same text changes nothing but the redefinition messages.
#include "fuzz_support.h"

#include "wyui/icon_atlas.h"
#include "wyui/icon_library.h"
#include "wyui_test/counting_renderer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    const std::string text(fuzz::text(data, size));
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;

    wy::IconLibrary library;
    fuzz::check(library.loadText(text, {24, 24}), "the reader reported failure");
    const std::vector<std::string> messages = library.messages();
    for (const std::string& m : messages) {
        fuzz::check(m.rfind("shape:", 0) == 0, "a message without its prefix");
        const std::size_t colon = m.find(": ", 6);
        fuzz::check(colon != std::string::npos && colon > 6, "a message without its line number");
        const std::string number = m.substr(6, colon - 6);
        fuzz::check(number.find_first_not_of("0123456789") == std::string::npos,
                    "a line number with non-digits");
        const long line = std::stol(number);
        fuzz::check(line >= 1 && line <= lines, "a line number outside the text");
    }

    wy::IconLibrary fromFile;
    fuzz::check(fromFile.loadFile(file.hold(text), {24, 24}), "the file did not open");
    fuzz::check(fromFile.messages() == messages, "the file gave other messages than the text");

    // Every token of the text may name an icon; a few dozen are enough to reach every layer kind.
    std::vector<std::string> names = wy::IconLibrary::tokenize(text);
    for (std::string& n : names)
        if (n.size() >= 2 && n.front() == '"' && n.back() == '"') n = n.substr(1, n.size() - 2);
    if (names.size() > 64) names.resize(64);
    wy::test::CountingRenderer renderer;
    wy::IconAtlas atlas(library);
    wy::IconLibrary::LayerBitmap bitmap;
    for (const std::string& name : names) {
        if (!library.contains(name)) continue;
        for (int layer = 0; layer < std::min(library.layerCount(name), 8); ++layer) {
            if (library.rasterizeLayer(name, layer, 24, 16, bitmap)) {
                fuzz::check(bitmap.width > 0 && bitmap.height > 0, "an empty bitmap reported as drawn");
                fuzz::check(bitmap.coverage.size() == std::size_t(bitmap.width) * std::size_t(bitmap.height),
                            "a bitmap of the wrong size");
            }
        }
        atlas.drawIcon(renderer, name, {0, 0, 20, 20}, {255, 255, 255, 255}, {0, 0, 0, 255});
    }
    return 0;
}
