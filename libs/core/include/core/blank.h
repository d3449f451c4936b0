// The blank bytes of the text readers, one definition for every format.
#pragma once

namespace core {

// Each format fixes its own blanks, which differ only in the line feed and the two rare controls.
enum class Blanks {
    // Netlists and signals files: space, tab, vertical tab, form feed and carriage return. They are
    // split into lines first, so a line feed never reaches the test.
    Line,
    // JSON: space, tab, line feed and carriage return, and nothing else.
    Json,
};

constexpr bool isBlank(char c, Blanks blanks) {
    switch (c) {
    case ' ':
    case '\t':
    case '\r':
        return true;
    case '\n':
        return blanks == Blanks::Json;
    case '\v':
    case '\f':
        return blanks == Blanks::Line;
    default:
        return false;
    }
}

} // namespace core
