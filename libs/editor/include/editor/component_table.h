// The component type library: the symbol meshes, pins and box of every drawn component kind in each
// of its eight orientations (`transfo` 0 to 7), read once from `assets/vector/` and expanded at load
// so that drawing and placing never transform a point. Coordinates are component units relative to
// the component's position (times the workspace's `unit` in the drawing), y pointing down.
//
// Files: one JSON file per kind ("shapes": [{"high_lod", "medium_lod", "low_lod"}], "inputs": [[x, y]],
// "outputs": [[x, y]]) naming mesh files beside it. A mesh is text, one record per line: "v x _ y"
// (or "v x y") a point, "l i j" a line, "f i j k" a triangle over 1-based point numbers; other lines
// are ignored.
#pragma once

#include "editor/elements.h"

#include "core/geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace editor {

// One mesh: points, lines and triangles over 0-based point indices.
struct ShapeMesh {
    std::vector<core::Vec2> points;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> lines;
    std::vector<std::array<std::uint16_t, 3>> triangles;

    // Appends the records of a mesh file. Throws std::runtime_error: "<path> not exists" when the file
    // does not open (a folder included), "<path>: line <n>: <problem>" for a record whose fields are
    // not numbers or whose point number is 0 or past the points, "Shape is empty (<path>)" when the
    // file holds no record.
    void loadFile(const std::string& path);
};

// One part of a symbol at three levels of detail: 0 high, 1 medium, 2 low.
using LodShape = std::array<ShapeMesh, 3>;

struct ComponentPin {
    core::Vec2 pos;         // offset in component units
    std::uint32_t kind = 0; // 0 input, 1 output
};

// One orientation of one kind. For transistors, shape n is the variant the canvas draws for
// `source_pin` n; other kinds draw shape 0 only.
struct ComponentShape {
    std::vector<LodShape> shapes;    // parts of the symbol in drawing order
    std::vector<core::Vec2> inputs;  // input pin offsets in file order
    std::vector<core::Vec2> outputs; // output pin offsets in file order
    core::Vec2 boxMin;               // box of the first shape's high-detail points, origin included
    core::Vec2 boxMax;
    std::vector<ComponentPin> pins; // inputs, then outputs: the position is the pin number

    // Reads a component file into this shape (as orientation 0), replacing its shapes, inputs and
    // outputs; the box and pins are the table's to set. Mesh paths are relative to the file's folder.
    // JSON errors pass through as core::json::error; mesh errors as ShapeMesh::loadFile throws them.
    void loadFile(const std::string& path);
    // A copy with every mesh point, input and output in orientation `transfo`; no box, no pins.
    ComponentShape transformed(std::uint8_t transfo) const;
};

// The point in orientation `transfo`: mirrored first (x negated) when bit 2 is set, then turned by the
// quarter turns of bits 0 and 1 ((1, 0) goes to (0, 1) with one). Exact: coordinates are only swapped
// and negated, so that pins on whole positions stay whole.
core::Vec2 orientPoint(core::Vec2 p, std::uint8_t transfo);

// (minimum, maximum) of the points, both starting at (0, 0), so the box always holds the origin.
std::pair<core::Vec2, core::Vec2> pointsBox(const std::vector<core::Vec2>& points);

inline constexpr std::uint32_t orientationCount = 8;

class ComponentTable {
public:
    // One entry per ComponentType value, eight orientations each; Wire and Group stay empty.
    ComponentTable() : entries(componentTypeCount) {}

    std::vector<std::array<ComponentShape, orientationCount>> entries;

    // Fills the table from `dir` (ending in a separator): "input.json", "output.json", "nmos.json",
    // "pmos.json", "gnd.json", "vcc.json", "gnd_r.json", "vcc_r.json", "io.json". Throws on the first
    // failure, leaving the table partly filled: std::runtime_error "ComponentTable: File not exists:
    // <path>" for a missing component file, std::out_of_range "ComponentTable: no shape in <path>" for
    // one without shapes, and what ComponentShape::loadFile throws.
    void load(const std::string& dir);

    // The entry for (type, transfo); std::out_of_range for a type past the table or transfo above 7.
    const ComponentShape& shape(ComponentType type, std::uint8_t transfo) const;
};

} // namespace editor
