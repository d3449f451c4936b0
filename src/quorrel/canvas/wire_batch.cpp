// Tiling the wires of a context, and drawing runs of tiles from the GPU batch.
#include "wire_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace editor {

namespace {

// Stands for "no view": every tile of the grid lies inside.
constexpr double kUnboundedView = 1e18;

// The tile index of a coordinate: 0 at or below the origin, never past last.
std::uint32_t tileIndex(double coordinate, double origin, double side, std::uint32_t last) {
    // The negated test sends NaN to tile 0 along with negative values. The upper bound is compared
    // as a double before the cast, since casting a value too large for the integer is undefined.
    // With origin 0, side 100 and last 1, coordinate 250 gives 2.5 and so tile 1.
    const double q = (coordinate - origin) / side;
    if (!(q > 0.0)) return 0;
    return q >= double(last) ? last : static_cast<std::uint32_t>(q);
}

// floor(q) clamped to [lo, hi], computed in double so that any view fits.
double clampedFloor(double q, double lo, double hi) {
    return std::clamp(std::floor(q), lo, hi);
}

} // namespace

void WireBatch::sync(const Context& context) {
    if (context.revision == revision && context.serial == serial) return;
    // Another serial goes straight to a rebuild; the same serial with a new revision tries the
    // cheaper patch first. A patch that returns false has changed nothing, so the rebuild can
    // follow it directly.
    if (context.serial != serial || !patch(context)) rebuild(context);
    revision = context.revision;
    serial = context.serial;
}

// Sorts the usable segments by tile with a counting sort: collect them and their extent, choose
// the grid, count per tile, turn counts into start positions, then place each one. The result is
// one array in which every tile owns a contiguous run, so neighbouring tiles of a row can be drawn
// as one range.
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
    colours.clear();
    records.clear();
    uploadedColours.clear();
    // The inverse of segments: from a context segment to its slot. Segments left out keep
    // InvalidIndex, which is how patch notices that one has become usable or stopped being so.
    instanceOf.assign(context.segments.size(), InvalidIndex);
    if (listed.empty()) {
        // With no segments the grid stays at 0 columns, which tileRange answers with an empty
        // range, and patch refuses, so the next revision is built from scratch.
        batch.upload(nullptr, 0);
        uploaded = 0;
        return;
    }

    originX = minX;
    originY = minY;
    extentX = maxX;
    extentY = maxY;
    const double width = double(maxX) - minX, height = double(maxY) - minY;
    const double budget = double(std::max<std::uint64_t>(kMinTileBudget, kTilesPerSegment * listed.size()));
    double cols = std::floor(width / tileSide) + 1.0, rws = std::floor(height / tileSide) + 1.0;
    // One far-off vertex could otherwise demand a huge grid for a few wires. Doubling the side
    // roughly quarters the tiles: with a budget of 1000, a grid of 70 by 50 (3500) becomes 35 by
    // 25 (875) and is accepted.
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
        tileOf[n] = r * columns + c;
        tiles[tileOf[n]].count += 1;
        // The most tiles any segment can reach beyond its own; tileRange looks back by this much.
        // With side 100, a wire from x = 90 to 210 starts in tile 0 and ends in tile 2: 120 / 100
        // gives 1, plus 1 is 2. Without the extra 1, a wire crossing a tile border would be
        // missed.
        spanX = std::max(spanX, static_cast<std::uint32_t>(std::abs(double(b.x) - a.x) / tileSide) + 1);
        spanY = std::max(spanY, static_cast<std::uint32_t>(std::abs(double(b.y) - a.y) / tileSide) + 1);
    }
    std::uint32_t total = 0;
    for (WireTile& tile : tiles) {
        // Counts 2, 0, 3 give the starts 0, 2, 2. The count is then zeroed to serve as the fill
        // position in the next loop, which brings it back to its full value.
        tile.first = total;
        total += tile.count;
        tile.count = 0;
    }
    segments.resize(listed.size());
    records.resize(listed.size());
    for (std::size_t n = 0; n < listed.size(); ++n) {
        const Segment& s = context.segments[listed[n]];
        const core::Vec2 a = vertices[s.a].pos, b = vertices[s.b].pos;
        WireTile& tile = tiles[tileOf[n]];
        const std::uint32_t slot = tile.first + tile.count++;
        segments[slot] = listed[n];
        instanceOf[listed[n]] = slot;
        records[slot] = render::Segment{a.x, a.y, b.x, b.y};
        tile.x0 = std::min({tile.x0, a.x, b.x});
        tile.y0 = std::min({tile.y0, a.y, b.y});
        tile.x1 = std::max({tile.x1, a.x, b.x});
        tile.y1 = std::max({tile.y1, a.y, b.y});
    }
    batch.upload(records.data(), records.size());
    uploaded = records.size();
    // The new colour buffer is undefined: give it known contents, so that what it holds is always
    // what uploadedColours says.
    uploadedColours.assign(records.size(), render::SegmentColors{});
    batch.updateColors(uploadedColours.data(), 0, uploadedColours.size());
}

// Takes over moved ends without a new grid, provided the same segments are usable, each stays in
// its tile and the total extent is unchanged. The first loop only checks; nothing is written until
// every test has passed, because sync relies on a failed patch leaving the batch as it was.
bool WireBatch::patch(const Context& context) {
    if (segments.empty() || instanceOf.size() != context.segments.size()) return false;
    const std::vector<Vertex>& vertices = context.vertices;
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -std::numeric_limits<float>::max(), maxY = maxX;
    std::uint32_t newSpanX = 0, newSpanY = 0;
    std::vector<std::uint32_t> moved; // instances, ascending within each tile
    for (std::uint32_t i = 0; i < context.segments.size(); ++i) {
        const Segment& s = context.segments[i];
        const std::uint32_t slot = instanceOf[i];
        bool usable = !s.invalid() && s.a < vertices.size() && s.b < vertices.size();
        core::Vec2 a, b;
        if (usable) {
            a = vertices[s.a].pos;
            b = vertices[s.b].pos;
            usable = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
        }
        // A segment that appears or drops out would need a slot inserted or removed, which shifts
        // all later ones.
        if (usable != (slot != InvalidIndex)) return false;
        if (!usable) continue;
        // The extent and the spans are taken over all usable segments, not just the moved ones: a
        // border wire pulled inwards shrinks them too.
        minX = std::min({minX, a.x, b.x});
        minY = std::min({minY, a.y, b.y});
        maxX = std::max({maxX, a.x, b.x});
        maxY = std::max({maxY, a.y, b.y});
        newSpanX = std::max(newSpanX, static_cast<std::uint32_t>(std::abs(double(b.x) - a.x) / tileSide) + 1);
        newSpanY = std::max(newSpanY, static_cast<std::uint32_t>(std::abs(double(b.y) - a.y) / tileSide) + 1);
        const render::Segment& old = records[slot];
        // The record still holds the old position, so this finds moved vertices as well as a
        // segment attached to other vertices.
        if (old.x0 == a.x && old.y0 == a.y && old.x1 == b.x && old.y1 == b.y) continue;
        // Equal extents give the rebuild's grid; the tile is that of the minimum corner.
        const std::uint32_t lastColumn = columns - 1, lastRow = rows - 1;
        const std::uint32_t before =
            tileIndex(std::min(old.y0, old.y1), originY, tileSide, lastRow) * columns +
            tileIndex(std::min(old.x0, old.x1), originX, tileSide, lastColumn);
        const std::uint32_t after = tileIndex(std::min(a.y, b.y), originY, tileSide, lastRow) * columns +
                                    tileIndex(std::min(a.x, b.x), originX, tileSide, lastColumn);
        if (before != after) return false;
        moved.push_back(slot);
    }
    // Compared exactly, since a rebuild takes its origin and size from these values; any
    // difference would put tile borders elsewhere.
    if (minX != originX || minY != originY || maxX != extentX || maxY != extentY) return false;

    // A patch counts in both counters, so rebuilds advances with every change to the contents and
    // patches tells how many were done in place.
    ++rebuilds;
    ++patches;
    spanX = newSpanX;
    spanY = newSpanY;
    std::vector<std::uint32_t> touched; // tiles whose bounds are computed again
    for (const std::uint32_t slot : moved) {
        const Segment& s = context.segments[segments[slot]];
        const core::Vec2 a = vertices[s.a].pos, b = vertices[s.b].pos;
        records[slot] = render::Segment{a.x, a.y, b.x, b.y};
        const std::uint32_t tile = tileIndex(std::min(a.y, b.y), originY, tileSide, rows - 1) * columns +
                                   tileIndex(std::min(a.x, b.x), originX, tileSide, columns - 1);
        if (std::find(touched.begin(), touched.end(), tile) == touched.end()) touched.push_back(tile);
    }
    for (const std::uint32_t t : touched) {
        // Computed afresh from all records of the tile, because the moved wire may have been the
        // one that set an edge. The records must already be updated here.
        WireTile& tile = tiles[t];
        tile.x0 = tile.y0 = std::numeric_limits<float>::max();
        tile.x1 = tile.y1 = -std::numeric_limits<float>::max();
        for (std::uint32_t k = tile.first; k < tile.first + tile.count; ++k) {
            const render::Segment& r = records[k];
            tile.x0 = std::min({tile.x0, r.x0, r.x1});
            tile.y0 = std::min({tile.y0, r.y0, r.y1});
            tile.x1 = std::max({tile.x1, r.x0, r.x1});
            tile.y1 = std::max({tile.y1, r.y0, r.y1});
        }
    }
    // Neighbouring instances go up in one call.
    std::sort(moved.begin(), moved.end());
    for (std::size_t k = 0; k < moved.size();) {
        std::size_t end = k + 1;
        while (end < moved.size() && moved[end] == moved[end - 1] + 1) ++end;
        batch.updateSegments(&records[moved[k]], moved[k], end - k);
        k = end;
    }
    uploaded = moved.size();
    return true;
}

// Builds a thinner copy of a finer batch: segments no longer than a cell in both directions are
// merged per cell and layer, longer ones are kept. The fine grid is taken over unchanged, so both
// batches number their tiles alike. The fine batch must already match the context, as its revision
// and serial are copied, and cell must be above 0 because it divides.
void WireBatch::coarsen(const WireBatch& fine, const Context& context, double cell) {
    ++rebuilds;
    revision = fine.revision;
    serial = fine.serial;
    coarseCell = cell;
    columns = fine.columns;
    rows = fine.rows;
    originX = fine.originX;
    originY = fine.originY;
    extentX = fine.extentX;
    extentY = fine.extentY;
    tileSide = fine.tileSide;
    spanX = spanY = 0;
    tiles.assign(fine.tiles.size(), WireTile{});
    segments.clear();
    records.clear();
    colours.clear();
    // A merged record has no single source segment, so no inverse is kept, and patch refuses such
    // a batch.
    instanceOf.clear();

    struct Merged {
        std::uint64_t key = 0;
        std::uint32_t segment = 0;
        std::uint32_t count = 0;
        render::Segment alone; // the first segment, kept as it is while it is the only one
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::vector<Merged> merged; // of the current tile; a tile holds few cells
    for (std::size_t t = 0; t < fine.tiles.size(); ++t) {
        const WireTile& from = fine.tiles[t];
        WireTile& tile = tiles[t];
        // Tiles are filled in order and each one completely before the next, so its records stay
        // contiguous.
        tile.first = static_cast<std::uint32_t>(segments.size());
        merged.clear();
        auto add = [&](std::uint32_t segment, const render::Segment& r) {
            segments.push_back(segment);
            records.push_back(r);
            tile.x0 = std::min({tile.x0, r.x0, r.x1});
            tile.y0 = std::min({tile.y0, r.y0, r.y1});
            tile.x1 = std::max({tile.x1, r.x0, r.x1});
            tile.y1 = std::max({tile.y1, r.y0, r.y1});
            spanX = std::max(spanX, static_cast<std::uint32_t>(std::abs(double(r.x1) - r.x0) / tileSide) + 1);
            spanY = std::max(spanY, static_cast<std::uint32_t>(std::abs(double(r.y1) - r.y0) / tileSide) + 1);
        };
        for (std::uint32_t k = from.first; k < from.first + from.count; ++k) {
            const std::uint32_t segment = fine.segments[k];
            const render::Segment& r = fine.records[k];
            // One long side is enough to keep a segment as it is. These are added at once, ahead
            // of the tile's merged ones.
            if (std::abs(double(r.x1) - r.x0) > cell || std::abs(double(r.y1) - r.y0) > cell) {
                add(segment, r);
                continue;
            }
            const std::uint32_t layer =
                segment < context.segments.size() ? context.segments[segment].layer : 0;
            // The cell within the tile (a tile holds at most a few hundred of them) and the layer.
            const auto cx =
                static_cast<std::uint64_t>((std::min(r.x0, r.x1) - double(originX)) / cell) & 0xfffu;
            const auto cy =
                static_cast<std::uint64_t>((std::min(r.y0, r.y1) - double(originY)) / cell) & 0xfffu;
            // Layer 2, row 3, column 5 give 2 << 24 | 3 << 12 | 5 = 33566725. The layer is widened
            // before the shift so that its high bits are not lost.
            const std::uint64_t key = std::uint64_t{layer} << 24 | cy << 12 | cx;
            auto found =
                std::find_if(merged.begin(), merged.end(), [&](const Merged& m) { return m.key == key; });
            if (found == merged.end()) {
                merged.push_back({key, segment, 1, r, std::min(r.x0, r.x1), std::min(r.y0, r.y1),
                                  std::max(r.x0, r.x1), std::max(r.y0, r.y1)});
                continue;
            }
            // The merged record is listed under the last segment that joined it.
            found->segment = segment;
            ++found->count;
            found->x0 = std::min({found->x0, r.x0, r.x1});
            found->y0 = std::min({found->y0, r.y0, r.y1});
            found->x1 = std::max({found->x1, r.x0, r.x1});
            found->y1 = std::max({found->y1, r.y0, r.y1});
        }
        // Two or more segments become the diagonal of their common box: (0,0)-(2,0) and
        // (2,0)-(2,3) turn into (0,0)-(2,3). A lone one keeps its own direction. The box's minimum
        // corner lies in the same tile, since each corner that went into it does.
        for (const Merged& m : merged)
            add(m.segment, m.count == 1 ? m.alone : render::Segment{m.x0, m.y0, m.x1, m.y1});
        tile.count = static_cast<std::uint32_t>(segments.size()) - tile.first;
    }
    batch.upload(records.data(), records.size());
    uploaded = records.size();
    uploadedColours.assign(records.size(), render::SegmentColors{});
    batch.updateColors(uploadedColours.data(), 0, uploadedColours.size());
}

namespace detail {

// Joins spans of the same colour, direction and band where they overlap or lie at most one cell
// apart. The results are appended to records and colours in step, one colour pair per record; what
// these held before stays.
void mergeSpans(std::vector<WireSpan>& spans, double originX, double originY, double cell,
                std::vector<render::Segment>& records, std::vector<render::SegmentColors>& colours) {
    // The commoner a colour, the earlier it is drawn: what few wires show stands out on top.
    std::unordered_map<std::uint32_t, std::uint64_t> uses;
    for (const WireSpan& s : spans) ++uses[s.colour];
    std::sort(spans.begin(), spans.end(), [&uses](const WireSpan& a, const WireSpan& b) {
        if (a.colour != b.colour) {
            const std::uint64_t ua = uses[a.colour], ub = uses[b.colour];
            // The tie-break on the colour value keeps equally common colours from mixing, which
            // would split the groups the sweep below depends on.
            return ua != ub ? ua > ub : a.colour < b.colour;
        }
        if (a.vertical != b.vertical) return a.vertical < b.vertical;
        if (a.band != b.band) return a.band < b.band;
        // Ascending starts let one forward pass find every join.
        return a.lo < b.lo;
    });
    for (std::size_t k = 0; k < spans.size();) {
        const WireSpan& first = spans[k];
        double hi = first.hi;
        std::size_t next = k + 1;
        // With cell 2, the spans 0-4, 5-7 and 10-12 give 0-7 and 10-12: 5 is within 4 + 2, but 10
        // is past 7 + 2.
        for (; next < spans.size(); ++next) {
            const WireSpan& s = spans[next];
            if (s.colour != first.colour || s.vertical != first.vertical || s.band != first.band ||
                double(s.lo) > hi + cell)
                break;
            // A later span may end inside an earlier one, so the end must not move back.
            hi = std::max(hi, double(s.hi));
        }
        // The line runs through the middle of its band: band 3 with cell 2 lies 7 from the origin.
        const double middle = (double(first.band) + 0.5) * cell;
        if (first.vertical == 0) {
            const auto y = static_cast<float>(originY + middle);
            records.push_back({first.lo, y, static_cast<float>(hi), y});
        } else {
            const auto x = static_cast<float>(originX + middle);
            records.push_back({x, first.lo, x, static_cast<float>(hi)});
        }
        colours.push_back({first.colour, first.colour});
        k = next;
    }
}

} // namespace detail

WireBatch::TileRange WireBatch::tileRange(const WorldViewRect& view) const {
    TileRange range;
    if (segments.empty() || columns == 0 || rows == 0) return range;
    const double x0 = view.valid ? view.x0 : -kUnboundedView, y0 = view.valid ? view.y0 : -kUnboundedView;
    const double x1 = view.valid ? view.x1 : kUnboundedView, y1 = view.valid ? view.y1 : kUnboundedView;
    // Kept as doubles until they are clamped, because an unbounded view gives values no 32-bit
    // index can hold.
    const double jEnd = std::floor((x1 - originX) / tileSide), iEnd = std::floor((y1 - originY) / tileSide);
    // Also false for NaN.
    if (!(jEnd >= 0.0 && iEnd >= 0.0)) return range;
    const double lastColumn = double(columns - 1), lastRow = double(rows - 1);
    // A segment lives in the tile of its minimum corner but reaches up to span tiles further on.
    const double jStart = clampedFloor((x0 - originX) / tileSide - spanX, 0.0, lastColumn);
    // With side 100, origin 0 and a span of 2, a view from 250 to 420 covers tiles 0 to 4: 2.5 - 2
    // rounds down to 0. The span is the largest in the batch, so one long wire widens the range
    // for every view.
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

// Draws the slots from first up to, not including, end. colours must hold this range's colours
// from index 0, so colours[k] belongs to slot first + k.
void WireBatch::drawRange(std::uint64_t first, std::uint64_t end) {
    if (first >= end) return;
    const std::uint64_t n = end - first;
    if (end <= uploadedColours.size() && n <= colours.size()) {
        // Only the stretch that changed is written. A still view, the common case, writes nothing and
        // is recognised by one bulk comparison.
        const render::SegmentColors* held = &uploadedColours[first];
        if (std::memcmp(colours.data(), held, n * sizeof(render::SegmentColors)) == 0) {
            batch.draw(first, n);
            return;
        }
        auto same = [&](std::uint64_t k) { return colours[k].a == held[k].a && colours[k].b == held[k].b; };
        // Trims equal colours off both ends. If of six only 2 and 4 differ, slots 2 to 4 are
        // written in one call, the unchanged 3 included.
        std::uint64_t lo = 0, hi = n;
        while (lo < hi && same(lo)) ++lo;
        while (hi > lo && same(hi - 1)) --hi;
        if (lo < hi) {
            // The copy in memory has to follow each write, or the next comparison would be made
            // against colours the buffer no longer holds.
            std::copy(colours.begin() + std::ptrdiff_t(lo), colours.begin() + std::ptrdiff_t(hi),
                      uploadedColours.begin() + std::ptrdiff_t(first + lo));
            batch.updateColors(&colours[lo], first + lo, hi - lo);
            colourWrites += hi - lo;
        }
    } else {
        batch.updateColors(colours.data(), first, n);
        colourWrites += n;
    }
    batch.draw(first, n);
}

} // namespace editor
