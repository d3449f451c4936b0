// Grouping the selection: border wires become pins, the selection moves into a new group's contents,
// the refusals and the wiring back.
#include "editor/document.h"
#include "editor/record_delta.h"

#include "copy_check.h"
#include "netlist_drawing.h"
#include "nets_apart.h"
#include "quiet_output.h"
#include "switch_table.h"
#include "verilog_fixture.h"

#include "core/contract.h"
#include "core/files.h"
#include "morl/netlist/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using editor::Component;
using editor::ComponentType;
using editor::Context;

class GroupingTest : public ::testing::Test, public verilog_test::Drawing {
protected:
    std::uint32_t vertexAt(core::Vec2 p) {
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = p;
        return v;
    }
    void select(std::uint32_t v) { ctx().vertices.at(v).selected = true; }
    void selectComponent(std::uint32_t c) { ctx().selectComponent(ctx().components.at(c), true); }

    const Component& placement(std::uint32_t n) { return ctx().components.at(n); }
    Context& contents(std::uint32_t n) { return *doc->contexts.at(placement(n).context_index); }
    const editor::GroupDef& definition(std::uint32_t n) {
        return doc->group_defs.at(placement(n).group_index);
    }

    // The valid component of the context with that name; fails the test without one.
    static const Component& named(const Context& c, const std::string& name) {
        for (const Component& k : c.components) {
            if (k.valid() && k.name == name) return k;
        }
        ADD_FAILURE() << "no component named " << name;
        static const Component none;
        return none;
    }
    // The valid wire vertices of a context, in index order.
    static std::vector<std::uint32_t> wireVertices(const Context& c) {
        std::vector<std::uint32_t> out;
        for (const editor::Vertex& v : c.vertices) {
            if (v.valid() && !v.component()) out.push_back(v._index);
        }
        return out;
    }
    static std::uint32_t wireCount(const Context& c, std::uint32_t v) {
        std::uint32_t n = 0;
        for (const editor::NodeRef& r : c.vertices.at(v).connected)
            n += r.type == ComponentType::Wire ? 1 : 0;
        return n;
    }
};

TEST_F(GroupingTest, TwoBorderWiresBecomeTwoPinsWiredBack) {
    const std::uint32_t a = vertexAt({160, 160});
    const std::uint32_t b = vertexAt({320, 160});
    const std::uint32_t outA = vertexAt({0, 160});
    const std::uint32_t outB = vertexAt({480, 160});
    ctx().connectVertices(a, b);
    ctx().connectVertices(a, outA); // border wire 0: outside end left of the inside end
    ctx().connectVertices(b, outB); // border wire 1: outside end right
    select(a);
    select(b);
    const std::uint32_t k = ctx().index;
    const std::vector<std::uint32_t> path = doc->contextPath;

    const std::uint32_t n = doc->groupFromSelection();
    ASSERT_NE(n, InvalidIndex);
    EXPECT_EQ(doc->current->index, k);
    EXPECT_EQ(doc->contextPath, path);
    // Outside only the two far ends stay as wire vertices; the moved ones' slots hold the pins.
    EXPECT_EQ(wireVertices(ctx()), (std::vector<std::uint32_t>{outA, outB}));

    const Context& inside = contents(n);
    EXPECT_EQ(inside.parent, k);
    const Component& io0 = named(inside, "0");
    const Component& io1 = named(inside, "1");
    EXPECT_EQ(io0.type, ComponentType::IO);
    EXPECT_EQ(io1.type, ComponentType::IO);
    EXPECT_EQ(io0.transfo, 0);
    EXPECT_EQ(io1.transfo, 2);
    // The selection keeps its layout inside; each IO sits 4 grid steps out from its inner end.
    const std::vector<std::uint32_t> moved = wireVertices(inside);
    ASSERT_EQ(moved.size(), 2u);
    const core::Vec2 ia = inside.vertices[moved[0]].pos;
    const core::Vec2 ib = inside.vertices[moved[1]].pos;
    EXPECT_EQ(ib - ia, core::Vec2(160, 0));
    EXPECT_EQ(io0.pos, ia - core::Vec2(64, 0));
    EXPECT_EQ(io1.pos, ib + core::Vec2(64, 0));
    // The smallest coordinates of the vertices and pins sit at 10 grid steps.
    float lowX = std::numeric_limits<float>::max();
    float lowY = std::numeric_limits<float>::max();
    for (const editor::Vertex& v : inside.vertices) {
        if (!v.valid()) continue;
        lowX = std::min(lowX, v.pos.x);
        lowY = std::min(lowY, v.pos.y);
    }
    EXPECT_EQ(lowX, 160.0f);
    EXPECT_EQ(lowY, 160.0f);

    ASSERT_EQ(definition(n).io.size(), 2u);
    ASSERT_EQ(placement(n).connected.size(), 2u);
    for (std::uint32_t p = 0; p < 2; ++p) {
        const std::string name = inside.components.at(definition(n).io[p].component).name;
        const std::uint32_t outer = name == "0" ? outA : outB;
        EXPECT_TRUE(ctx().hasWireBetween(placement(n).connected[p], outer)) << "pin " << p;
        EXPECT_EQ(wireCount(ctx(), placement(n).connected[p]), 1u);
    }
    EXPECT_EQ(wireCount(ctx(), outA), 1u);
    EXPECT_EQ(wireCount(ctx(), outB), 1u);
}

TEST_F(GroupingTest, IoSideFollowsTheOutsideEnd) {
    struct Case {
        const char* what;
        core::Vec2 outside; // relative to the inside end
        std::uint8_t transfo;
        core::Vec2 io; // relative to the inside end
    };
    const Case cases[] = {
        {"left", {-100, 0}, 0, {-64, 0}},
        {"right", {100, 0}, 2, {64, 0}},
        {"above", {0, -100}, 1, {0, -64}},
        {"below", {0, 100}, 3, {0, 64}},
        {"diagonal up right", {50, -50}, 2, {64, 0}},
        {"diagonal down left", {-50, 50}, 0, {-64, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->clear();
        const core::Vec2 in{320, 320};
        const std::uint32_t v = vertexAt(in);
        ctx().connectVertices(v, vertexAt(in + c.outside));
        select(v);
        const std::uint32_t n = doc->groupFromSelection();
        ASSERT_NE(n, InvalidIndex);
        const Context& inside = contents(n);
        const Component& io = named(inside, "0");
        EXPECT_EQ(io.transfo, c.transfo);
        const std::vector<std::uint32_t> moved = wireVertices(inside);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(io.pos - inside.vertices[moved[0]].pos, c.io);
        ASSERT_EQ(placement(n).connected.size(), 1u);
    }
}

// A border wire leaves the selection across a stack of other nets' wires, one every two grid steps,
// that the selection takes along: every place four grid steps apart out from the inside end, and six
// aside, puts the IO marker's pin on one of them. The marker stands between them instead, wired to its
// inside end, and the placement's pin is wired to the outside end.
TEST_F(GroupingTest, AnIoMarkerWhoseEveryNearPlaceLiesOnAWireStandsBetweenThem) {
    struct Case {
        const char* what;
        core::Vec2 out;    // unit step from the inside end to the outside end
        core::Vec2 across; // unit step along the stacked wires
    };
    const Case cases[] = {
        {"leaving downwards", {0, 1}, {1, 0}},
        {"leaving to the left", {-1, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->clear();
        const auto g = static_cast<float>(doc->grid);
        const auto at = [&](float out, float across) {
            return core::Vec2{c.out.x * out * g + c.across.x * across * g,
                              c.out.y * out * g + c.across.y * across * g};
        };
        const std::uint32_t in = vertexAt(at(0, 0));
        const std::uint32_t outside = vertexAt(at(64, 0));
        ctx().connectVertices(in, outside);
        select(in);
        constexpr int stacked = 24;
        for (int w = 1; w <= stacked; ++w) {
            const std::uint32_t a = vertexAt(at(2.0f * static_cast<float>(w), -16));
            const std::uint32_t b = vertexAt(at(2.0f * static_cast<float>(w), 16));
            ctx().connectVertices(a, b);
            select(a);
            select(b);
        }
        ASSERT_EQ(netsapart::firstClash(*doc), "");

        const std::uint32_t n = doc->groupFromSelection();
        ASSERT_NE(n, InvalidIndex);
        EXPECT_EQ(netsapart::firstClash(*doc), "");
        const Context& inside = contents(n);
        // The stacked wires' nets and one more: the marker wired to the inside end.
        EXPECT_EQ(inside.netTable(editor::NetMerge::Separate).rows.size(), stacked + 1u);
        EXPECT_EQ(named(inside, "0").type, ComponentType::IO);
        ASSERT_EQ(placement(n).connected.size(), 1u);
        EXPECT_EQ(ctx().net(placement(n).connected[0], editor::NetMerge::Separate).vertices,
                  ctx().net(outside, editor::NetMerge::Separate).vertices);
    }
}

TEST_F(GroupingTest, SelectionWithoutBorderOrPortsMakesAPinlessGroup) {
    const std::uint32_t t = add(ComponentType::Nmos, {320, 320});
    selectComponent(t);
    const std::uint32_t n = doc->groupFromSelection();
    ASSERT_NE(n, InvalidIndex);
    EXPECT_TRUE(definition(n).io.empty());
    EXPECT_EQ(definition(n).x1, 1.0f);
    EXPECT_EQ(definition(n).y2, 1.0f);
    EXPECT_TRUE(placement(n).connected.empty());
    EXPECT_FALSE(ctx().components[t].valid() && ctx().components[t].type == ComponentType::Nmos);
    ASSERT_EQ(contents(n).countComponents(), 1u);
    // The placement sits at the snapped centroid of the transistor's pins.
    EXPECT_EQ(placement(n).pos, doc->snapToGrid(placement(n).pos));
}

TEST_F(GroupingTest, RefusalsChangeNothingAndSayWhy) {
    // Nothing selected.
    vertexAt({10, 10});
    EXPECT_EQ(doc->groupFromSelection(), InvalidIndex);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(),
              "event: nothing to group (the selection is empty, or on a hidden or locked layer)");

    struct Case {
        const char* name;
        bool visible;
        bool locked;
        const char* event;
    };
    const Case cases[] = {
        {"", true, true, "event: cannot group: new components are created on layer 1, which is locked"},
        {"metal", false, false, "event: cannot group: new components are created on metal, which is hidden"},
        {"poly", false, true, "event: cannot group: new components are created on poly, which is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        doc->clear();
        doc->addTraceLayer(c.name, 0xff0000ffu);
        doc->addTraceLayer("open", 0xff00ff00u);
        doc->trace_layers[0].visible = c.visible;
        doc->trace_layers[0].locked = c.locked;
        // A lone wire vertex is editable whatever the layers.
        const std::uint32_t v = vertexAt({32, 32});
        select(v);
        const std::string before = doc->documentText("");
        EXPECT_EQ(doc->groupFromSelection(), InvalidIndex);
        EXPECT_EQ(log.lines.back(), c.event);
        EXPECT_EQ(doc->documentText(""), before);
    }
}

TEST_F(GroupingTest, PinlessPlacementsAloneAreNotGrouped) {
    const Group g = newGroup("empty", {64, 64});
    selectComponent(g.component);
    const std::string before = doc->documentText("");
    EXPECT_EQ(doc->groupFromSelection(), InvalidIndex);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(doc->documentText(""), before);
}

TEST_F(GroupingTest, OnlyTheMadePinsAreWiredBack) {
    // A user's Input named "1" becomes a pin too, but no border wire belongs to it.
    const std::uint32_t a = vertexAt({160, 160});
    const std::uint32_t b = vertexAt({320, 160});
    const std::uint32_t outA = vertexAt({0, 160});
    const std::uint32_t outB = vertexAt({480, 160});
    ctx().connectVertices(a, outA);
    ctx().connectVertices(b, outB);
    const std::uint32_t in = add(ComponentType::Input, {240, 320});
    ctx().components[in].name = "1";
    select(a);
    select(b);
    selectComponent(in);

    const std::uint32_t n = doc->groupFromSelection();
    ASSERT_NE(n, InvalidIndex);
    ASSERT_EQ(placement(n).connected.size(), 3u);
    const Context& inside = contents(n);
    std::uint32_t wired = 0;
    for (std::uint32_t p = 0; p < 3; ++p) {
        const Component& io = inside.components.at(definition(n).io[p].component);
        const std::uint32_t pin = placement(n).connected[p];
        if (io.type == ComponentType::Input) {
            EXPECT_EQ(io.name, "1");
            EXPECT_EQ(wireCount(ctx(), pin), 0u);
        } else {
            EXPECT_TRUE(ctx().hasWireBetween(pin, io.name == "0" ? outA : outB)) << io.name;
            ++wired;
        }
    }
    EXPECT_EQ(wired, 2u);
    EXPECT_EQ(wireCount(ctx(), outB), 1u);
}

TEST_F(GroupingTest, NestedPlacementKeepsItsContentsAndName) {
    const Group inner = newGroup("adder", {320, 320});
    const std::uint32_t port = add(*inner.contents, ComponentType::Input, {0, 0});
    const std::uint32_t tail = inner.contents->addVertex();
    inner.contents->vertices[tail].pos = {64, 0};
    inner.contents->connectVertices(pin(*inner.contents, port, 0), tail);
    rebuildPins(ctx(), inner.component);
    const std::uint32_t outside = vertexAt({0, 320});
    ctx().connectVertices(pin(inner.component, 0), outside);
    selectComponent(inner.component);

    const std::uint32_t n = doc->groupFromSelection();
    ASSERT_NE(n, InvalidIndex);
    const Context& inside = contents(n);
    const Component* nested = nullptr;
    for (const Component& c : inside.components) {
        if (c.valid() && c.type == ComponentType::Group) nested = &c;
    }
    ASSERT_NE(nested, nullptr);
    const editor::GroupDef& def = doc->group_defs.at(nested->group_index);
    EXPECT_EQ(def.name, "adder");
    ASSERT_EQ(def.io.size(), 1u);
    ASSERT_EQ(nested->connected.size(), 1u);
    const Context& copy = *doc->contexts.at(nested->context_index);
    EXPECT_EQ(copy.parent, inside.index);
    EXPECT_EQ(copy.countComponents(), 1u);
    EXPECT_EQ(copy.countSegments(), 1u);
    EXPECT_EQ(copy.components.at(def.io[0].component).type, ComponentType::Input);
    // The old placement is gone, the nested one is wired to the new IO inside, which the outer pin
    // wires back to the outside vertex.
    EXPECT_EQ(wireCount(inside, nested->connected[0]), 1u);
    ASSERT_EQ(placement(n).connected.size(), 1u);
    EXPECT_TRUE(ctx().hasWireBetween(placement(n).connected[0], outside));
}

TEST_F(GroupingTest, CurrentContextIsRestoredWhenTheMoveFails) {
    const Group g = newGroup("cell", {64, 64});
    ASSERT_TRUE(doc->enterGroup(ctx().components[g.component]));
    const std::uint32_t k = doc->current->index;
    const std::vector<std::uint32_t> path = doc->contextPath;
    const std::uint32_t v = vertexAt({std::numeric_limits<float>::quiet_NaN(), 0});
    select(v);
    EXPECT_THROW(doc->groupFromSelection(), std::runtime_error);
    EXPECT_EQ(doc->current->index, k);
    EXPECT_EQ(doc->contextPath, path);
}

// Grouping a region inside a placed group that holds one of the group's port markers: the marker stays
// on its level, a port still, joined to the new group's pin, so that the placement keeps its pins and
// the wires outside, and the truth table read at the top is the drawing's. A marker selected alone is
// refused by name. Undo and redo take the grouping as one step.
TEST_F(GroupingTest, GroupingInsideAGroupKeepsItsPorts) {
    struct Circuit {
        const char* name;
        std::function<void(GroupingTest&)> draw; // at the top level, markers named after their nets
    };
    const auto netlist = [](std::string text) {
        return [text](GroupingTest& t) {
            verilog_test::drawNetlist(t.ctx(), morl::netlist::readText(text).top);
            for (Component& c : t.ctx().components)
                if (c.valid() && !c.connected.empty()) c.name = t.ctx().vertices[c.connected[0]].name;
        };
    };
    const Circuit circuits[] = {
        {"the NAND example",
         netlist(core::readFile(std::string(QUORREL_REPO_ROOT) + "examples/nand.netlist"))},
        {"a CMOS inverter", netlist(".circuit inv\n.inputs a\n.outputs y\npmos p a vcc y\nnmos n a gnd y\n")},
        {"two random CMOS gates", netlist(verilog_test::randomCmosGates(3, 2, 3, 3))},
        // The Input shares its point with both gates, the Output with both drains: no wire joins them.
        {"an inverter whose markers share the transistors' points",
         [](GroupingTest& t) {
             Context& c = t.ctx();
             const std::uint32_t p = t.add(ComponentType::Pmos, {320, 192});
             const std::uint32_t n = t.add(ComponentType::Nmos, {320, 320});
             t.chain({t.pin(p, 0), t.pin(n, 0)});
             t.chain({t.pin(p, 2), t.pin(n, 2)});
             copycheck::putPinOn(c, t.add(ComponentType::Vcc, {400, 96}, 1), 0, t.pin(p, 1));
             copycheck::putPinOn(c, t.add(ComponentType::Gnd, {400, 416}, 3), 0, t.pin(n, 1));
             const std::uint32_t in = t.add(ComponentType::Input, {160, 192});
             copycheck::putPinOn(c, in, 0, t.pin(p, 0));
             c.components[in].name = "a";
             const std::uint32_t out = t.add(ComponentType::Output, {480, 192}, 2);
             copycheck::putPinOn(c, out, 0, t.pin(p, 2));
             c.components[out].name = "y";
         }},
    };
    const auto is = [](ComponentType type, std::initializer_list<ComponentType> types) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    using Pick = std::function<bool(const Component&, const Component& firstInput)>;
    struct Region {
        const char* name;
        Pick take;
        bool wireVertices; // the wire vertices too
    };
    const Region regions[] = {
        {"the first Input and the transistors",
         [&](const Component& c, const Component& first) {
             return &c == &first || is(c.type, {ComponentType::Nmos, ComponentType::Pmos});
         },
         false},
        {"the Outputs and the rails",
         [&](const Component& c, const Component&) {
             return is(c.type, {ComponentType::Output, ComponentType::Gnd, ComponentType::Vcc,
                                ComponentType::GndR, ComponentType::VccR});
         },
         false},
        {"everything", [](const Component&, const Component&) { return true; }, true},
    };
    const testquiet::QuietOutput quiet;
    for (const Circuit& circuit : circuits) {
        for (const Region& region : regions) {
            SCOPED_TRACE(std::string(circuit.name) + ", " + region.name);
            doc->clear();
            doc->addTraceLayer("metal", 0xff3060a0u);
            circuit.draw(*this);
            const std::string table = switchtable::truthTable(switchtable::fromDrawing(*doc));
            ASSERT_FALSE(table.empty());
            ctx().componentsSelectAll(true);
            ctx().verticesSelectAll(true);
            const std::uint32_t g = doc->groupFromSelection();
            ASSERT_NE(g, InvalidIndex);
            // The group's ports read at the top through markers of their own, wired to its pins.
            for (std::size_t p = 0; p < definition(g).io.size(); ++p) {
                const Component& port = contents(g).components.at(definition(g).io[p].component);
                const core::Vec2 at = ctx().vertices.at(placement(g).connected.at(p)).pos;
                const std::uint32_t marker = add(port.type, at + core::Vec2(-320, 64));
                ctx().components[marker].name = port.name;
                ctx().connectVertices(pin(marker, 0), placement(g).connected[p]);
            }
            ASSERT_EQ(switchtable::truthTable(switchtable::fromDrawing(*doc)), table) << "grouped whole";
            const std::vector<std::uint32_t> pins = placement(g).connected;
            const std::vector<editor::IoEntry> io = definition(g).io;
            const auto allWires = [](const editor::Segment&) { return true; };
            const std::vector<copycheck::WireRecord> outside = copycheck::wires(ctx(), allWires);

            ASSERT_TRUE(doc->enterGroup(placement(g)));
            const std::uint32_t k = ctx().index;
            const Component* firstInput = nullptr;
            for (const Component& c : ctx().components)
                if (!firstInput && c.valid() && c.type == ComponentType::Input) firstInput = &c;
            ASSERT_NE(firstInput, nullptr);
            for (Component& c : ctx().components)
                if (c.valid() && region.take(c, *firstInput)) ctx().selectComponent(c, true);
            if (region.wireVertices) ctx().verticesSelectAll(true);
            const std::string before = doc->documentText("");
            log.lines.clear();
            std::uint32_t n = InvalidIndex;
            {
                editor::HistoryScope scope(doc->history, std::make_unique<editor::RecordDelta>("group", 1));
                n = doc->groupFromSelection();
                // What the edit tool runs after an edit inside a group: the ports are the same.
                EXPECT_EQ(doc->syncGroupPorts(k), 0u);
            }
            ASSERT_NE(n, InvalidIndex);
            EXPECT_EQ(log.lines, std::vector<std::string>{});
            std::uint32_t markers = 0;
            for (const Component& c : ctx().components)
                markers += c.valid() && is(c.type, {ComponentType::Input, ComponentType::Output});
            EXPECT_EQ(markers, io.size()) << "every port marker stays on its level";
            const std::string after = doc->documentText("");

            ASSERT_TRUE(doc->leaveGroup());
            EXPECT_EQ(placement(g).connected, pins);
            ASSERT_EQ(definition(g).io.size(), io.size());
            for (std::size_t p = 0; p < io.size(); ++p) {
                EXPECT_EQ(definition(g).io[p].component, io[p].component) << "pin " << p;
                EXPECT_EQ(definition(g).io[p].x1, io[p].x1) << "pin " << p;
                EXPECT_EQ(definition(g).io[p].y1, io[p].y1) << "pin " << p;
            }
            EXPECT_EQ(copycheck::wires(ctx(), allWires), outside);
            EXPECT_EQ(switchtable::truthTable(switchtable::fromDrawing(*doc)), table);
            expectSavesAsItLoads();

            ASSERT_TRUE(doc->enterGroup(placement(g)));
            doc->history.undo();
            EXPECT_EQ(doc->documentText(""), before) << "undone";
            doc->history.redo();
            EXPECT_EQ(doc->documentText(""), after) << "redone";
        }
    }
}

// A port marker selected alone inside a group is not grouped: the grouping names it and changes
// nothing. A marker no pin names yet (an import places and packs it in one step) goes into the group,
// as the markers do at the top level, where no placement shows the level.
TEST_F(GroupingTest, APortMarkerAloneInsideAGroupIsRefusedByName) {
    const Group g = newGroup("cell", {640, 320});
    const std::uint32_t named = add(*g.contents, ComponentType::Input, {0, 0});
    g.contents->components[named].name = "a";
    add(*g.contents, ComponentType::Output, {320, 0}, 2);
    rebuildPins(ctx(), g.component);
    ASSERT_TRUE(doc->enterGroup(ctx().components[g.component]));
    struct Case {
        std::uint32_t marker;
        const char* event;
    };
    const Case cases[] = {
        {named, "event: cannot group: Input \"a\" is a port of the group being edited and stays on its "
                "level, and nothing else is selected"},
        {1, "event: cannot group: Output #1 is a port of the group being edited and stays on its level, and "
            "nothing else is selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        ctx().componentsSelectAll(false);
        selectComponent(c.marker);
        const std::string before = doc->documentText("");
        log.lines.clear();
        EXPECT_EQ(doc->groupFromSelection(), InvalidIndex);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.event});
        EXPECT_EQ(doc->documentText(""), before);
    }

    ctx().componentsSelectAll(false);
    const std::uint32_t placed = add(ComponentType::Input, {0, 160});
    selectComponent(placed);
    const std::uint32_t packed = doc->groupFromSelection();
    ASSERT_NE(packed, InvalidIndex);
    EXPECT_FALSE(ctx().components[placed].valid() && ctx().components[placed].type == ComponentType::Input);
    EXPECT_EQ(definition(packed).io.size(), 1u);
    EXPECT_TRUE(ctx().components[named].valid());

    ASSERT_TRUE(doc->leaveGroup());
    ctx().componentsSelectAll(false);
    const std::uint32_t top = add(ComponentType::Input, {0, 0});
    selectComponent(top);
    const std::uint32_t n = doc->groupFromSelection();
    ASSERT_NE(n, InvalidIndex);
    EXPECT_EQ(definition(n).io.size(), 1u);
    EXPECT_EQ(contents(n).components.at(definition(n).io[0].component).type, ComponentType::Input);
}

} // namespace
