// The blank bytes of the text readers, one definition for every format, and the byte-order mark they
// all skip.
#pragma once

#include <string_view>

namespace core {

// The UTF-8 byte-order mark some editors write at the start of a text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text without a byte-order mark at its start: documents, netlists, signals files, catalogs and
// JSON settings are read from after it.
constexpr std::string_view withoutByteOrderMark(std::string_view text) {
    return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? text.substr(kByteOrderMark.size())
                                                                   : text;
}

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
