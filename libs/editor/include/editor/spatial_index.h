// The per-context grid index over vertices, segments and components that keeps hit tests on large
// drawings from scanning every element. It is a cache of the element vectors, rebuilt as a whole when
// the context's revision moved on (or after invalidate()); a grid is built only over 64 or more
// elements, and callers scan the vectors when a grid is missing.
//
// Queries return candidates: an element once per touched cell, and also when only its cell, not its
// box, meets the rectangle. Callers test each candidate exactly and tolerate repeats.
#pragma once

#include "core/geometry.h"

#include <cstdint>
#include <vector>

namespace editor {

class Context;

// One uniform grid of square cells in a compact layout: the items of cell k (k = row × columns +
// column) are items[cellStart[k]] up to, not including, items[cellStart[k + 1]], ascending.
struct Grid {
    float originX = 0.0f; // lower corner: the smallest x and y of all boxes
    float originY = 0.0f;
    float cellSize = 1.0f;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<std::uint32_t> cellStart; // rows × columns + 1 offsets
    std::vector<std::uint32_t> items;     // element indices, cell after cell
    bool built = false;

    // One element's box (min and max corners) for a build.
    struct Box {
        core::Vec2 min;
        core::Vec2 max;
        std::uint32_t index;
    };
    // Rebuilds from the boxes (element order). Boxes that are not finite are left out; fewer than 64
    // remaining boxes, a zero width or height, or a grid that would need more than 2^22 cells leave
    // the grid unbuilt.
    void build(const std::vector<Box>& boxes);
    // Appends the items of every cell the rectangle touches, rows from the lowest, columns within.
    void query(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;
};

struct SpatialIndex {
    Grid vertexGrid;
    Grid segmentGrid;
    Grid componentGrid;
    bool anyGrid = false;            // at least one grid is built
    std::uint64_t builtRevision = 0; // the context revision of the last build
    bool computed = false;           // a build has happened (and is not invalidated)

    // Rebuilds the three grids unless a build for this revision exists.
    void update(const Context& context, std::uint64_t revision);
    // Makes the next update rebuild whatever the revision: for edits that move vertices without
    // raising the revision (pin repositioning of group placements, the edit tools' drags).
    void invalidate() { computed = false; }

    bool hasVertexGrid() const { return vertexGrid.built; }
    bool hasSegmentGrid() const { return segmentGrid.built; }
    bool hasComponentGrid() const { return componentGrid.built; }

    // Append the candidates of the rectangle from min to max; nothing for an unbuilt grid.
    void queryVertices(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;
    void querySegments(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;
    void queryComponents(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;
};

} // namespace editor
