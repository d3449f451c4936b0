// UTF-8 stepping and encoding shared by the text fields. Positions are byte offsets; malformed bytes are
// single characters, so every step makes progress.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "wyui/font.h"
#include "wyui/skin.h"

namespace wy::ui::detail {

inline bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at pos (not overlong, no surrogate, at most U+10FFFF), else 0.
inline int validSequenceLength(const std::string& text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return 1;
    int length = 0;
    std::uint32_t value = 0;
    std::uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - pos < static_cast<std::size_t>(length)) return 0;
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
        if (!isContinuation(byte)) return 0;
        value = value << 6 | (byte & 0x3Fu);
    }
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value >= 0x110000) return 0;
    return length;
}

// One code point right of c: the whole well-formed sequence, else one byte; limited to the length.
inline int stepRight(const std::string& text, int c) {
    const int length = static_cast<int>(text.size());
    if (c < 0) return 0;
    if (c >= length) return length;
    const int n = validSequenceLength(text, static_cast<std::size_t>(c));
    return std::min(length, c + (n > 0 ? n : 1));
}

// One code point left of c: back over at most three continuation bytes to the byte before them.
inline int stepLeft(const std::string& text, int c) {
    const int length = static_cast<int>(text.size());
    if (c <= 1) return 0;
    c = std::min(c, length);
    int p = c - 1;
    for (int i = 0;
         i < 3 && p > 0 && isContinuation(static_cast<unsigned char>(text[static_cast<std::size_t>(p)])); ++i)
        --p;
    if (p < 0) p = 0;
    return std::min(p, length);
}

// A code point as UTF-8; surrogates and values above U+10FFFF become U+FFFD.
inline std::string encodeUtf8(std::uint32_t u) {
    if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) u = 0xFFFD;
    std::string out;
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

// The largest code-point boundary at or below limit: a cut there never splits a sequence.
inline std::size_t boundaryAtOrBelow(const std::string& text, std::size_t limit) {
    if (limit >= text.size()) return text.size();
    std::size_t lead = limit;
    for (int i = 0; i < 3 && lead > 0 && isContinuation(static_cast<unsigned char>(text[lead])); ++i) --lead;
    // Only a well-formed sequence reaching past the limit is dropped whole; stray bytes are characters.
    const auto n = static_cast<std::size_t>(validSequenceLength(text, lead));
    if (lead < limit && n > 0 && lead + n > limit) return lead;
    return limit;
}

// Measures many strings in the skin's font with one font set-up: the TrueType face's size is set once
// here instead of once per string. Widths of ASCII characters are remembered for the measurer's life.
class TextMeasurer {
public:
    explicit TextMeasurer(const Skin* skin) : skin_(skin) {
        if (skin_ != nullptr && skin_->freetypeFont != nullptr)
            skin_->freetypeFont->setPixelSize(skin_->pixelSize, skin_->uiScale);
        ascii_.fill(-1);
    }

    int width(const std::string& s) const {
        if (skin_ == nullptr || s.empty()) return 0;
        if (skin_->freetypeFont != nullptr) return skin_->freetypeFont->textWidth(s);
        return skin_->textWidth(s);
    }

    // The width of one character given as its bytes.
    int charWidth(const char* bytes, std::size_t n) const {
        if (skin_ == nullptr) return 0;
        const auto first = static_cast<unsigned char>(bytes[0]);
        if (n == 1 && first < 0x80) {
            int& known = ascii_[first];
            if (known < 0) known = width(std::string(1, bytes[0]));
            return known;
        }
        return width(std::string(bytes, n));
    }

private:
    const Skin* skin_;
    mutable std::array<int, 128> ascii_{};
};

} // namespace wy::ui::detail
