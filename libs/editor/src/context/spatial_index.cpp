// The uniform grids of the spatial index: build from element boxes, rectangle queries, and the
// per-context update.
#include "editor/spatial_index.h"

#include "editor/context.h"
#include "editor/workspace.h"

#include <algorithm>
#include <cmath>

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

} // namespace

void Grid::build(const std::vector<Box>& boxes) {
    built = false;
    cellStart.clear();
    items.clear();
    columns = 0;
    rows = 0;

    std::size_t n = 0;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Box& box : boxes) {
        if (!finite(box.min) || !finite(box.max)) continue;
        ++n;
        minX = std::min(minX, box.min.x);
        minY = std::min(minY, box.min.y);
        maxX = std::max(maxX, box.max.x);
        maxY = std::max(maxY, box.max.y);
    }
    if (n < minGridElements) return;

    // Extents in double: the difference of two finite floats can overflow a float.
    const double w = static_cast<double>(maxX) - minX;
    const double h = static_cast<double>(maxY) - minY;
    if (!(w > 0.0 && h > 0.0 && std::isfinite(w) && std::isfinite(h))) return;

    // About two boxes per cell.
    double c = static_cast<float>(std::sqrt(2.0 * w * h / static_cast<double>(n)));
    if (!(c > 0.0 && std::isfinite(c))) return;
    double cols = std::floor(w / c) + 1.0;
    double rws = std::floor(h / c) + 1.0;
    if (cols * rws > maxCells) {
        c = static_cast<float>(c * std::sqrt(cols * rws / maxCells));
        if (!(c > 0.0 && std::isfinite(c))) return;
        cols = std::floor(w / c) + 1.0;
        rws = std::floor(h / c) + 1.0;
        if (cols * rws > maxCells) return;
    }
    if (!(cols >= 1.0 && rws >= 1.0)) return;

    columns = static_cast<std::int32_t>(cols);
    rows = static_cast<std::int32_t>(rws);
    cellSize = static_cast<float>(c);
    originX = minX;
    originY = minY;

    // Counting pass, then offsets, then a fill with one cursor per cell: items ascend within a cell
    // because the boxes come in element order.
    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    cellStart.assign(cells + 1, 0);
    std::size_t total = 0;
    for (const Box& box : boxes) {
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
            columns = 0;
            rows = 0;
            return;
        }
    }
    for (std::size_t k = 1; k <= cells; ++k) cellStart[k] += cellStart[k - 1];

    items.resize(total);
    std::vector<std::uint32_t> cursor(cellStart.begin(), cellStart.end() - 1);
    for (const Box& box : boxes) {
        if (!finite(box.min) || !finite(box.max)) continue;
        std::int32_t c0, c1, r0, r1;
        if (!cellRange(box.min.x, box.max.x, originX, cellSize, columns, c0, c1) ||
            !cellRange(box.min.y, box.max.y, originY, cellSize, rows, r0, r1)) {
            continue;
        }
        for (std::int32_t r = r0; r <= r1; ++r) {
            const std::size_t rowBase = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
            for (std::int32_t col = c0; col <= c1; ++col) items[cursor[rowBase + col]++] = box.index;
        }
    }
    built = true;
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

void SpatialIndex::update(const Context& context, std::uint64_t revision) {
    if (computed && revision == builtRevision) return;

    std::vector<Grid::Box> boxes;
    boxes.reserve(context.vertices.size());
    // Items are slot positions, which equal the elements' own indices while the level is consistent
    // and are always safe to index the vectors with.
    for (std::uint32_t i = 0; i < context.vertices.size(); ++i) {
        const Vertex& v = context.vertices[i];
        if (v.valid()) boxes.push_back({v.pos, v.pos, i});
    }
    vertexGrid.build(boxes);

    boxes.clear();
    boxes.reserve(context.segments.size());
    const auto vertexCount = context.vertices.size();
    for (std::uint32_t i = 0; i < context.segments.size(); ++i) {
        const Segment& s = context.segments[i];
        if (s.invalid() || s.a >= vertexCount || s.b >= vertexCount) continue;
        const core::Vec2 a = context.vertices[s.a].pos;
        const core::Vec2 b = context.vertices[s.b].pos;
        boxes.push_back(
            {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}, i});
    }
    segmentGrid.build(boxes);

    boxes.clear();
    const Workspace& workspace = *context.workspace;
    const float s = workspace.unit;
    for (std::uint32_t i = 0; i < context.components.size(); ++i) {
        const Component& c = context.components[i];
        if (c.invalid()) continue;
        core::Vec2 half{2.0f * s, 2.0f * s};
        if (c.type == ComponentType::Group && c.group_index < workspace.group_defs.size()) {
            const GroupDef& def = workspace.group_defs[c.group_index];
            half.x = std::max(half.x, std::max(def.x1, def.x2) * s);
            half.y = std::max(half.y, std::max(def.y1, def.y2) * s);
        }
        boxes.push_back({c.pos - half, c.pos + half, i});
    }
    componentGrid.build(boxes);

    anyGrid = vertexGrid.built || segmentGrid.built || componentGrid.built;
    computed = true;
    builtRevision = revision;
}

void SpatialIndex::queryVertices(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    vertexGrid.query(out, min, max);
}

void SpatialIndex::querySegments(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    segmentGrid.query(out, min, max);
}

void SpatialIndex::queryComponents(std::vector<std::uint32_t>& out, core::Vec2 min, core::Vec2 max) const {
    componentGrid.query(out, min, max);
}

} // namespace editor
