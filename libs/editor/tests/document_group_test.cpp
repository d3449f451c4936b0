// Grouping the selection: border wires become pins, the selection moves into a new group's contents,
// the refusals and the wiring back.
#include "editor/document.h"

#include "verilog_fixture.h"

#include "core/contract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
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

} // namespace
