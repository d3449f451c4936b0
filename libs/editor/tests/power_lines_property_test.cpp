// Random drawings of gates whose rail lines run over corners and shared points, with wires and
// components (transistors, rails, pulls, outputs, placed cells) on a second trace layer that is
// editable, locked, hidden or both, a line now and then shorted to the other rail, and any selection,
// made before the layer changed or after: refactoring the ground lines, the supply lines or both
// leaves every component on a hidden or locked layer as it was, each of its pins on the rails it
// reached before (or among the same pins where it reached none), and the wires of that layer where
// they were. With everything selected and no short the truth table stays too, and every pin of every
// component keeps its rails. Each refactoring undoes
// and redoes as one step. The rails a pin reaches are read by a walk of this file's own.
//
// The normal run takes 200 drawings from seed 1. QUORREL_POWER_LINE_CASES=<count> takes any number and
// QUORREL_POWER_LINE_SEED=<seed> another first seed; a failure names its seed.
#include "editor/document.h"
#include "editor/record_delta.h"

#include "copy_check.h"
#include "nets_apart.h"
#include "quiet_output.h"
#include "shared_point_drawer.h"
#include "switch_table.h"
#include "verilog_fixture.h"

#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using drawing::kSecondLayer;
using editor::Component;
using editor::ComponentType;
using editor::Context;

constexpr std::uint32_t defaultCases = 200;

// Whether the component's trace layer (the first for a place past the list) is hidden or locked.
bool onFixedLayer(const Context& ctx, const Component& c) {
    const std::vector<editor::TraceLayer>& layers = ctx.workspace->trace_layers;
    if (layers.empty()) return false;
    const editor::TraceLayer& layer = layers[c.layer < layers.size() ? c.layer : 0];
    return !layer.visible || layer.locked;
}

// Per component on a hidden or locked layer (with `every`, per component but the rails): the component
// as it lies, then per pin the rails its net reaches over the wires ("gnd", "vcc" or both), or where it
// reaches none the pins of such components on its net.
std::string fixedCircuit(const Context& ctx, bool every = false) {
    const auto listed = [&](const Component& c) {
        if (c.invalid()) return false;
        if (onFixedLayer(ctx, c)) return true;
        return every && c.type != ComponentType::Gnd && c.type != ComponentType::Vcc;
    };
    switchtable::UnionFind nets;
    for (std::size_t v = 0; v < ctx.vertices.size(); ++v) nets.add();
    const auto root = [&](std::uint32_t v) { return nets.root(v); };
    for (const editor::Segment& s : ctx.segments)
        if (s.valid()) nets.join(s.a, s.b);
    std::map<std::uint32_t, std::string> rails;
    for (const ComponentType kind : {ComponentType::Gnd, ComponentType::Vcc})
        for (const Component& c : ctx.components)
            if (c.valid() && c.type == kind)
                for (const std::uint32_t v : c.connected) {
                    std::string& r = rails[root(v)];
                    const std::string name = kind == ComponentType::Gnd ? " gnd" : " vcc";
                    if (r.find(name) == std::string::npos) r += name;
                }
    std::map<std::uint32_t, std::string> fixedPins;
    for (const Component& c : ctx.components) {
        if (!listed(c)) continue;
        for (std::size_t p = 0; p < c.connected.size(); ++p)
            fixedPins[root(c.connected[p])] += " " + std::to_string(c._index) + "." + std::to_string(p);
    }
    std::ostringstream text;
    for (const Component& c : ctx.components) {
        if (!listed(c)) continue;
        text << c._index << ": " << editor::componentTypeName(c.type) << " t" << int{c.transfo} << " at "
             << c.pos.x << "," << c.pos.y << " layer " << c.layer << "\n";
        for (std::size_t p = 0; p < c.connected.size(); ++p) {
            const std::uint32_t v = c.connected[p];
            const std::uint32_t net = root(v);
            text << "  pin " << p << " vertex " << v << " at " << ctx.vertices[v].pos.x << ","
                 << ctx.vertices[v].pos.y << ": "
                 << (rails.count(net) ? "rails" + rails[net] : "with" + fixedPins[net]) << "\n";
        }
    }
    return text.str();
}

class PowerLinesProperty : public ::testing::Test, public verilog_test::ClipboardDrawing {
protected:
    // A random drawing of one or two gates over one to three inputs, its second layer still editable,
    // with up to three components more on the rail lines: transistors, pulls, an output, a placed
    // cell, or a rail (of the other kind: a short), each wired to the line's anchor straight, over a
    // corner, or lying on it, and on the second layer half of the time.
    void draw(std::uint32_t seed, std::mt19937& rng) {
        const auto below = [&](std::uint32_t n) {
            return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
        };
        const morl::netlist::Definition body = drawing::emptyForRandomGates(*doc, seed, rng);
        Context& c = ctx();
        drawing::SharedPointDrawer drawer(c, rng, true);
        drawer.draw(body, true);
        shorted_ = false;
        const std::uint32_t extras = below(4);
        for (std::uint32_t i = 0; i < extras; ++i) {
            const bool toGround = below(2) == 0;
            const std::uint32_t anchor = drawer.anchor(toGround ? "gnd" : "vcc");
            if (anchor == InvalidIndex) continue;
            const core::Vec2 at = c.vertices[anchor].pos + core::Vec2(96.0f * (1 + i), 224);
            const ComponentType kinds[] = {ComponentType::Nmos, ComponentType::Pmos,   ComponentType::GndR,
                                           ComponentType::VccR, ComponentType::Output, ComponentType::Group,
                                           ComponentType::Gnd,  ComponentType::Vcc};
            const ComponentType kind = kinds[below(8)];
            std::uint32_t k = 0;
            if (kind == ComponentType::Group) {
                k = cell(at);
            } else {
                k = c.addComponent(kind, at, static_cast<std::uint8_t>(below(8)), false);
                c.components[k].name = kind == ComponentType::Output ? "z" + std::to_string(i) : "";
            }
            if (c.components[k].connected.empty()) continue;
            shorted_ = shorted_ || kind == (toGround ? ComponentType::Vcc : ComponentType::Gnd);
            if (below(2) == 0) c.components[k].layer = kSecondLayer;
            const std::size_t p = below(static_cast<std::uint32_t>(c.components[k].connected.size()));
            const std::uint32_t way = below(3);
            if (way == 0 && kind != ComponentType::Group) {
                copycheck::putPinOn(c, k, p, anchor);
            } else if (way == 1) {
                drawer.connect(pin(k, p), anchor);
            } else {
                const std::uint32_t corner = c.addVertex();
                c.vertices[corner].pos = {c.vertices[anchor].pos.x, c.vertices[pin(k, p)].pos.y};
                drawer.connect(pin(k, p), corner);
                drawer.connect(corner, anchor);
            }
        }
        // Where pins share a point, the one drawn last may be listed first (a rail drawn before the
        // transistor that was then laid on it): the order must decide nothing.
        for (editor::Vertex& v : c.vertices)
            if (v.valid() && v.connected.size() > 1 && below(2) == 0)
                std::shuffle(v.connected.begin(), v.connected.end(), rng);
    }

    // A placed cell with two ports that nothing joins inside.
    std::uint32_t cell(core::Vec2 at) {
        const Group g = newGroup("cell", at);
        add(*g.contents, ComponentType::Input, {0, 0});
        add(*g.contents, ComponentType::Output, {128, 0}, 2);
        rebuildPins(ctx(), g.component);
        return g.component;
    }

    // Selects everything, or the components and wire vertices the coin gives, and now and then marks
    // a pin vertex selected as a script may.
    void select(std::mt19937& rng, bool everything) {
        for (Component& c : ctx().components)
            if (c.valid() && (everything || rng() % 2 == 0)) ctx().selectComponent(c, true);
        for (editor::Vertex& v : ctx().vertices)
            if (v.valid() && !v.component() && (everything || rng() % 2 == 0)) ctx().selectVertex(v, true);
        if (rng() % 8 == 0) {
            const std::vector<std::uint32_t> all = copycheck::allComponents(ctx());
            const Component& c = ctx().components[all[rng() % all.size()]];
            if (!c.connected.empty()) {
                ctx().vertices[c.connected[rng() % c.connected.size()]].selected = true;
                markedPin_ = true;
            }
        }
    }

    bool shorted_ = false;
    bool markedPin_ = false;
};

TEST_F(PowerLinesProperty, RefactoringKeepsTheCircuitOfHiddenAndLockedLayers) {
    const testquiet::QuietOutput quiet;
    const test_support::Seeds seeds = test_support::seedsFromEnvironment(
        "QUORREL_POWER_LINE_SEED", 1, "QUORREL_POWER_LINE_CASES", defaultCases);
    std::uint32_t fixedComponents = 0;
    std::uint32_t changed = 0;
    std::uint32_t tablesKept = 0;
    std::uint32_t shorts = 0;
    std::uint32_t apartChecked = 0;
    for (const std::uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        draw(seed, rng);
        if (HasFatalFailure()) return;
        const std::string tableBefore = switchtable::truthTable(switchtable::fromDrawing(*doc));
        const std::uint32_t state = rng() % 4; // bit 0 locked, bit 1 hidden
        const bool selectFirst = rng() % 2 == 0;
        const bool everything = rng() % 3 == 0;
        markedPin_ = false;
        if (selectFirst) select(rng, everything);
        doc->trace_layers[kSecondLayer].locked = (state & 1) != 0;
        doc->trace_layers[kSecondLayer].visible = (state & 2) == 0;
        if (!selectFirst) select(rng, everything);
        const std::uint32_t which = rng() % 3; // ground, supply, both
        SCOPED_TRACE(std::string(selectFirst ? "selected first, " : "") + (everything ? "everything, " : "") +
                     "layer state " + std::to_string(state) + ", refactoring " +
                     (which == 0   ? "gnd"
                      : which == 1 ? "vcc"
                                   : "both"));

        const std::string before = doc->documentText("");
        const std::string circuit = fixedCircuit(ctx());
        const std::string wholeCircuit = fixedCircuit(ctx(), true);
        const std::vector<copycheck::WireRecord> fixedWires = copycheck::wiresLeftByCopies(ctx());
        const std::string clashBefore = netsapart::firstClash(*doc);
        apartChecked += clashBefore.empty();
        const std::size_t segmentsBefore = ctx().segments.size();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> wiresBefore;
        for (const editor::Segment& w : ctx().segments) wiresBefore.emplace_back(w.a, w.b);
        std::vector<core::Vec2> pointsBefore; // free slots far away: a new vertex there counts as drawn
        for (const editor::Vertex& v : ctx().vertices)
            pointsBefore.push_back(v.valid() ? v.pos : core::Vec2{1e30f, 1e30f});
        {
            editor::HistoryScope scope(doc->history,
                                       std::make_unique<editor::RecordDelta>("refactor lines", 0));
            if (which != 1) ctx().refactorGndLines();
            if (which != 0) ctx().refactorVccLines();
        }
        const std::string after = doc->documentText("");
        // The wires the refactoring removed may part points the person put on one another; what it draws,
        // each new rail's wire, keeps off other nets.
        if (clashBefore.empty()) {
            for (const editor::Segment& w : ctx().segments) {
                if (!w.valid() ||
                    (w.index() < segmentsBefore && wiresBefore[w.index()] == std::pair{w.a, w.b}))
                    continue;
                const auto drawn = [&](std::uint32_t v) {
                    return v >= pointsBefore.size() || pointsBefore[v] != ctx().vertices[v].pos;
                };
                EXPECT_EQ(netsapart::wireClash(ctx(), w.index(), drawn(w.a), drawn(w.b)), "")
                    << "a new rail's wire keeps off other nets";
            }
        }
        EXPECT_EQ(fixedCircuit(ctx()), circuit);
        EXPECT_EQ(copycheck::wiresLeftByCopies(ctx()), fixedWires);
        if (everything && !shorted_ && !markedPin_) {
            EXPECT_EQ(switchtable::truthTable(switchtable::fromDrawing(*doc)), tableBefore);
            EXPECT_EQ(fixedCircuit(ctx(), true), wholeCircuit) << "every pin keeps its rails";
            ++tablesKept;
        }
        doc->history.undo();
        EXPECT_EQ(doc->documentText(""), before) << "undone";
        doc->history.redo();
        EXPECT_EQ(doc->documentText(""), after) << "redone";
        if (seed % 16 == 0) expectSavesAsItLoads();

        for (const Component& c : ctx().components) fixedComponents += c.valid() && onFixedLayer(ctx(), c);
        changed += after != before;
        shorts += shorted_;
        if (HasFailure()) break;
    }
    std::cerr << seeds.size() << " drawings, " << changed << " refactored, " << fixedComponents
              << " components on a hidden or locked layer, " << shorts << " with a line shorted, "
              << tablesKept << " truth tables compared, " << apartChecked
              << " drawings with their nets apart\n";
}

} // namespace
