// The document's queries of the current level (picks, rectangles, nodes by name) and its forwarders.
#include "editor/document.h"

#include "document_fixture.h"
#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using editor::ComponentType;
using editor::Document;
using Indexes = std::vector<std::uint32_t>;

// A fresh document for each test, with three layers whose list positions double as the layer
// numbers the helpers take. ctx() follows doc->current at the time of each call, so it yields
// another level once a test enters a group.
struct DocumentQueries : testing::Test {
    docfix::Base base;
    std::unique_ptr<Document> doc = base.open();

    void SetUp() override {
        // 0 open, 1 locked, 2 hidden
        doc->trace_layers = {{"open", 0xffffffffu, true, false, 0},
                             {"locked", 0xffffffffu, true, true, 1},
                             {"hidden", 0xffffffffu, false, false, 2}};
    }
    editor::Context& ctx() { return *doc->current; }
    std::uint32_t vertexAt(core::Vec2 p) { return drawing::addVertexAt(ctx(), p); }
    // A wire vertex at p whose one wire (to a far vertex) lies on the layer.
    std::uint32_t wiredVertexAt(core::Vec2 p, std::uint32_t layer) {
        // v is added before its far end, and it is v's index that is returned. The far end at
        // (1000, 1000) stays outside the pick radii and rectangles used in these tests.
        const std::uint32_t v = vertexAt(p);
        drawing::addWire(ctx(), v, vertexAt({1000, 1000}), layer);
        return v;
    }
    std::uint32_t picked(core::Vec2 p, float r) {
        const editor::Vertex* v = doc->pickVertex(p, r);
        return v ? v->index() : InvalidIndex;
    }
};

TEST_F(DocumentQueries, PickVertexWithoutGrid) {
    const std::uint32_t right = vertexAt({10, 0});
    vertexAt({-10, 0});
    ASSERT_FALSE(ctx().spatial.hasVertexGrid());
    // Both vertices are 10 away, inside 10.5, so only the tie rule decides. At radius 10 neither
    // is found: the distance must be less than the radius.
    EXPECT_EQ(picked({0, 0}, 10.5f), right) << "equal distances: the lower index";
    EXPECT_EQ(picked({0, 0}, 10.0f), InvalidIndex) << "exactly at the radius";
    EXPECT_EQ(picked({-9, 0}, 2.0f), right + 1);

    wiredVertexAt({0, 1}, 1);
    wiredVertexAt({0, 2}, 2);
    EXPECT_EQ(picked({0, 1.5f}, 5.0f), InvalidIndex) << "locked and hidden layers are never picked";
    const std::uint32_t open = wiredVertexAt({0, 3}, 0);
    // The open vertex is 1.5 away, farther than the two at 0.5 on the locked and hidden layers, so
    // those must be skipped without ending the search for the nearest one.
    EXPECT_EQ(picked({0, 1.5f}, 5.0f), open);
    ASSERT_TRUE(ctx().removeVertex(open));
    EXPECT_EQ(picked({0, 3}, 1.0f), InvalidIndex) << "a free slot";
}

TEST_F(DocumentQueries, PickVertexThroughTheGrid) {
    // Vertex i sits at column i % 10 and row i / 10, 50 apart: 55 lands at (250, 250).
    for (int i = 0; i < 100; ++i)
        vertexAt({static_cast<float>(i % 10) * 50, static_cast<float>(i / 10) * 50});
    wiredVertexAt({251, 250}, 2);
    // From (252, 251) the hidden vertex is about 1.4 away and vertex 55 about 2.2, so the layer
    // rule has to hold in the grid search as well.
    EXPECT_EQ(picked({252, 251}, 10.0f), 55u);
    ASSERT_TRUE(ctx().spatial.hasVertexGrid());
    EXPECT_EQ(picked({275, 250}, 25.0f), InvalidIndex) << "halfway between two: at the radius";
    EXPECT_EQ(picked({274, 250}, 25.0f), 55u);
    // A vertex moved after the last build is found once the revision rises.
    ctx().vertices[0].pos = {600, 600};
    ctx().addVertex();
    EXPECT_EQ(picked({601, 600}, 5.0f), 0u);
}

TEST_F(DocumentQueries, ComponentsInRect) {
    const std::uint32_t inside = drawing::addComponent(ctx(), ComponentType::Gnd, {0, 0});
    const std::uint32_t edge = drawing::addComponent(ctx(), ComponentType::Vcc, {10, 10});
    drawing::addComponent(ctx(), ComponentType::Vcc, {11, 0});
    const std::uint32_t locked = drawing::addComponent(ctx(), ComponentType::Nmos, {5, 5});
    ctx().components[locked].layer = 1;
    const std::uint32_t removed = drawing::addComponent(ctx(), ComponentType::Gnd, {1, 1});
    ASSERT_TRUE(ctx().removeComponent(removed));

    // Components don't get ascending slots in the order they are added, so the expected list is
    // sorted to match the ascending result. The one at (10, 10) shows that the far corner belongs
    // to the rectangle.
    Indexes expected{inside, edge};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(doc->componentsInRect({0, 0}, {10, 10}), expected);
    EXPECT_TRUE(doc->componentsInRect({10, 10}, {0, 0}).empty()) << "corners are not reordered";
}

TEST_F(DocumentQueries, WireVerticesInRect) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({10, 5});
    vertexAt({10.5f, 5});
    wiredVertexAt({5, 5}, 1);
    const std::uint32_t open = wiredVertexAt({5, 6}, 0);
    drawing::addComponent(ctx(), ComponentType::Nmos, {5, 0}); // pins inside the rectangle
    // The bare vertices a and b count although no wire ends there, and b on the border x = 10 is
    // included. Left out are the one at 10.5, the locked vertex and the component's pins.
    EXPECT_EQ(doc->wireVerticesInRect({0, -40}, {10, 40}), (Indexes{a, b, open}));
}

TEST_F(DocumentQueries, FindNode) {
    // The node number lives on the vertex of the component's pin, not on the component, so the
    // helper writes it through connected[0].
    const auto input = [&](const std::string& name, std::uint32_t node) {
        const std::uint32_t n = drawing::addComponent(ctx(), ComponentType::Input);
        ctx().components[n].name = name;
        ctx().vertices[ctx().components[n].connected[0]].node = node;
        return n;
    };
    const std::uint32_t first = input("a", 7);
    const std::uint32_t second = input("a", 8);
    ASSERT_NE(first, second);
    const std::uint32_t q = drawing::addComponent(ctx(), ComponentType::Output);
    ctx().components[q].name = "q";
    ctx().vertices[ctx().components[q].connected[0]].node = 3;

    // Components take the highest free slot: the lower index answers, whichever was added first.
    EXPECT_EQ(doc->findNodeInput("a"), std::min(first, second) == first ? 7u : 8u);
    EXPECT_EQ(doc->findNodeOutput("q"), 3u);
    EXPECT_EQ(doc->findNodeInput("q"), InvalidIndex) << "only an Output carries the name";
    EXPECT_EQ(doc->findNodeInput("A"), InvalidIndex);
    // The last argument selects the pin. It matters only once a name has matched: pin 5 of the
    // one-pin "a" throws, while an unknown name returns InvalidIndex with the same 5.
    EXPECT_THROW(doc->findNode(ctx(), "a", ComponentType::Input, 5), std::out_of_range);
    EXPECT_EQ(doc->findNode(ctx(), "nothing", ComponentType::Input, 5), InvalidIndex);

    // The first match answers alone, even when its pin vertex is gone.
    ctx().components[std::min(first, second)].connected[0] = 999;
    EXPECT_THROW(doc->findNodeInput("a"), std::out_of_range);
}

TEST_F(DocumentQueries, ForwardersWorkOnTheCurrentLevel) {
    const std::uint32_t g = doc->addComponent(ComponentType::Group, {0, 0}, 0);
    ASSERT_EQ(doc->group_defs.size(), 1u) << "a new group gets its definition";
    const std::uint32_t inner = ctx().components[g].context_index;
    ASSERT_NE(inner, InvalidIndex);
    ASSERT_TRUE(doc->enterGroup(ctx().components[g]));
    ASSERT_EQ(doc->current, doc->contexts[inner].get());

    const std::uint32_t v1 = doc->addVertex();
    const std::uint32_t v2 = doc->addVertex();
    ctx().vertices[v2].pos = {100, 0};
    ctx().connectVertices(v1, v2);
    EXPECT_EQ(doc->contexts[0]->countVertices(), 0u);
    EXPECT_EQ(ctx().countVertices(), 2u);
    EXPECT_EQ(doc->floodfillLayer(v1, 2), 1u);
    EXPECT_EQ(doc->pickSegment({50, 1}, 5), nullptr) << "now on the hidden layer";
    doc->trace_layers[2].visible = true;
    editor::Segment* s = doc->pickSegment({50, 1}, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(doc->closestPointOnSegment(*s, {50, 1}), core::Vec2(50, 0));
    EXPECT_TRUE(doc->removeSegment(s->index()));
    // The level's only wire was just removed, so slot 0 is handed out again.
    EXPECT_EQ(doc->addSegment(), 0u);
    EXPECT_TRUE(doc->removeVertex(v2));
    const std::uint32_t n = doc->addComponent(ComponentType::Gnd, {0, 0}, 0);
    EXPECT_TRUE(doc->removeComponent(n));
    EXPECT_EQ(ctx().countComponents(), 0u);
}

} // namespace
