// Wires on a hidden or locked trace layer under the commands that take the selection: grouping keeps
// them and the circuit through them, or refuses and changes nothing; deleting leaves them and the
// points they end on; copies leave them out and leave them be; the geometric edits (joining vertices
// to wires, merging duplicates, dissolving) and the group pins that follow a group's ports leave them
// with their ends; refactoring the rail lines keeps the circuit of what lies on such a layer.
#include "editor/document.h"
#include "editor/record_delta.h"

#include "copy_check.h"
#include "quiet_output.h"
#include "switch_table.h"
#include "verilog_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using editor::Component;
using editor::ComponentType;
using editor::Context;

constexpr std::uint32_t kMetal = 1;
constexpr const char* kInverterTable = "0:1\n1:0";

using copycheck::WireRecord;

const char* layerName(std::uint8_t layer) {
    static const char* const names[] = {"editable", "locked", "hidden", "hidden and locked"};
    return names[layer];
}

class LockedLayerWires : public ::testing::Test, public verilog_test::ClipboardDrawing {
protected:
    enum Layer : std::uint8_t { editable, locked, hidden, hiddenAndLocked };

    // An nMOS inverter: Gnd, the pull-up and the Output on the transistor's channel points, and the
    // Input wired to the gate by a wire on the second layer, "metal". Components: 0 Nmos, 1 Gnd,
    // 2 pull-up, 3 Output, 4 Input.
    void inverter(Layer layer) {
        const std::uint32_t t = inverterWithOpenGate();
        const std::uint32_t in = input({160, 320});
        Context& c = ctx();
        gateWire = c.connectVertices(pin(in, 0), pin(t, 0));
        c.segments[gateWire].layer = kMetal;
        doc->trace_layers[kMetal].locked = layer == locked || layer == hiddenAndLocked;
        doc->trace_layers[kMetal].visible = layer == editable || layer == locked;
        ASSERT_EQ(copycheck::truthTable(*doc), kInverterTable);
    }

    void select(const std::vector<std::uint32_t>& components) {
        for (const std::uint32_t k : components) ctx().selectComponent(ctx().components.at(k), true);
    }

    // The wires of the level on that layer.
    static std::vector<WireRecord> wiresOn(const Context& c, std::uint32_t layer) {
        return copycheck::wires(c, [&](const editor::Segment& s) { return s.layer == layer; });
    }

    // For each state of the layer, with everything selected (when `selectAll`) after the layer
    // changed and before: draws, selects, and checks what the case checks.
    void eachLayerState(const std::string& name, const std::function<void()>& draw, bool selectAll,
                        const std::function<void(Layer)>& check) {
        for (const Layer layer : {editable, locked, hidden, hiddenAndLocked}) {
            for (const bool selectFirst : {false, true}) {
                SCOPED_TRACE(name + ", " + layerName(layer) +
                             (selectFirst ? ", selected before the layer changed" : ""));
                draw();
                if (HasFatalFailure()) return;
                if (selectFirst && selectAll) selectEverything();
                setLayer(layer);
                if (!selectFirst && selectAll) selectEverything();
                check(layer);
            }
        }
    }
    void selectEverything() {
        ctx().verticesSelectAll(true);
        ctx().componentsSelectAll(true);
    }

    std::uint32_t gateWire = InvalidIndex;

public: // the drawings of the edits' table build on these
    void setLayer(Layer layer) {
        doc->trace_layers[kMetal].locked = layer == locked || layer == hiddenAndLocked;
        doc->trace_layers[kMetal].visible = layer == editable || layer == locked;
    }
    std::uint32_t vertexAt(core::Vec2 p) {
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = p;
        return v;
    }
    std::uint32_t wire(std::uint32_t a, std::uint32_t b, std::uint32_t layer) {
        const std::uint32_t w = ctx().connectVertices(a, b);
        ctx().segments[w].layer = layer;
        return w;
    }
    std::string table() { return switchtable::truthTable(switchtable::fromDrawing(*doc)); }

    // An empty drawing with the two layers, and an nMOS inverter whose gate nothing joins yet: the
    // Output y on the drain with a pull-up, Gnd on the source. Returns the transistor.
    std::uint32_t inverterWithOpenGate() {
        doc->clear();
        doc->addTraceLayer("poly", 0xff0000ffu);
        doc->addTraceLayer("metal", 0xff3060a0u);
        Context& c = ctx();
        const std::uint32_t t = add(ComponentType::Nmos, {320, 320});
        copycheck::putPinOn(c, add(ComponentType::Gnd, {400, 400}, 3), 0, pin(t, 1));
        copycheck::putPinOn(c, add(ComponentType::VccR, {400, 240}, 1), 0, pin(t, 2));
        const std::uint32_t out = add(ComponentType::Output, {480, 288}, 2);
        copycheck::putPinOn(c, out, 0, pin(t, 2));
        c.components[out].name = "y";
        return t;
    }
    std::uint32_t input(core::Vec2 at) {
        const std::uint32_t in = add(ComponentType::Input, at);
        ctx().components[in].name = "a";
        return in;
    }
};

// Grouping the transistor alone keeps the metal wire where it is, its inner end now a point wired to
// the group's pin; grouping the transistor with the Input, which the wire joins, is refused. With the
// layer editable the wire goes with the selection as before.
TEST_F(LockedLayerWires, GroupingKeepsTheCircuitAndEveryWireOfTheLayer) {
    struct Case {
        Layer layer;
        std::vector<std::uint32_t> selected;
        const char* refusedAs; // the layer's state in the refusal; null: grouped
        std::size_t metalOutside;
        std::size_t metalInside;
    };
    const std::vector<std::uint32_t> all{0, 1, 2, 3, 4};
    const Case cases[] = {
        {editable, {0}, nullptr, 0, 0},        {editable, all, nullptr, 0, 1},
        {locked, {0}, nullptr, 1, 0},          {locked, {0, 1, 2}, nullptr, 1, 0},
        {locked, all, "locked", 1, 0},         {locked, {0, 4}, "locked", 1, 0},
        {hidden, {0}, nullptr, 1, 0},          {hidden, all, "hidden", 1, 0},
        {hiddenAndLocked, {0}, nullptr, 1, 0}, {hiddenAndLocked, all, "locked", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(layerName(c.layer)) + ", " +
                     (c.selected == all ? std::string("everything") : std::to_string(c.selected.size())) +
                     " selected");
        inverter(c.layer);
        const std::vector<WireRecord> metal = wiresOn(ctx(), kMetal);
        select(c.selected);
        const std::string before = doc->documentText("");
        log.lines.clear();
        const std::uint32_t n = doc->groupFromSelection();
        if (c.refusedAs) {
            EXPECT_EQ(n, InvalidIndex);
            EXPECT_EQ(log.lines, std::vector<std::string>{"event: cannot group: a wire on metal, which is " +
                                                          std::string(c.refusedAs) +
                                                          ", joins two points of the selection"});
            EXPECT_EQ(doc->documentText(""), before);
            continue;
        }
        ASSERT_NE(n, InvalidIndex);
        EXPECT_EQ(log.lines, std::vector<std::string>{});
        EXPECT_EQ(wiresOn(ctx(), kMetal).size(), c.metalOutside);
        if (c.layer != editable) {
            EXPECT_EQ(wiresOn(ctx(), kMetal), metal);
        }
        const Context& inside = *doc->contexts.at(ctx().components[n].context_index);
        EXPECT_EQ(wiresOn(inside, kMetal).size(), c.metalInside);
        expectSavesAsItLoads();
        // The truth table where the Input is.
        if (c.selected == all) {
            ASSERT_TRUE(doc->enterGroup(ctx().components[n]));
        }
        EXPECT_EQ(copycheck::truthTable(*doc), kInverterTable);
    }
}

// The geometric edits of the context menu on drawings where a wire on the second layer, "metal", lies
// where the edit reaches: with the layer hidden, locked or both the drawing stays as it was, whether the
// selection was made before the layer changed or after; with the layer editable the edit does what it
// always did. Each edit undoes and redoes as one step.
TEST_F(LockedLayerWires, GeometricEditsLeaveTheLayerAndItsJoins) {
    struct Case {
        const char* name;
        std::function<void(LockedLayerWires&)> draw;
        void (Context::*edit)();
        std::size_t metalAfter;      // with the layer editable
        bool tableChanges;           // with the layer editable
        std::size_t componentsAfter; // with the layer editable; 0: as before
        bool selectAll = true;       // else the drawing selects
    };
    const Case cases[] = {
        // Input a reaches the gate over two metal wires; the wire from the Output z ends on the second
        // without joining it.
        {"connect nodes to wires",
         [](LockedLayerWires& t) {
             const std::uint32_t n = t.inverterWithOpenGate();
             const core::Vec2 gate = t.ctx().vertices[t.pin(n, 0)].pos;
             const std::uint32_t corner = t.vertexAt(gate + core::Vec2(0, -128));
             t.wire(t.pin(t.input({160, 192}), 0), corner, kMetal);
             t.wire(corner, t.pin(n, 0), kMetal);
             const std::uint32_t z = t.add(ComponentType::Output, gate + core::Vec2(-160, -64), 2);
             t.ctx().components[z].name = "z";
             t.wire(t.pin(z, 0), t.vertexAt(gate + core::Vec2(0, -64)), 0);
         },
         &Context::joinSelectedVerticesToSegments, 3, true, 0},
        // Two transistors on one place; Input a reaches the first's gate on the first layer and the
        // second's on metal.
        {"merge duplicate components",
         [](LockedLayerWires& t) {
             const std::uint32_t n = t.inverterWithOpenGate();
             const std::uint32_t twin = t.add(ComponentType::Nmos, {320, 320});
             const std::uint32_t a = t.pin(t.input({160, 320}), 0);
             t.wire(a, t.pin(n, 0), 0);
             t.wire(a, t.pin(twin, 0), kMetal);
         },
         &Context::mergeDuplicateComponents, 0, false, 5},
        // The twin alone reaches Input a, over metal: merged, the wire moves to the first's gate.
        {"merge duplicate components, the twin's wire its only one",
         [](LockedLayerWires& t) {
             t.inverterWithOpenGate();
             const std::uint32_t twin = t.add(ComponentType::Nmos, {320, 320});
             t.wire(t.pin(t.input({160, 320}), 0), t.pin(twin, 0), kMetal);
         },
         &Context::mergeDuplicateComponents, 1, true, 5},
        // A metal wire from Input a and a first-layer wire from the gate end on two vertices at one spot.
        {"merge duplicate vertices",
         [](LockedLayerWires& t) {
             const std::uint32_t n = t.inverterWithOpenGate();
             t.wire(t.pin(t.input({160, 192}), 0), t.vertexAt({224, 320}), kMetal);
             t.wire(t.pin(n, 0), t.vertexAt({224, 320}), 0);
         },
         &Context::mergeDuplicateVertices, 1, true, 0},
        // Input a's pin marked selected (as a script may mark it) with a metal wire, merged into a wire
        // vertex of the gate with a lower index: with the layer editable the metal wire moves over and
        // Input a is left alone.
        {"merge vertices, a pin marked selected",
         [](LockedLayerWires& t) {
             const std::uint32_t n = t.inverterWithOpenGate();
             const std::uint32_t keep = t.vertexAt({224, 320});
             t.wire(t.pin(n, 0), keep, 0);
             const std::uint32_t a = t.pin(t.input({160, 192}), 0);
             t.wire(a, t.vertexAt({224, 192}), kMetal);
             t.ctx().vertices[a].selected = true;
             t.ctx().vertices[keep].selected = true;
         },
         &Context::mergeSelectedVertices, 1, false, 0, false},
        // Input a reaches the gate over two vertices joined twice, on the first layer and on metal.
        {"merge duplicate segments",
         [](LockedLayerWires& t) {
             const std::uint32_t n = t.inverterWithOpenGate();
             const std::uint32_t u = t.vertexAt({224, 192});
             const std::uint32_t v = t.vertexAt({224, 320});
             t.wire(t.pin(t.input({160, 192}), 0), u, 0);
             t.wire(u, v, 0);
             t.wire(u, v, kMetal);
             t.wire(v, t.pin(n, 0), 0);
         },
         &Context::mergeDuplicateSegments, 0, false, 0},
        // Input a reaches the gate over a corner between two metal wires.
        {"dissolve vertices",
         [](LockedLayerWires& t) {
             const std::uint32_t n = t.inverterWithOpenGate();
             const std::uint32_t corner = t.vertexAt({224, 192});
             t.wire(t.pin(t.input({160, 192}), 0), corner, kMetal);
             t.wire(corner, t.pin(n, 0), kMetal);
         },
         &Context::dissolveSelectedVertices, 1, false, 0},
    };
    const testquiet::QuietOutput quiet;
    for (const Case& c : cases) {
        eachLayerState(
            c.name, [&] { c.draw(*this); }, c.selectAll,
            [&](Layer layer) {
                const std::string before = doc->documentText("");
                const std::string tableBefore = table();
                const std::vector<WireRecord> metal = wiresOn(ctx(), kMetal);
                const std::size_t components = ctx().countComponents();
                {
                    editor::HistoryScope scope(doc->history,
                                               std::make_unique<editor::RecordDelta>(c.name, 0));
                    (ctx().*c.edit)();
                }
                const std::string after = doc->documentText("");
                if (layer == editable) {
                    EXPECT_EQ(wiresOn(ctx(), kMetal).size(), c.metalAfter);
                    EXPECT_EQ(table() != tableBefore, c.tableChanges) << table();
                    EXPECT_EQ(ctx().countComponents(), c.componentsAfter ? c.componentsAfter : components);
                    EXPECT_NE(after, before) << "the edit does something";
                } else {
                    EXPECT_EQ(wiresOn(ctx(), kMetal), metal);
                    EXPECT_EQ(table(), tableBefore);
                    EXPECT_EQ(after, before);
                }
                doc->history.undo();
                EXPECT_EQ(doc->documentText(""), before) << "undone";
                doc->history.redo();
                EXPECT_EQ(doc->documentText(""), after) << "redone";
                expectSavesAsItLoads();
            });
    }
}

// A port deleted inside a group takes its pin off the placements; a wire on a hidden or locked layer
// that ends on that pin outside stays, its end a point now. With the layer editable it goes with the
// pin as before.
TEST_F(LockedLayerWires, APinThatGoesLeavesTheWiresOfTheLayer) {
    for (const Layer layer : {editable, locked, hidden}) {
        SCOPED_TRACE(layerName(layer));
        doc->clear();
        doc->addTraceLayer("poly", 0xff0000ffu);
        doc->addTraceLayer("metal", 0xff3060a0u);
        const Group g = newGroup("cell", {320, 320});
        add(*g.contents, ComponentType::Input, {0, 0});
        const std::uint32_t kept = add(*g.contents, ComponentType::Output, {128, 0}, 2);
        rebuildPins(ctx(), g.component);
        ASSERT_EQ(ctx().components[g.component].connected.size(), 2u);
        const std::uint32_t outside = vertexAt({160, 320});
        wire(pin(g.component, 0), outside, kMetal);
        const std::uint32_t out = vertexAt({480, 320});
        wire(pin(g.component, 1), out, 0);
        setLayer(layer);
        const std::vector<WireRecord> metal = wiresOn(ctx(), kMetal);

        ASSERT_TRUE(doc->enterGroup(ctx().components[g.component]));
        ctx().selectComponent(ctx().components[0], true);
        ctx().deleteSelection();
        ASSERT_TRUE(doc->leaveGroup());
        EXPECT_EQ(doc->syncGroupPorts(g.contents->index), 1u);

        const std::vector<std::uint32_t>& pins = ctx().components[g.component].connected;
        ASSERT_EQ(pins.size(), 1u);
        EXPECT_EQ(doc->group_defs.at(g.definition).io.at(0).component, kept);
        EXPECT_TRUE(ctx().hasWireBetween(pins[0], out)) << "the other pin keeps its vertex and wire";
        if (layer == editable) {
            EXPECT_TRUE(wiresOn(ctx(), kMetal).empty());
        } else {
            EXPECT_EQ(wiresOn(ctx(), kMetal), metal);
            const editor::Vertex& end = ctx().vertices.at(std::get<1>(metal.at(0)));
            EXPECT_FALSE(end.component());
            EXPECT_FALSE(end.selected_component);
        }
        expectSavesAsItLoads();
    }
}

// Deleting a component leaves a point that a wire on a hidden or locked layer ends on, with its wires,
// as it leaves a point another component shares; the point is a plain wire vertex after.
TEST_F(LockedLayerWires, DeletingLeavesTheWiresOfTheLayerAndTheirPoints) {
    struct Case {
        Layer layer;
        std::vector<std::uint32_t> selected;
    };
    const Case cases[] = {
        {editable, {0}},  {editable, {0, 4}}, {locked, {0}},
        {locked, {0, 4}}, {hidden, {0, 4}},   {hiddenAndLocked, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(layerName(c.layer)) + ", " + std::to_string(c.selected.size()) +
                     " selected");
        inverter(c.layer);
        const std::vector<WireRecord> metal = wiresOn(ctx(), kMetal);
        const editor::Segment wire = ctx().segments[gateWire];
        select(c.selected);
        ctx().deleteSelection();
        for (const std::uint32_t k : c.selected) EXPECT_TRUE(ctx().components[k].invalid()) << k;
        if (c.layer == editable) {
            EXPECT_TRUE(wiresOn(ctx(), kMetal).empty());
            continue;
        }
        EXPECT_EQ(wiresOn(ctx(), kMetal), metal);
        for (const std::uint32_t end : {wire.a, wire.b}) {
            const editor::Vertex& v = ctx().vertices[end];
            if (!v.component()) {
                EXPECT_FALSE(v.selected || v.selected_component) << "vertex " << end;
            }
        }
        expectSavesAsItLoads();
    }
}

// A component as its layer's owner sees it: its slot, kind, place, orientation, layer and where its
// pins lie.
using ComponentRecord =
    std::tuple<std::uint32_t, ComponentType, float, float, std::uint8_t, std::uint32_t, std::vector<float>>;
std::vector<ComponentRecord> componentsOn(const Context& c, std::uint32_t layer) {
    std::vector<ComponentRecord> out;
    for (const Component& k : c.components) {
        if (k.invalid() || k.layer != layer) continue;
        std::vector<float> pins;
        for (const std::uint32_t v : k.connected) {
            pins.push_back(c.vertices.at(v).pos.x);
            pins.push_back(c.vertices.at(v).pos.y);
        }
        out.emplace_back(k._index, k.type, k.pos.x, k.pos.y, k.transfo, k.layer, pins);
    }
    return out;
}

// An inverter whose switch (an Nmos, or a Pmos with the rails' roles swapped) reaches its rail from
// pin 1 over a corner on the first layer: Input a on the gate, Output y and a pull to the other rail
// on pin 2. Returns the switch.
std::uint32_t railOverACorner(LockedLayerWires& t, ComponentType device) {
    const bool n = device == ComponentType::Nmos;
    t.doc->clear();
    t.doc->addTraceLayer("poly", 0xff0000ffu);
    t.doc->addTraceLayer("metal", 0xff3060a0u);
    Context& c = t.ctx();
    const std::uint32_t s = t.add(device, {320, 320});
    copycheck::putPinOn(c, t.input({160, 320}), 0, t.pin(s, 0));
    copycheck::putPinOn(c, t.add(n ? ComponentType::VccR : ComponentType::GndR, {400, 240}, 1), 0,
                        t.pin(s, 2));
    const std::uint32_t out = t.add(ComponentType::Output, {480, 288}, 2);
    copycheck::putPinOn(c, out, 0, t.pin(s, 2));
    c.components[out].name = "y";
    const std::uint32_t corner = t.vertexAt(c.vertices[t.pin(s, 1)].pos + core::Vec2(0, 96));
    t.wire(t.pin(s, 1), corner, 0);
    const std::uint32_t rail = t.add(n ? ComponentType::Gnd : ComponentType::Vcc, {480, 480}, 3);
    t.wire(corner, t.pin(rail, 0), 0);
    return s;
}

// Refactoring the rail lines with everything selected keeps the inverter's table, whichever of its
// parts lies on a hidden or locked layer and whether the selection was made before the layer changed:
// a switch or a placed cell there whose rail pin the line reaches over a corner gets a rail of its own,
// as a selected one does, and a rail there stays. Nothing on that layer changes. With the layer
// editable everything on it is selected and refactored as usual.
TEST_F(LockedLayerWires, RefactoringRailLinesKeepsTheCircuitOfTheLayer) {
    struct Case {
        const char* name;
        std::function<void(LockedLayerWires&)> draw; // puts its parts on metal
        void (Context::*refactor)();
    };
    const Case cases[] = {
        {"an nMOS inverter, its switch on the layer",
         [](LockedLayerWires& t) {
             const std::uint32_t s = railOverACorner(t, ComponentType::Nmos);
             t.ctx().components[s].layer = kMetal;
         },
         &Context::refactorGndLines},
        {"a pMOS inverter, its switch on the layer",
         [](LockedLayerWires& t) {
             const std::uint32_t s = railOverACorner(t, ComponentType::Pmos);
             t.ctx().components[s].layer = kMetal;
         },
         &Context::refactorVccLines},
        // A second Gnd on the layer joins the line at its corner.
        {"an nMOS inverter, a Gnd on the line on the layer",
         [](LockedLayerWires& t) {
             const std::uint32_t s = railOverACorner(t, ComponentType::Nmos);
             const std::uint32_t corner =
                 t.ctx().vertexAt(t.ctx().vertices[t.pin(s, 1)].pos + core::Vec2(0, 96));
             const std::uint32_t gnd = t.add(ComponentType::Gnd, {160, 480}, 3);
             t.ctx().components[gnd].layer = kMetal;
             t.wire(t.pin(gnd, 0), corner, 0);
         },
         &Context::refactorGndLines},
        // The inverter inside a cell whose port g is the switch's pin 1; the placement on the layer.
        {"a cell on the layer, its ground pin over a corner to Gnd",
         [](LockedLayerWires& t) {
             t.doc->clear();
             t.doc->addTraceLayer("poly", 0xff0000ffu);
             t.doc->addTraceLayer("metal", 0xff3060a0u);
             const Group g = t.newGroup("inv", {320, 320});
             Context& in = *g.contents;
             const std::uint32_t s = t.add(in, ComponentType::Nmos, {320, 320});
             const auto port = [&](ComponentType type, const char* name, std::size_t p, core::Vec2 at) {
                 const std::uint32_t k = t.add(in, type, at, type == ComponentType::Output ? 2 : 0);
                 in.components[k].name = name;
                 copycheck::putPinOn(in, k, 0, t.pin(in, s, p));
             };
             port(ComponentType::Input, "a", 0, {160, 320});
             port(ComponentType::Output, "y", 2, {480, 288});
             port(ComponentType::Input, "g", 1, {160, 416});
             t.rebuildPins(t.ctx(), g.component);
             Context& c = t.ctx();
             const std::vector<editor::IoEntry>& io = t.doc->group_defs.at(g.definition).io;
             ASSERT_EQ(io.size(), 3u);
             const auto pinOf = [&](const std::string& name) {
                 for (std::size_t k = 0; k < io.size(); ++k)
                     if (in.components.at(io[k].component).name == name) return t.pin(g.component, k);
                 return InvalidIndex;
             };
             copycheck::putPinOn(c, t.input({0, 0}), 0, pinOf("a"));
             const std::uint32_t out = t.add(ComponentType::Output, {640, 0}, 2);
             c.components[out].name = "y";
             copycheck::putPinOn(c, out, 0, pinOf("y"));
             copycheck::putPinOn(c, t.add(ComponentType::VccR, {640, -160}, 1), 0, pinOf("y"));
             const std::uint32_t corner = t.vertexAt(c.vertices[pinOf("g")].pos + core::Vec2(0, 160));
             t.wire(pinOf("g"), corner, 0);
             t.wire(corner, t.pin(t.add(ComponentType::Gnd, {480, 640}, 3), 0), 0);
             c.components[g.component].layer = kMetal;
         },
         &Context::refactorGndLines},
    };
    for (const Case& c : cases) {
        const auto draw = [&] {
            c.draw(*this);
            if (HasFatalFailure()) return;
            ASSERT_EQ(copycheck::truthTable(*doc), kInverterTable);
        };
        eachLayerState(c.name, draw, true, [&](Layer layer) {
            const std::string before = doc->documentText("");
            const std::string tableBefore = table();
            const std::vector<ComponentRecord> fixed = componentsOn(ctx(), kMetal);
            ASSERT_FALSE(fixed.empty());
            const std::size_t wireVertices = copycheck::allWireVertices(ctx()).size();
            {
                editor::HistoryScope scope(doc->history, std::make_unique<editor::RecordDelta>(c.name, 0));
                (ctx().*c.refactor)();
            }
            const std::string after = doc->documentText("");
            EXPECT_EQ(copycheck::allWireVertices(ctx()).size(), wireVertices - 1) << "the corner goes";
            if (layer != editable) {
                EXPECT_EQ(componentsOn(ctx(), kMetal), fixed);
            }
            EXPECT_EQ(table(), tableBefore);
            EXPECT_EQ(copycheck::truthTable(*doc), kInverterTable);
            doc->history.undo();
            EXPECT_EQ(doc->documentText(""), before) << "undone";
            doc->history.redo();
            EXPECT_EQ(doc->documentText(""), after) << "redone";
            expectSavesAsItLoads();
        });
        if (HasFatalFailure()) return;
    }
}

// Copies take the editable wires between what they copy and nothing on the layer, which stays as it
// was.
TEST_F(LockedLayerWires, CopiesLeaveTheLayerAsItWas) {
    for (const Layer layer : {locked, hidden}) {
        SCOPED_TRACE(layerName(layer));
        inverter(layer);
        const std::vector<WireRecord> metal = wiresOn(ctx(), kMetal);
        select({0, 1, 2, 3, 4});
        log.lines.clear();
        doc->copyToClipboard({0, 0});
        ctx().duplicateSelection();
        EXPECT_EQ(wiresOn(ctx(), kMetal), metal);
        ASSERT_TRUE(doc->pasteFromClipboard({640, 0}));
        EXPECT_EQ(wiresOn(ctx(), kMetal), metal);
        EXPECT_EQ(log.lines, std::vector<std::string>{});
        expectSavesAsItLoads();
    }
}

} // namespace
