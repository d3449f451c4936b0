// The uniform grids of the spatial index: build from element boxes, rectangle queries, and the
// per-context update.
#include "editor/spatial_index.h"

#include "editor/context.h"
#include "editor/workspace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace editor {

namespace {

// Small sets are scanned by the callers: a grid would not pay off.
constexpr std::size_t minGridElements = 64;
// Cells per grid at most, so that a sparse drawing with far-apart elements cannot demand a huge table.
constexpr double maxCells = 4194304.0; // 2^22
// Entries per grid at most. A box is listed in every cell it covers, so a few long diagonal wires over
// a large drawing could otherwise fill memory; past this the callers scan, as for a small set.
constexpr std::size_t maxItems = std::size_t{1} << 26;

bool finite(const core::Vec2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The cells [first, last] that the interval [lo, hi] covers along one axis, clamped to [0, count - 1].
// The clamping happens in floating point, so that no coordinate (huge, infinite or NaN) reaches an
// integer conversion out of range. False when the clamped range is empty.
bool cellRange(float lo, float hi, float origin, float cellSize, std::int32_t count, std::int32_t& first,
               std::int32_t& last) {
    double a = std::floor((static_cast<double>(lo) - origin) / cellSize);
    double b = std::floor((static_cast<double>(hi) - origin) / cellSize);
    if (std::isnan(a) || std::isnan(b)) return false;
    a = std::max(a, 0.0);
    b = std::min(b, static_cast<double>(count - 1));
    if (a > b) return false;
    first = static_cast<std::int32_t>(a);
    last = static_cast<std::int32_t>(b);
    return true;
}

// The count and bounds of the finite boxes.
struct Extent {
    std::size_t n = 0;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
};

Extent measure(const std::vector<Grid::Box>& boxes) {
    Extent e;
    for (const Grid::Box& box : boxes) {
        if (!finite(box.min) || !finite(box.max)) continue;
        ++e.n;
        e.minX = std::min(e.minX, box.min.x);
        e.minY = std::min(e.minY, box.min.y);
        e.maxX = std::max(e.maxX, box.max.x);
        e.maxY = std::max(e.maxY, box.max.y);
    }
    return e;
}

// The layout a build gives boxes of this extent; false when it leaves the grid unbuilt.
bool shapeFor(const Extent& e, GridShape& shape) {
    if (e.n < minGridElements) return false;

    // Extents in double: the difference of two finite floats can overflow a float.
    const double w = static_cast<double>(e.maxX) - e.minX;
    const double h = static_cast<double>(e.maxY) - e.minY;
    if (!(w > 0.0 && h > 0.0 && std::isfinite(w) && std::isfinite(h))) return false;

    // About two boxes per cell.
    double c = static_cast<float>(std::sqrt(2.0 * w * h / static_cast<double>(e.n)));
    if (!(c > 0.0 && std::isfinite(c))) return false;
    double cols = std::floor(w / c) + 1.0;
    double rws = std::floor(h / c) + 1.0;
    if (cols * rws > maxCells) {
        c = static_cast<float>(c * std::sqrt(cols * rws / maxCells));
        if (!(c > 0.0 && std::isfinite(c))) return false;
        cols = std::floor(w / c) + 1.0;
        rws = std::floor(h / c) + 1.0;
        if (cols * rws > maxCells) return false;
    }
    if (!(cols >= 1.0 && rws >= 1.0)) return false;

    shape.columns = static_cast<std::int32_t>(cols);
    shape.rows = static_cast<std::int32_t>(rws);
    shape.cellSize = static_cast<float>(c);
    shape.originX = e.minX;
    shape.originY = e.minY;
    return true;
}

// The cells of one box under a layout; false when it covers none (a box that is not finite).
struct CellSpan {
    std::int32_t c0, c1, r0, r1;
};

bool span(const Grid::Box& box, const GridShape& shape, CellSpan& out) {
    return cellRange(box.min.x, box.max.x, shape.originX, shape.cellSize, shape.columns, out.c0, out.c1) &&
           cellRange(box.min.y, box.max.y, shape.originY, shape.cellSize, shape.rows, out.r0, out.r1);
}

GridShape shapeOf(const Grid& grid) {
    return {grid.originX, grid.originY, grid.cellSize, grid.columns, grid.rows};
}

// Fills the cells of `grid` from the boxes under a layout the caller computed with shapeFor.
void fill(Grid& grid, const std::vector<Grid::Box>& boxes, const GridShape& shape) {
    grid.columns = shape.columns;
    grid.rows = shape.rows;
    grid.cellSize = shape.cellSize;
    grid.originX = shape.originX;
    grid.originY = shape.originY;
    // Locals: the cell counters written below could otherwise alias the grid's own fields.
    const std::int32_t columns = shape.columns;
    const std::int32_t rows = shape.rows;
    const float cellSize = shape.cellSize;
    const float originX = shape.originX;
    const float originY = shape.originY;

    // Counting pass, then offsets, then a fill with one cursor per cell: items ascend within a cell
    // because the boxes come in element order.
    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    std::vector<std::uint32_t>& cellStart = grid.cellStart;
    cellStart.assign(cells + 1, 0);
    std::size_t total = 0;
    for (const Grid::Box& box : boxes) {
        if (!finite(box.min) || !finite(box.max)) continue;
        std::int32_t c0, c1, r0, r1;
        if (!cellRange(box.min.x, box.max.x, originX, cellSize, columns, c0, c1) ||
            !cellRange(box.min.y, box.max.y, originY, cellSize, rows, r0, r1)) {
            continue;
        }
        for (std::int32_t r = r0; r <= r1; ++r) {
            const std::size_t rowBase = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
            for (std::int32_t col = c0; col <= c1; ++col) ++cellStart[rowBase + col + 1];
        }
        total += static_cast<std::size_t>(c1 - c0 + 1) * static_cast<std::size_t>(r1 - r0 + 1);
        if (total > maxItems) {
            cellStart.clear();
            grid.columns = 0;
            grid.rows = 0;
            return;
        }
    }
    for (std::size_t k = 1; k <= cells; ++k) cellStart[k] += cellStart[k - 1];

    grid.items.resize(total);
    std::vector<std::uint32_t> cursor(cellStart.begin(), cellStart.end() - 1);
    for (const Grid::Box& box : boxes) {
        if (!finite(box.min) || !finite(box.max)) continue;
        std::int32_t c0, c1, r0, r1;
        if (!cellRange(box.min.x, box.max.x, originX, cellSize, columns, c0, c1) ||
            !cellRange(box.min.y, box.max.y, originY, cellSize, rows, r0, r1)) {
            continue;
        }
        for (std::int32_t r = r0; r <= r1; ++r) {
            const std::size_t rowBase = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
            for (std::int32_t col = c0; col <= c1; ++col) grid.items[cursor[rowBase + col]++] = box.index;
        }
    }
    grid.built = true;
}

void reset(Grid& grid) {
    grid.built = false;
    grid.cellStart.clear();
    grid.items.clear();
    grid.columns = 0;
    grid.rows = 0;
}

const core::Vec2 noPoint{NAN, NAN};

// Boxes compared bit for bit: left-out boxes are all stored as the same NaN box.
bool sameBox(const Grid::Box& a, const Grid::Box& b) {
    return std::memcmp(&a.min, &b.min, sizeof a.min) == 0 && std::memcmp(&a.max, &b.max, sizeof a.max) == 0;
}

bool meets(const Grid::Box& box, core::Vec2 min, core::Vec2 max) {
    return box.min.x <= max.x && box.max.x >= min.x && box.min.y <= max.y && box.max.y >= min.y;
}

} // namespace

void Grid::build(const std::vector<Box>& boxes) {
    reset(*this);
    GridShape shape;
    if (shapeFor(measure(boxes), shape)) fill(*this, boxes, shape);
}

void Grid::query(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    if (!built) return;
    std::int32_t c0, c1, r0, r1;
    if (!cellRange(min.x, max.x, originX, cellSize, columns, c0, c1) ||
        !cellRange(min.y, max.y, originY, cellSize, rows, r0, r1)) {
        return;
    }
    for (std::int32_t r = r0; r <= r1; ++r) {
        const std::size_t rowBase = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
        for (std::int32_t col = c0; col <= c1; ++col) {
            const std::size_t k = rowBase + col;
            out.insert(out.end(), items.begin() + cellStart[k], items.begin() + cellStart[k + 1]);
        }
    }
}

namespace {

// Every query looks at each changed element: past this many, a whole build pays off.
std::size_t changeLimit(std::size_t elements) {
    return 64 + elements / 256;
}

} // namespace

void TrackedGrid::rebuildFrom(std::vector<Box>& boxes, const GridShape* layout) {
    reset(*this);
    if (layout) fill(*this, boxes, *layout);
    // A copy, not a swap: the caller's list keeps its capacity for the next kind and update.
    listed.assign(boxes.begin(), boxes.end());
    isChanged.assign(listed.size(), 0);
    changed.clear();
    shape = shapeOf(*this);
    pending = false;
    ++builds;
}

void TrackedGrid::refresh(std::vector<Box>& boxes, bool rebuild) {
    for (const Box& c : changed) {
        if (c.index < isChanged.size()) isChanged[c.index] = 0;
    }
    changed.clear();

    // One pass measures the boxes and compares them with the listed ones, as long as few differ.
    const std::size_t limit = changeLimit(boxes.size());
    const bool compare = !rebuild && built;
    bool tooMany = false;
    const auto note = [&](const Box& now, std::size_t i) {
        if (changed.size() == limit) {
            tooMany = true;
            return;
        }
        changed.push_back({now.min, now.max, static_cast<std::uint32_t>(i)});
    };
    const std::size_t common = compare ? std::min(listed.size(), boxes.size()) : 0;
    Extent extent;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Box& box = boxes[i];
        if (!finite(box.min) || !finite(box.max)) {
            box.min = box.max = noPoint;
        } else {
            ++extent.n;
            extent.minX = std::min(extent.minX, box.min.x);
            extent.minY = std::min(extent.minY, box.min.y);
            extent.maxX = std::max(extent.maxX, box.max.x);
            extent.maxY = std::max(extent.maxY, box.max.y);
        }
        if (i < common ? !sameBox(listed[i], box) : compare && finite(box.min)) note(box, i);
    }
    const Box none{noPoint, noPoint, 0};
    for (std::size_t i = common; compare && i < listed.size(); ++i) {
        if (finite(listed[i].min)) note(none, i);
    }

    GridShape fresh;
    const bool buildable = shapeFor(extent, fresh);
    if (!compare || tooMany || !buildable) {
        rebuildFrom(boxes, buildable ? &fresh : nullptr);
        return;
    }

    // A fresh build gives up past maxItems entries; the cells stand in for it only while it surely would
    // not. Under a cell size at least half the old one, a box covers at most four times as many cells
    // along each axis as the cells list it in.
    bool fits = fresh.cellSize >= cellSize * 0.5f;
    std::size_t entries = 16 * items.size();
    for (const Box& c : changed) {
        CellSpan s;
        if (!fits || !finite(c.min) || !span(c, fresh, s)) continue;
        entries += static_cast<std::size_t>(s.c1 - s.c0 + 1) * static_cast<std::size_t>(s.r1 - s.r0 + 1);
        fits = entries <= maxItems;
    }
    if (!fits) {
        rebuildFrom(boxes, &fresh);
        return;
    }

    for (const Box& c : changed) {
        if (c.index < isChanged.size()) isChanged[c.index] = 1;
    }
    shape = fresh;
    pending = !changed.empty() || !(fresh == shapeOf(*this));
}

namespace {

// The edges of a run of cells, pushed outwards by a margin above the rounding of the cells' double
// arithmetic and rounded outwards to floats: a box that reaches into the run in that arithmetic meets
// the widened edges in float compares. The margin: 1/1024 of a cell covers the rounding relative to the
// origin (a grid spans at most 2^22 cells), 1e-9 of the edge the rounding relative to the coordinate.
double edgeMargin(double edge, float cellSize) {
    return cellSize / 1024.0 + 1e-9 * std::abs(edge);
}

float lowEdge(const GridShape& shape, float origin, std::int32_t first) {
    if (first == 0) return -INFINITY;
    double e = origin + first * static_cast<double>(shape.cellSize);
    e -= edgeMargin(e, shape.cellSize);
    if (!(e > -std::numeric_limits<float>::max())) return -INFINITY;
    float f = static_cast<float>(std::min(e, static_cast<double>(std::numeric_limits<float>::max())));
    if (f > e) f = std::nextafter(f, -INFINITY);
    return f;
}

float highEdge(const GridShape& shape, float origin, std::int32_t last, std::int32_t count) {
    if (last == count - 1) return INFINITY;
    double e = origin + (last + 1.0) * static_cast<double>(shape.cellSize);
    e += edgeMargin(e, shape.cellSize);
    if (!(e < std::numeric_limits<float>::max())) return INFINITY;
    float f = static_cast<float>(std::max(e, -static_cast<double>(std::numeric_limits<float>::max())));
    if (f < e) f = std::nextafter(f, INFINITY);
    return f;
}

} // namespace

void TrackedGrid::candidates(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    if (!built) return;
    if (!pending) {
        query(out, min, max);
        return;
    }
    // The cells a fresh build would visit, and the region they cover.
    CellSpan q;
    if (!span({min, max, 0}, shape, q)) return;
    const core::Vec2 regionMin{lowEdge(shape, shape.originX, q.c0), lowEdge(shape, shape.originY, q.r0)};
    const core::Vec2 regionMax{highEdge(shape, shape.originX, q.c1, shape.columns),
                               highEdge(shape, shape.originY, q.r1, shape.rows)};

    // An element is first met in the first of the visited cells it covers, and within a cell in index
    // order: the key (that cell, index) sorts the candidates as a fresh build would list them.
    // Scratch lists kept between queries: a pick must not allocate.
    thread_local std::vector<std::uint64_t> keys;
    thread_local std::vector<std::uint32_t> unchanged;
    keys.clear();
    unchanged.clear();
    const auto consider = [&](const Box& box, std::uint32_t index) {
        CellSpan s;
        if (!span(box, shape, s)) return;
        if (s.c1 < q.c0 || s.c0 > q.c1 || s.r1 < q.r0 || s.r0 > q.r1) return;
        const std::uint64_t cell =
            static_cast<std::uint64_t>(std::max(s.r0, q.r0)) * static_cast<std::uint64_t>(shape.columns) +
            static_cast<std::uint64_t>(std::max(s.c0, q.c0));
        keys.push_back(cell << 32 | index);
    };
    query(unchanged, regionMin, regionMax);
    for (const std::uint32_t i : unchanged) {
        if (!isChanged[i]) consider(listed[i], i);
    }
    for (const Box& c : changed) {
        if (finite(c.min) && meets(c, regionMin, regionMax)) consider(c, c.index);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const std::uint64_t k : keys) out.push_back(static_cast<std::uint32_t>(k));
}

void TrackedGrid::overlapping(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    if (!built) return;
    const std::size_t first = out.size();
    query(out, min, max);
    if (!pending) return;
    // The cells list changed elements under their old boxes: those drop out, their current boxes join.
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [&](std::uint32_t i) { return i < isChanged.size() && isChanged[i]; }),
              out.end());
    for (const Box& c : changed) {
        if (finite(c.min) && meets(c, min, max)) out.push_back(c.index);
    }
}

void SpatialIndex::update(const Context& context, std::uint64_t revision) {
    if (computed && revision == builtRevision) return;
    const bool rebuild = !computed;

    // Every element gets a box at its own index; those left out get a box that is not finite. The
    // vertex positions are copied once into a compact list: the segment pass reads them at random.
    std::vector<Grid::Box>& boxes = scratchBoxes;
    std::vector<core::Vec2>& positions = scratchPositions;
    const auto vertexCount = context.vertices.size();
    boxes.resize(vertexCount);
    positions.resize(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        const Vertex& v = context.vertices[i];
        positions[i] = v.pos;
        boxes[i] = v.valid() ? Grid::Box{v.pos, v.pos, i} : Grid::Box{noPoint, noPoint, i};
    }
    vertexGrid.refresh(boxes, rebuild);

    boxes.resize(context.segments.size());
    for (std::uint32_t i = 0; i < context.segments.size(); ++i) {
        const Segment& s = context.segments[i];
        Grid::Box& box = boxes[i];
        box.index = i;
        if (s.invalid() || s.a >= vertexCount || s.b >= vertexCount) {
            box.min = box.max = noPoint;
            continue;
        }
        const core::Vec2 a = positions[s.a];
        const core::Vec2 b = positions[s.b];
        box.min = {std::min(a.x, b.x), std::min(a.y, b.y)};
        box.max = {std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    segmentGrid.refresh(boxes, rebuild);

    boxes.resize(context.components.size());
    const Workspace& workspace = *context.workspace;
    const float s = workspace.unit;
    for (std::uint32_t i = 0; i < context.components.size(); ++i) {
        const Component& c = context.components[i];
        Grid::Box& box = boxes[i];
        box.index = i;
        if (c.invalid()) {
            box.min = box.max = noPoint;
            continue;
        }
        core::Vec2 half{2.0f * s, 2.0f * s};
        if (c.type == ComponentType::Group && c.group_index < workspace.group_defs.size()) {
            const GroupDef& def = workspace.group_defs[c.group_index];
            half.x = std::max(half.x, std::max(def.x1, def.x2) * s);
            half.y = std::max(half.y, std::max(def.y1, def.y2) * s);
        }
        box.min = c.pos - half;
        box.max = c.pos + half;
    }
    componentGrid.refresh(boxes, rebuild);

    anyGrid = vertexGrid.built || segmentGrid.built || componentGrid.built;
    computed = true;
    builtRevision = revision;
}

void SpatialIndex::queryVertices(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    vertexGrid.candidates(out, min, max);
}

void SpatialIndex::querySegments(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    segmentGrid.candidates(out, min, max);
}

void SpatialIndex::vertexOverlaps(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    vertexGrid.overlapping(out, min, max);
}

void SpatialIndex::segmentOverlaps(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    segmentGrid.overlapping(out, min, max);
}

void SpatialIndex::queryComponents(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    componentGrid.candidates(out, min, max);
}

} // namespace editor
