// What the canvas frame computes apart from drawing it: the background grid's levels and greys, the
// text labels as (text, screen point) lists, the simulation state line, and the hover cache that
// spares the net flood fill while the cursor stays on one net.
#pragma once

#include "core/geometry.h"
#include "core/invalid_index.h"
#include "morl/proxy.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace editor {

// One level of the background grid.
struct GridLevel {
    double step = 0;       // world units between lines
    float spacing = 0;     // pixels between lines (step × zoom)
    bool drawn = false;    // the level fades in (spacing above 3 pixels)
    std::uint8_t grey = 0; // the lines' red, green and blue
};

struct GridLevels {
    // The base step: the grid step (16 when below 1), times 10 until it spans 3 pixels.
    double baseStep = 0;
    // False when the base step passed 1e9 first: no level is drawn, the axes still are.
    bool linesDrawn = false;
    std::array<GridLevel, 3> levels{}; // base, 10 × base, 100 × base
};

// The grid at a zoom (above 0) for a workspace grid step.
GridLevels gridLevels(std::int32_t gridStep, float zoom);

// A text label of the canvas and the screen point it is centred on.
struct CanvasLabel {
    std::string text;
    core::Vec2 at;
};

// The labels, in their order, that overlap no label kept before them; a label is width(text) wide and
// `height` high, centred on its point (touching edges do not overlap). Where names crowd, the view shows
// some of them apart instead of a bar of text on text.
std::vector<CanvasLabel> separatedLabels(std::vector<CanvasLabel> labels,
                                         const std::function<float(const std::string&)>& width, float height);

// The simulation state line without its line feed: the inputs, highest index first, a comma, then the
// outputs likewise ("001,10" for inputs 0..2 = 1, 0, 0 and outputs 0..1 = 0, 1).
std::string formatIoState(const morl::SimulatorProxy& proxy);

// The last flood-filled net, kept across frames: the hover reuses it while the hovered vertex lies
// in it and the context is unchanged.
struct HoverNetCache {
    std::vector<bool> segments;
    std::vector<bool> components;
    std::string name;
    std::uint32_t segmentCount = 0;
    std::uint32_t componentCount = 0;
    bool netValid = false;
    std::vector<bool> vertices; // the net's vertices
    std::uint64_t revision = 0;
    // The context object as well as its table slot: a load or clear puts a new context with a fresh
    // revision count into the same slot.
    std::uint64_t serial = 0;
    std::uint32_t contextIndex = InvalidIndex;
    bool valid = false;
    std::uint64_t floodFills = 0; // nets computed, for tests and the benchmark
};

} // namespace editor
