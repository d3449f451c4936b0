// Tiling the wires of a context, and drawing runs of tiles from the GPU batch.
#include "wire_batch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace editor {

namespace {

// Stands for "no view": every tile of the grid lies inside.
constexpr double kUnboundedView = 1e18;

// The tile index of a coordinate: 0 at or below the origin, never past last.
std::uint32_t tileIndex(double coordinate, double origin, double side, std::uint32_t last) {
    // NaN fails the comparison in the next line and so lands in tile 0, together with coordinates
    // at or below the origin.
    const double q = (coordinate - origin) / side;
    if (!(q > 0.0)) return 0;
    // The bound is tested while q is still a double, so an oversized value is never cast. A
    // coordinate on the grid's far edge falls in the last tile.
    return q >= double(last) ? last : static_cast<std::uint32_t>(q);
}

// floor(q) clamped to [lo, hi], computed in double so that any view fits.
double clampedFloor(double q, double lo, double hi) {
    return std::clamp(std::floor(q), lo, hi);
}

} // namespace

// Both revision and serial must match, since two contexts can share a revision number. The stamps
// are written after the rebuild, so a rebuild that throws is tried again on the next call.
void WireBatch::sync(const Context& context) {
    if (context.revision == revision && context.serial == serial) return;
    rebuild(context);
    revision = context.revision;
    serial = context.serial;
}

// Builds the grid as a counting sort: collect the usable segments and their extent, choose the
// tile side, count per tile, turn the counts into offsets, then place each segment in its slot.
void WireBatch::rebuild(const Context& context) {
    ++rebuilds;
    tiles.clear();
    columns = rows = spanX = spanY = 0;
    tileSide = kTileSide;

    const std::vector<Vertex>& vertices = context.vertices;
    std::vector<std::uint32_t> listed;
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -std::numeric_limits<float>::max(), maxY = maxX;
    for (std::uint32_t i = 0; i < context.segments.size(); ++i) {
        const Segment& s = context.segments[i];
        // Only segments that pass here are listed, so the later passes index vertices without
        // checking again.
        if (s.invalid() || s.a >= vertices.size() || s.b >= vertices.size()) continue;
        const core::Vec2 a = vertices[s.a].pos, b = vertices[s.b].pos;
        // A non-finite end would make the grid's extent infinite.
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            continue;
        listed.push_back(i);
        minX = std::min({minX, a.x, b.x});
        minY = std::min({minY, a.y, b.y});
        maxX = std::max({maxX, a.x, b.x});
        maxY = std::max({maxY, a.y, b.y});
    }
    segments.clear();
    // Colours go by slot, and the slots are about to be reassigned. They have to be filled again
    // before drawRange reads them.
    colours.clear();
    if (listed.empty()) {
        batch.upload(nullptr, 0);
        uploaded = 0;
        return;
    }

    originX = minX;
    originY = minY;
    // Subtracting in double keeps the extent finite even where the float difference would
    // overflow.
    const double width = double(maxX) - minX, height = double(maxY) - minY;
    const double budget = double(std::max<std::uint64_t>(kMinTileBudget, kTilesPerSegment * listed.size()));
    double cols = std::floor(width / tileSide) + 1.0, rws = std::floor(height / tileSide) + 1.0;
    // Coarsens the grid until it fits the budget. A width of 1000 gives 101 columns at side 10 and
    // 51 at side 20. The added 1 gives a drawing with no width or height one column or row.
    while (cols * rws > budget) {
        tileSide *= 2.0;
        cols = std::floor(width / tileSide) + 1.0;
        rws = std::floor(height / tileSide) + 1.0;
    }
    columns = static_cast<std::uint32_t>(cols);
    rows = static_cast<std::uint32_t>(rws);
    tiles.assign(std::size_t{columns} * rows, WireTile{});

    // Each segment lives in the tile of its bounding box's minimum corner.
    std::vector<std::uint32_t> tileOf(listed.size());
    for (std::size_t n = 0; n < listed.size(); ++n) {
        const Segment& s = context.segments[listed[n]];
        const core::Vec2 a = vertices[s.a].pos, b = vertices[s.b].pos;
        const std::uint32_t c = tileIndex(std::min(a.x, b.x), originX, tileSide, columns - 1);
        const std::uint32_t r = tileIndex(std::min(a.y, b.y), originY, tileSide, rows - 1);
        // Tiles are numbered row by row, so neighbouring columns of one row own adjoining slots
        // and can be drawn as a single run.
        tileOf[n] = r * columns + c;
        tiles[tileOf[n]].count += 1;
        // The furthest any segment can reach past its own tile. With side 10 and origin 0, a wire
        // from 8 to 31 starts in tile 0 and ends in tile 3: 23 / 10 gives 2, plus 1 is 3.
        spanX = std::max(spanX, static_cast<std::uint32_t>(std::abs(double(b.x) - a.x) / tileSide) + 1);
        spanY = std::max(spanY, static_cast<std::uint32_t>(std::abs(double(b.y) - a.y) / tileSide) + 1);
    }
    // Counts of 2, 0, 3 become first slots 0, 2, 2. Each count is zeroed to serve as the write
    // cursor of the next loop, which brings it back to its full value.
    std::uint32_t total = 0;
    for (WireTile& tile : tiles) {
        tile.first = total;
        total += tile.count;
        tile.count = 0;
    }
    segments.resize(listed.size());
    std::vector<render::Segment> records(listed.size());
    for (std::size_t n = 0; n < listed.size(); ++n) {
        const Segment& s = context.segments[listed[n]];
        const core::Vec2 a = vertices[s.a].pos, b = vertices[s.b].pos;
        WireTile& tile = tiles[tileOf[n]];
        const std::uint32_t slot = tile.first + tile.count++;
        // The same slot is used for the segment index and the GPU record, so a position in one
        // names the same wire in the other.
        segments[slot] = listed[n];
        records[slot] = render::Segment{a.x, a.y, b.x, b.y};
        // These bounds cover whole segments and can therefore extend beyond the tile's own cell.
        tile.x0 = std::min({tile.x0, a.x, b.x});
        tile.y0 = std::min({tile.y0, a.y, b.y});
        tile.x1 = std::max({tile.x1, a.x, b.x});
        tile.y1 = std::max({tile.y1, a.y, b.y});
    }
    batch.upload(records.data(), records.size());
    uploaded = records.size();
}

// Gives inclusive column and row bounds of the tiles that may hold wires in the view. It is a
// coarse test: a view past the far edge is clamped onto the last column or row.
WireBatch::TileRange WireBatch::tileRange(const WorldViewRect& view) const {
    TileRange range;
    if (segments.empty() || columns == 0 || rows == 0) return range;
    const double x0 = view.valid ? view.x0 : -kUnboundedView, y0 = view.valid ? view.y0 : -kUnboundedView;
    const double x1 = view.valid ? view.x1 : kUnboundedView, y1 = view.valid ? view.y1 : kUnboundedView;
    // Left unclamped so that a view wholly before the origin shows up as negative and yields no
    // tiles.
    const double jEnd = std::floor((x1 - originX) / tileSide), iEnd = std::floor((y1 - originY) / tileSide);
    // Also false for NaN.
    if (!(jEnd >= 0.0 && iEnd >= 0.0)) return range;
    const double lastColumn = double(columns - 1), lastRow = double(rows - 1);
    // A segment lives in the tile of its minimum corner but reaches up to span tiles further on.
    const double jStart = clampedFloor((x0 - originX) / tileSide - spanX, 0.0, lastColumn);
    // With side 10, origin 0 and span 3, a view starting at 57 gives 5.7 - 3 = 2.7, so row 2. A
    // wire from row 1 starts below 20, is shorter than 30 and cannot reach 57.
    const double iStart = clampedFloor((y0 - originY) / tileSide - spanY, 0.0, lastRow);
    const double j1 = std::min(jEnd, lastColumn), i1 = std::min(iEnd, lastRow);
    if (!(j1 >= jStart && i1 >= iStart)) return range;
    range.j0 = static_cast<std::uint32_t>(jStart);
    range.j1 = static_cast<std::uint32_t>(j1);
    range.i0 = static_cast<std::uint32_t>(iStart);
    range.i1 = static_cast<std::uint32_t>(i1);
    range.empty = false;
    return range;
}

// Draws the half-open slot range [first, end). Colours must already be filled up to end, as they
// are sent to the batch just before the draw.
void WireBatch::drawRange(std::uint64_t first, std::uint64_t end) {
    if (first >= end) return;
    batch.updateColors(colours.data(), first, end - first);
    batch.draw(first, end - first);
}

} // namespace editor
