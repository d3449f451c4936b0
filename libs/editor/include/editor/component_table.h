// The component type library: the symbol meshes, pins and box of every drawn component kind in each
// of its eight orientations (`transfo` 0 to 7), computed once so that drawing and placing never
// transform a point. Coordinates are component units relative to the component's position.
#pragma once

#include "editor/elements.h"

#include "core/geometry.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace editor {

// One mesh: points, lines and triangles over 0-based point indices.
struct ShapeMesh {
    std::vector<core::Vec2> points;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> lines;
    std::vector<std::array<std::uint16_t, 3>> triangles;
};

// One part of a symbol at three levels of detail: 0 high, 1 medium, 2 low.
using LodShape = std::array<ShapeMesh, 3>;

struct ComponentPin {
    core::Vec2 pos;         // offset in component units
    std::uint32_t kind = 0; // 0 input, 1 output
};

// One orientation of one kind.
struct ComponentShape {
    std::vector<LodShape> shapes;    // parts of the symbol in drawing order
    std::vector<core::Vec2> inputs;  // input pin offsets in file order
    std::vector<core::Vec2> outputs; // output pin offsets in file order
    core::Vec2 boxMin;               // box of the first shape's high-detail points, origin included
    core::Vec2 boxMax;
    std::vector<ComponentPin> pins; // inputs, then outputs: the position is the pin number
};

inline constexpr std::uint32_t orientationCount = 8;

class ComponentTable {
public:
    // One entry per ComponentType value, eight orientations each; Wire and Group stay empty.
    ComponentTable() : entries(componentTypeCount) {}

    std::vector<std::array<ComponentShape, orientationCount>> entries;

    // The entry for (type, transfo); std::out_of_range for a type past the table or transfo above 7.
    const ComponentShape& shape(ComponentType type, std::uint8_t transfo) const;
};

} // namespace editor
