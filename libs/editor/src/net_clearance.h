// Where the program may draw a new point or wire of one net on a level: a point of one net never lies
// on a point or a wire of another (whatever their layers), and two nets' wires never run along one line
// on one layer. Placers ask here and move on or route around where the answer is no; a drawing made by
// hand is left as it is.
#pragma once

#include "editor/context.h"

#include "core/geometry.h"

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace editor {

// What a placer drew on a level since the level's spatial index was last brought up to date, for one
// that draws many things one after another: clearances made with it ask the index as it stands and test
// these one by one. Bringing the index up to date costs the whole level, so it is done only after every
// few hundred things drawn.
class DrawnSince {
public:
    // Brings the index up to date.
    explicit DrawnSince(Context& k);
    // The vertex and every wire at it, drawn or wired since.
    void touched(std::uint32_t vertex);

private:
    friend class NetClearance;
    Context& k_;
    std::vector<std::uint32_t> vertices_;
    std::vector<std::uint32_t> segments_;
};

class NetClearance {
public:
    // The net being drawn is that of `seeds` (vertices of the level, with `flood` all those its wires
    // reach, found when a candidate needs them) and of the vertices later passed to `own`.
    NetClearance(Context& k, std::vector<std::uint32_t> seeds, bool flood = true);
    // The same, for a placer that tells `since` what it draws between questions; it outlives this.
    NetClearance(Context& k, std::vector<std::uint32_t> seeds, const DrawnSince& since);

    // Counts vertex v as the net's own (a pin or bend just made for it).
    void own(std::uint32_t v);

    // No point of another net at p, and no wire of another net through it.
    bool pointFree(core::Vec2 p);
    // A wire of the net from a to b on the layer: its ends free, no point of another net on it, and no
    // wire of another net along it on that layer.
    bool wireFree(core::Vec2 a, core::Vec2 b, std::uint32_t layer);
    // The same without its ends: no point of another net on it between them, no wire of another net
    // along it. A point already at an end is the drawing's before the wire and not this wire's doing.
    bool legFree(core::Vec2 a, core::Vec2 b, std::uint32_t layer);

    // The bends of a short path from a to b on the layer whose bends and legs are free, within `reach`
    // grid steps around the two ends: the straight or slanted wire a plain join would draw, else the
    // shortest of two or three legs. Empty when the straight wire is free; nothing when no such path is.
    // The ends are the caller's to place and check: a path can go around other nets, not move its ends.
    std::optional<std::vector<core::Vec2>> route(core::Vec2 a, core::Vec2 b, std::uint32_t layer, float grid,
                                                 int reach);

private:
    bool ownVertex(std::uint32_t v);
    void gather(std::vector<std::uint32_t>& out, bool segments, core::Vec2 lo, core::Vec2 hi);

    Context& k_;
    std::vector<std::uint32_t> seeds_;
    std::vector<std::uint32_t> extra_;
    std::vector<bool> net_; // the flooded net, by vertex; empty until a candidate needs it
    bool flooded_ = false;  // set from the start when the net is not to be flooded
    std::vector<std::uint32_t> found_;
    const DrawnSince* since_ = nullptr;
    std::unordered_set<std::uint32_t> members_; // the flooded net with `since_`
};

} // namespace editor
