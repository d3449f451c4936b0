// The canvas's wires in GPU buffers: every segment of the current context is uploaded once per
// context revision, bucketed into square tiles, and each frame only the colours of the tiles in view
// are rewritten and drawn, one call per run of tiles whose instances follow on from one another.
//
// Building the tiles and walking the runs touch no GL; only upload (in rebuild), updateColors and draw
// (in drawRange) do, and without GL they do nothing, so tests read tiles and colours without a window.
#pragma once

#include "platform/gpu.h"

#include "editor/context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace editor {

// The part of the world the canvas shows, widened by a margin, in world units. A rectangle that is not
// valid (no viewport or no zoom) culls nothing.
struct WorldViewRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    bool valid = false;

    // Edges count as inside.
    bool contains(core::Vec2 p) const { return !valid || (x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1); }
    bool overlaps(float bx0, float by0, float bx1, float by1) const {
        return !valid || (bx0 <= x1 && bx1 >= x0 && by0 <= y1 && by1 >= y0);
    }
};

struct WireTile {
    std::uint32_t first = 0; // first instance of the tile
    std::uint32_t count = 0;
    // Bounds of the end points of its segments; empty: the largest float and its negation.
    float x0 = std::numeric_limits<float>::max();
    float y0 = std::numeric_limits<float>::max();
    float x1 = -std::numeric_limits<float>::max();
    float y1 = -std::numeric_limits<float>::max();
};

class WireBatch {
public:
    static constexpr double kTileSide = 1024.0; // world units
    // The grid may hold this many tiles, or 4 per listed segment when that is more; a drawing whose
    // extent needs more gets larger tiles (doubling) instead of gigabytes of empty ones.
    static constexpr std::uint64_t kMinTileBudget = 65536;
    static constexpr std::uint64_t kTilesPerSegment = 4;

    // The inclusive tile range a view rectangle needs; empty when it misses the grid.
    struct TileRange {
        std::uint32_t j0 = 0, j1 = 0, i0 = 0, i1 = 0;
        bool empty = true;
    };

    // Fields in this order.
    render::SegmentBatch batch; // instance k is segment segments[k]
    // The key: the context revision and serial the batch was built from; no context has the initial
    // one, so the first sync builds.
    std::uint64_t revision = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t serial = std::numeric_limits<std::uint64_t>::max();
    std::vector<WireTile> tiles; // row-major: tile (column j, row i) at i × columns + j
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    float originX = 0.0f; // minimum corner of all listed segments
    float originY = 0.0f;
    std::uint32_t spanX = 0; // most tiles a listed segment covers in x, in y
    std::uint32_t spanY = 0;
    std::vector<std::uint32_t> segments;        // segment index per instance, grouped by tile
    std::vector<render::SegmentColors> colours; // staging for one run, indexed from its first
    // What the batch's colour buffer holds, per instance: all transparent after a build, then what
    // drawRange wrote. A run whose staged colours equal it is drawn without rewriting the buffer.
    std::vector<render::SegmentColors> uploadedColours;
    std::uint64_t colourWrites = 0; // instances drawRange wrote to the buffer; for tests
    double tileSide = kTileSide;    // 1024 unless the drawing sprawls
    // Updates for a new key, patched or built anew, and the patched ones among them; for tests.
    std::uint64_t rebuilds = 0;
    std::uint64_t patches = 0;
    std::uint64_t uploaded = 0; // instances of the last upload or patch
    // What the last build listed, for patching: the instance of each segment index (InvalidIndex when
    // left out), each instance's end points as uploaded, and the maximum corner of all of them.
    std::vector<std::uint32_t> instanceOf;
    std::vector<render::Segment> records;
    float extentX = 0.0f;
    float extentY = 0.0f;

    // Brings the batch up to the context when its revision or serial differs from the key (patch, or
    // rebuild when that cannot), then takes them as key.
    void sync(const Context& context);
    // Lists every used segment whose two vertices exist and have finite positions, tiles them and
    // uploads their end points.
    void rebuild(const Context& context);
    // Rewrites in place the instances whose end points moved, when the same segments are listed, each
    // stays in its tile and the grid keeps its extent: the batch is then what rebuild would make, for
    // a walk over the segments and an upload of the moved ones. False (nothing changed) otherwise.
    bool patch(const Context& context);
    // Writes the staged colours of instances first .. end - 1 (only the stretch from the first to the
    // last that differs from what the buffer holds) and draws them; nothing unless first < end.
    void drawRange(std::uint64_t first, std::uint64_t end);

    // Makes this batch the far view of `fine` (in sync with `context`): on the same tile grid, each
    // segment reaching over more than `cell` world units stays as it is, and the shorter ones of a tile
    // are merged per cell of that size (by their minimum corner) and trace layer into one segment along
    // the diagonal of their bounds. An instance stands for the last segment merged into it, whose colour
    // it takes. Keyed by the fine batch's key and the cell.
    void coarsen(const WireBatch& fine, const Context& context, double cell);
    double coarseCell = 0.0; // the cell of the last coarsen; 0 for a batch that was never coarsened

    // Draws the instances in view as a far view does: at that scale dozens of parallel wires share a
    // pixel row, so wires running along x within `cell` in y (or along y) are merged per colour and row
    // (column) of cells wherever they overlap or come within a cell of each other, and drawn as one
    // segment along the middle of that row; the rest are drawn as they are, after them. Colours as
    // forEachRun has them; the merged wires of the commonest colour are drawn first.
    // The merged segments go through `merged`, a batch made for the frame.
    template <class ColourOf>
    void drawMerged(const WorldViewRect& view, double cell, ColourOf&& colourOf);
    render::SegmentBatch merged;
    std::uint64_t mergedCount = 0; // segments the last drawMerged drew; for tests

    TileRange tileRange(const WorldViewRect& view) const;

    // The runs of tiles in view: tiles holding segments whose bounds overlap the view, row by row,
    // join one run while their instances follow on from one another (empty tiles between them and row
    // ends do not break it); colourOf(segment index) or colourOf(segment index, its end points as
    // uploaded) → render::SegmentColors fills the staging area and run(first, end) is called for each
    // run (drawRange draws it).
    // `elements`, when given, are the context's segments: those of the instances a little ahead are
    // fetched into the cache while the current ones are coloured, since the tiles read them out of order.
    template <class ColourOf, class Run>
    void forEachRun(const WorldViewRect& view, ColourOf&& colourOf, Run&& run,
                    const std::vector<Segment>* elements = nullptr);
};

template <class ColourOf, class Run>
void WireBatch::forEachRun(const WorldViewRect& view, ColourOf&& colourOf, Run&& run,
                           const std::vector<Segment>* elements) {
    constexpr std::uint64_t kAhead = 16; // instances
    const TileRange range = tileRange(view);
    if (range.empty) return;
    // A run goes on over empty tiles and from one row to the next as long as its instances follow on
    // without a gap: only a tile left out with wires in it breaks it.
    bool open = false;
    std::uint64_t runStart = 0, runEnd = 0;
    for (std::uint32_t i = range.i0; i <= range.i1; ++i) {
        for (std::uint32_t j = range.j0; j <= range.j1; ++j) {
            const WireTile& tile = tiles[std::size_t{i} * columns + j];
            if (tile.count == 0 || !view.overlaps(tile.x0, tile.y0, tile.x1, tile.y1)) continue;
            if (open && tile.first != runEnd) {
                run(runStart, runEnd);
                open = false;
            }
            if (!open) runStart = tile.first;
            open = true;
            runEnd = std::uint64_t{tile.first} + tile.count;
            if (colours.size() < runEnd - runStart) colours.resize(runEnd - runStart);
            for (std::uint64_t k = tile.first; k < runEnd; ++k) {
                if (elements != nullptr && k + kAhead < segments.size() &&
                    segments[k + kAhead] < elements->size())
                    __builtin_prefetch(elements->data() + segments[k + kAhead]);
                if constexpr (std::is_invocable_v<ColourOf&, std::uint32_t, const render::Segment&>)
                    colours[k - runStart] = colourOf(segments[k], records[k]);
                else
                    colours[k - runStart] = colourOf(segments[k]);
            }
        }
    }
    if (open) run(runStart, runEnd);
}

namespace detail {

// A wire of a far view reduced to its extent along a row (or column) of cells, in one colour.
struct WireSpan {
    std::uint32_t colour = 0;
    std::uint32_t vertical = 0;
    std::int64_t band = 0; // the row (column) of cells
    float lo = 0.0f, hi = 0.0f;
};

// floor(q) as an integer, held within ±1e18 so that any float coordinate converts.
inline std::int64_t bandOf(double q) {
    return static_cast<std::int64_t>(std::clamp(std::floor(q), -1e18, 1e18));
}

// Sorts the spans by colour (the commonest first), direction, band and start, and merges them where
// they overlap or come within a cell, appending one segment along the middle of each band and its
// colour.
void mergeSpans(std::vector<WireSpan>& spans, double originX, double originY, double cell,
                std::vector<render::Segment>& records, std::vector<render::SegmentColors>& colours);

} // namespace detail

template <class ColourOf>
void WireBatch::drawMerged(const WorldViewRect& view, double cell, ColourOf&& colourOf) {
    std::vector<detail::WireSpan> spans;
    std::vector<render::Segment> rest;
    std::vector<render::SegmentColors> restColours;
    forEachRun(view, colourOf, [&](std::uint64_t first, std::uint64_t end) {
        for (std::uint64_t k = first; k < end; ++k) {
            const render::SegmentColors& c = colours[k - first];
            if ((c.a >> 24) == 0 && (c.b >> 24) == 0) continue;
            const render::Segment& r = records[k];
            const double dx = std::abs(double(r.x1) - r.x0), dy = std::abs(double(r.y1) - r.y0);
            if (c.a == c.b && dy <= cell && dx > cell) {
                const double y = std::min(r.y0, r.y1);
                spans.push_back({c.a, 0, detail::bandOf((y - originY) / cell), std::min(r.x0, r.x1),
                                 std::max(r.x0, r.x1)});
            } else if (c.a == c.b && dx <= cell && dy > cell) {
                const double x = std::min(r.x0, r.x1);
                spans.push_back({c.a, 1, detail::bandOf((x - originX) / cell), std::min(r.y0, r.y1),
                                 std::max(r.y0, r.y1)});
            } else {
                rest.push_back(r);
                restColours.push_back(c);
            }
        }
    });
    std::vector<render::Segment> out;
    std::vector<render::SegmentColors> outColours;
    detail::mergeSpans(spans, originX, originY, cell, out, outColours);
    out.insert(out.end(), rest.begin(), rest.end());
    outColours.insert(outColours.end(), restColours.begin(), restColours.end());
    mergedCount = out.size();
    if (out.empty()) return;
    merged.upload(out.data(), out.size());
    merged.updateColors(outColours.data(), 0, outColours.size());
    merged.draw(0, out.size());
}

} // namespace editor
