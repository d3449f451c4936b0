// Where the program may draw a new point or wire of one net on a level: a point of one net never lies
// on a point or a wire of another (whatever their layers), and two nets' wires never run along one line
// on one layer. Placers ask here and move on or route around where the answer is no; a drawing made by
// hand is left as it is.
#pragma once

#include "editor/context.h"

#include "core/geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace editor {

class NetClearance {
public:
    // The net being drawn is that of `seeds` (vertices of the level, with `flood` all those its wires
    // reach, found when a candidate needs them) and of the vertices later passed to `own`.
    NetClearance(Context& k, std::vector<std::uint32_t> seeds, bool flood = true);

    // From here on, the net being drawn is that of `seeds` (and `flood`, as the constructor's).
    void drawNet(std::vector<std::uint32_t> seeds, bool flood = true);
    // Counts vertex v as the net's own (a pin or bend just made for it).
    void own(std::uint32_t v);

    // From here on the caller names every vertex it adds or moves (`added`) and every wire it adds
    // (`addedWire`): the level is looked at once, at the first question, and what is named since one by
    // one. Many placements in a row then cost no rebuild of an index each. With `heights`, most
    // questions will lie along those lines: only what lies there is looked at, until a question
    // elsewhere.
    void hold(std::vector<float> heights = {});
    // Held, before the first question: most questions will ask of the wire from one corner of one of
    // these rectangles to the other. What of the level meets each is found in one pass over it, at the
    // first question, rather than the level filed in cells; a question about any other place files it
    // then. For many small rectangles of about one size: the largest sets the cells they are found by.
    void expect(const std::vector<std::pair<core::Vec2, core::Vec2>>& boxes);
    void added(std::uint32_t v);
    void addedWire(std::uint32_t w);
    // The vertex and every wire at it, drawn or rewired.
    void touched(std::uint32_t v);
    // The caller moves nothing it named so far any more: they go into cells, no longer looked at one by
    // one.
    void settled();

    // No point of another net at p, and no wire of another net through it.
    bool pointFree(core::Vec2 p);
    // Nothing at p at all: no point and no wire of any net, this one's included.
    bool bare(core::Vec2 p);
    // A wire of the net from a (a point it already has) out to a new point b on the layer: b free, no
    // point of another net on the wire, and no wire of another net along it on that layer.
    bool wayFree(core::Vec2 a, core::Vec2 b, std::uint32_t layer);
    // The same without its ends: no point of another net on it between them, no wire of another net
    // along it. A point already at an end is the drawing's before the wire and not this wire's doing.
    bool legFree(core::Vec2 a, core::Vec2 b, std::uint32_t layer);

    // The bends of a short path from a to b on the layer whose bends and legs are free, within `reach`
    // grid steps around the two ends: the straight or slanted wire a plain join would draw, else the
    // shortest of two or three legs. Empty when the straight wire is free; nothing when no such path is.
    // The ends are the caller's to place and check: a path can go around other nets, not move its ends.
    // With a `lead` (a unit step on the grid), a path that finds no such way from a may first go a few
    // steps straight out along it.
    std::optional<std::vector<core::Vec2>> route(core::Vec2 a, core::Vec2 b, std::uint32_t layer, float grid,
                                                 int reach, core::Vec2 lead = {});

    // The bends of a path on the grid through a from a to b (b a whole number of grid steps from a) whose
    // points and legs are all free, within `margin` steps around the two ends, fewest turns among the
    // shortest: the search for where `route` finds no path of a few legs. Nothing when there is none, or
    // when b is off a's grid.
    std::optional<std::vector<core::Vec2>> maze(core::Vec2 a, core::Vec2 b, std::uint32_t layer, float grid,
                                                int margin);

    // From here on, until the next call, the points count as another net's: the net being drawn neither
    // stands on them nor passes through them. They keep a way out for wires still to be drawn.
    void keepOff(std::vector<core::Vec2> points);

private:
    std::optional<std::vector<core::Vec2>> shortPath(core::Vec2 a, core::Vec2 b, std::uint32_t layer,
                                                     float grid, int reach);
    bool ownVertex(std::uint32_t v);
    bool ownWire(const Segment& s);
    // legFree, and with `newEnd` wayFree.
    bool clearAlong(core::Vec2 a, core::Vec2 b, std::uint32_t layer, bool newEnd);
    // One of `seeds` or of those passed to `own`.
    bool named(std::uint32_t v) const;
    // No point of another net at p (a wire of another net may pass through it).
    bool vertexFree(core::Vec2 p);
    void gather(std::vector<std::uint32_t>& out, bool segments, core::Vec2 lo, core::Vec2 hi);
    // Every vertex (or wire) of the level whose box meets the rectangle, without an index.
    void scan(std::vector<std::uint32_t>& out, bool segments, core::Vec2 min, core::Vec2 max) const;

    Context& k_;
    std::vector<std::uint32_t> seeds_;
    std::vector<std::uint32_t> extra_;
    bool flood_ = true;
    bool flooded_ = false;
    std::vector<std::uint32_t> stamp_; // by vertex: the generation of the last flood that reached it
    std::uint32_t generation_ = 0;
    std::vector<std::uint32_t> floodStack_;
    bool held_ = false;
    // Held: where candidates come from, chosen at the first question. The level's index only when it
    // is up to date; else cells of the level's vertices and wires alone, taken then.
    enum class Index { None, Level, Snapshot };
    Index index_ = Index::None;
    // The level's vertices and wires in cells of a few grid steps, as they stood when taken. A wire is
    // filed in the cells its line passes, not all those of its box.
    struct Cells {
        double originX = 0.0;
        double originY = 0.0;
        bool any = false;
        // The cells that hold something, by key (column, then row): each one's elements ascending.
        struct Filed {
            Filed(double x, double y) : sideX(x), sideY(y) {}
            double sideX = 1.0;
            double sideY = 1.0;
            std::vector<std::uint64_t> keys;
            std::vector<std::uint32_t> start; // per key, and one past the last
            std::vector<std::uint32_t> items;
        };
        // The vertices; upright, level and the other wires, the last in ever coarser cells.
        std::vector<Filed> files;
        bool partial = false; // only what meets `rows` is filed
        // Of the vertices' cells: first and last of each run of rows, ascending, apart.
        std::vector<std::pair<std::int64_t, std::int64_t>> rows;
        // Where the rows lie close enough together: by row from the first, how many rows filed lie
        // before it, one past the last included. Asked once per element of the level, a search cost
        // more than the filing.
        std::vector<std::uint32_t> rowsBefore;

        // With `heights`, only what meets the rows of cells along them, which alone `covers`.
        void build(const Context& k, const std::vector<float>& heights = {});
        bool covers(core::Vec2 min, core::Vec2 max) const;
        // Appends the elements of every cell the rectangle touches, possibly repeated.
        void query(std::vector<std::uint32_t>& out, bool wires, core::Vec2 min, core::Vec2 max) const;

    private:
        static std::int64_t cell(double v, double origin, double side);
        static std::uint64_t key(std::int64_t column, std::int64_t row) {
            return static_cast<std::uint64_t>(column) << 32 | static_cast<std::uint64_t>(row);
        }
        // Files the listed (cell key, element) pairs, sorting them by key; `sorted` is room to sort in.
        static void file(std::vector<std::pair<std::uint64_t, std::uint32_t>>& listed, Filed& filed,
                         std::vector<std::pair<std::uint64_t, std::uint32_t>>& sorted);
        static void radix(std::vector<std::pair<std::uint64_t, std::uint32_t>>& listed,
                          std::vector<std::pair<std::uint64_t, std::uint32_t>>& sorted);
        // Whether some row from r0 to r1 is filed, or (`all`) every one.
        bool rowsFiled(std::int64_t r0, std::int64_t r1, bool all) const;
    };
    Cells snapshot_;
    bool snapshotTaken_ = false;
    std::vector<float> heights_;
    // The rectangles expected, and what of the level meets each, as it stood at the first question.
    class Expected {
    public:
        void set(const std::vector<std::pair<core::Vec2, core::Vec2>>& boxes, float margin);
        // What meets the rectangle that holds min to max (`wires`: the wires, else the vertices), or
        // nothing when no rectangle expected holds it. The level is looked at on the first call.
        const std::uint32_t* find(const Context& k, bool wires, core::Vec2 min, core::Vec2 max,
                                  const std::uint32_t*& end);

    private:
        void sweep(const Context& k);
        // Calls f(rectangle) for each rectangle in the cells from column c0 to c1 and row r0 to r1, once,
        // in the first of those cells it lies in.
        template <typename F>
        void near(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1, const F& f) const;
        std::int64_t column(double x) const;
        std::int64_t row(double y) const;

        std::vector<std::pair<core::Vec2, core::Vec2>> boxes_;
        // The rectangles in a grid of cells about as large as the largest, coarser where they lie far
        // apart: per cell (by row, then column), and one past the last, where its rectangles start.
        double originX_ = 0.0, originY_ = 0.0, cellWidth_ = 1.0, cellHeight_ = 1.0;
        double right_ = 0.0, bottom_ = 0.0; // of every rectangle
        std::int64_t columns_ = 0, rows_ = 0;
        std::vector<std::uint32_t> cellStart_;
        std::vector<std::uint32_t> cellBoxes_;
        std::vector<std::pair<std::int64_t, std::int64_t>> firstCell_; // per rectangle: (column, row)
        bool swept_ = false;
        // Per rectangle, and one past the last: where its vertices (wires) start in the list.
        std::vector<std::uint32_t> vertexStart_, wireStart_;
        std::vector<std::uint32_t> vertices_, wires_;
    };
    Expected expected_;
    std::vector<std::uint32_t> addedVertices_; // named and maybe still moving: looked at one by one
    std::vector<std::uint32_t> addedWires_;
    // What was settled, by cell: an open table of cell keys, each the head of a list of its elements in
    // one array. Thousands of rails settle one by one; a map of vectors paid an allocation each.
    class SettledCells {
    public:
        void add(std::uint64_t key, std::uint32_t element);
        bool empty() const { return filled_ == 0; }
        std::size_t cells() const { return filled_; }
        // Calls f(element) for each element of the cell.
        template <typename F>
        void each(std::uint64_t key, const F& f) const {
            if (filled_ == 0) return;
            const std::size_t at = slot(key);
            if (heads_[at] != kNone) eachFrom(heads_[at], f);
        }
        // Calls f(key, visit) for each filled cell; visit(g) calls g(element) for its elements.
        template <typename F>
        void eachCell(const F& f) const {
            for (std::size_t i = 0; i < heads_.size(); ++i) {
                if (heads_[i] == kNone) continue;
                f(keys_[i], [&](const auto& g) { eachFrom(heads_[i], g); });
            }
        }

    private:
        static constexpr std::uint32_t kNone = 0xffffffffu;
        template <typename F>
        void eachFrom(std::uint32_t entry, const F& f) const {
            for (; entry != kNone; entry = entries_[entry].next) f(entries_[entry].element);
        }
        // The key's slot, or the empty one where it would go.
        std::size_t slot(std::uint64_t key) const;
        struct Entry {
            std::uint32_t element;
            std::uint32_t next;
        };
        std::vector<std::uint64_t> keys_;
        std::vector<std::uint32_t> heads_; // kNone where the slot is empty
        std::vector<Entry> entries_;
        std::size_t filled_ = 0;
    };
    SettledCells addedVertexCells_;
    SettledCells addedWireCells_;
    std::vector<std::uint32_t> seenVertex_; // by element: the last query that listed it from the cells
    std::vector<std::uint32_t> seenWire_;
    std::uint32_t query_ = 0;
    std::vector<std::uint32_t> found_;
    std::vector<core::Vec2> keptOff_;
};

} // namespace editor
