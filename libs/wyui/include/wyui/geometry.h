// The toolkit's integer geometry in root coordinates (origin top-left, y down) and its colour.
#pragma once

#include <cstdint>

namespace wy {

struct Pos {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend constexpr bool operator==(const Pos&, const Pos&) = default;
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// The renderer's 32-bit colour: red in the lowest byte, then green, blue, alpha.
constexpr std::uint32_t packColor(const Color& c) {
    return std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16 | std::uint32_t{c.a} << 24;
}

constexpr Color unpackColor(std::uint32_t packed) {
    return {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
            static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 24)};
}

} // namespace wy
