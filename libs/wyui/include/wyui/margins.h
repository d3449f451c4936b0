#pragma once

#include <cstdint>

namespace wy::ui {

// Space between a layout's edges and its children, in style units.
struct Margins {
    std::int32_t left = 4;
    std::int32_t top = 4;
    std::int32_t right = 4;
    std::int32_t bottom = 4;

    friend constexpr bool operator==(const Margins&, const Margins&) = default;
};

} // namespace wy::ui
