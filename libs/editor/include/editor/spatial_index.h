// The per-context grid index over vertices, segments and components that keeps hit tests on large
// drawings from scanning every element. It is a cache of the element vectors, brought up to date when
// the context's revision moved on (a whole rebuild after invalidate()); a grid is built only over 64 or
// more elements, and callers scan the vectors when a grid is missing.
//
// Queries return candidates: an element once per touched cell, and also when only its cell, not its
// box, meets the rectangle. Callers test each candidate exactly and tolerate repeats.
//
// After a small edit the cells are not rebuilt: the elements whose box changed since the last build are
// kept aside, and a query merges them with the cells and orders the result as a fresh build would
// first list each element. Callers that keep the first of equal candidates therefore pick what they
// would pick after a whole rebuild.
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

// The cell layout a build chooses for a set of boxes: it depends only on their count and bounds.
struct GridShape {
    float originX = 0.0f;
    float originY = 0.0f;
    float cellSize = 1.0f;
    std::int32_t columns = 0;
    std::int32_t rows = 0;

    bool operator==(const GridShape&) const = default;
};

// A grid over one kind of element, kept up to date across edits. The cells stay as the last whole
// build made them; elements whose box differs from the one the cells list are held in `changed`, and
// queries combine both. Between builds, `candidates` returns each element at most once, in the order
// in which a fresh build's query would first return it, and among them every element whose current
// box meets the rectangle. Without pending changes it is `Grid::query` itself.
struct TrackedGrid : Grid {
    std::vector<Box> listed;             // by element index: the box the cells list it under (NaN: none)
    std::vector<Box> changed;            // current box (NaN: gone) of each element whose box differs
                                         // from `listed`, ascending index
    std::vector<std::uint8_t> isChanged; // by element index below listed.size(): it is in `changed`
    GridShape shape;                     // the layout a build over the current boxes would choose
    bool pending = false;                // changed elements, or a shape other than the cells'
    std::uint64_t builds = 0;            // whole builds so far

    // Brings the grid up to `boxes`, element i's box at index i (not finite: left out). Rebuilds as a
    // whole when `rebuild` is set, when too many elements changed, or when the cells could no longer
    // stand in for a fresh build; `boxes` is copied (its boxes that are not finite are rewritten as such), so
    // the caller may reuse it.
    void refresh(std::vector<Box>& boxes, bool rebuild);
    // Appends the candidates of the rectangle; nothing while unbuilt.
    void candidates(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;
    // Appends, in no particular order and possibly repeated, every element whose current box meets the
    // rectangle, and others; nothing while unbuilt. Cheaper than `candidates` between builds: callers
    // that test every candidate alike need no fresh build's order.
    void overlapping(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;

private:
    void rebuildFrom(std::vector<Box>& boxes, const GridShape* layout);
};

struct SpatialIndex {
    TrackedGrid vertexGrid;
    TrackedGrid segmentGrid;
    TrackedGrid componentGrid;
    bool anyGrid = false;            // at least one grid is built
    std::uint64_t builtRevision = 0; // the context revision of the last build
    bool computed = false;           // a build has happened (and is not invalidated)
    std::uint32_t scans = 0;         // questions answered by scanning the level while never built
    // Reused by every update, so that a large level does not allocate its box lists anew each edit.
    std::vector<Grid::Box> scratchBoxes;
    std::vector<core::Vec2> scratchPositions;

    // Brings the three grids up to the context unless that was done for this revision.
    void update(const Context& context, std::uint64_t revision);
    // Makes the next update rebuild as a whole whatever the revision: for edits that move vertices
    // without raising the revision (pin repositioning of group placements, the edit tools' drags).
    void invalidate() { computed = false; }

    bool hasVertexGrid() const { return vertexGrid.built; }
    bool hasSegmentGrid() const { return segmentGrid.built; }
    bool hasComponentGrid() const { return componentGrid.built; }

    // Append the candidates of the rectangle from min to max; nothing for an unbuilt grid.
    void queryVertices(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;
    void querySegments(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;
    void queryComponents(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;
    // The same in no particular order (`TrackedGrid::overlapping`).
    void vertexOverlaps(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;
    void segmentOverlaps(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const;
};

} // namespace editor
