// The net flood on hand-made instance rows: what conducts, what a vertex keeps, the messages and the
// range checks that a sound drawing never trips.
#include "editor/net_flood.h"

#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using drawing::addComponent;
using editor::ComponentType;
using editor::Context;
using editor::NetFlood;
using U = std::vector<std::uint32_t>;

// InvalidIndex is treated differently in the two fields: as a group it prints as "?", as a pin it
// prints as the plain number 4294967295. An empty problem still keeps its separators, which leaves
// two spaces after the colon.
TEST(NetFloodMessage, Text) {
    struct Case {
        std::uint32_t group;
        std::uint32_t pin;
        const char* problem;
        const char* text;
    };
    for (const Case& k :
         {Case{7, 2, "pin has no IO entry",
               "group 7, pin 2: pin has no IO entry (this connection is not in the netlist)"},
          Case{
              InvalidIndex, 5, "group placement is not in its parent",
              "group ?, pin 5: group placement is not in its parent (this connection is not in the netlist)"},
          Case{0, InvalidIndex, "", "group 0, pin 4294967295:  (this connection is not in the netlist)"}}) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(NetFlood::connectionMessage(k.group, k.pin, k.problem), k.text);
    }
}

// A root with one child row placing context 1 through component `placement` of the root.
struct NetFloodTest : ::testing::Test {
    editor::Workspace ws{QUORREL_REPO_ROOT};
    Context& top = *ws.current;
    editor::Instances instances;
    // One entry per instance row, enough for the root and one child; a test with more rows has to
    // grow this and childRows.
    std::vector<std::uint8_t> active{1, 1};
    // Per parent row, the child's row keyed by the index of the component that places it.
    std::vector<NetFlood::ChildRows> childRows{{}, {}};
    // nodes[row][vertex] is the net number given to that vertex; InvalidIndex means not reached
    // yet.
    std::vector<U> nodes;
    // Stays last: members are initialised in declaration order, and the flood is built from those
    // above it.
    NetFlood flood{ws, instances, active, childRows, nodes};

    void rows(std::uint32_t placement) {
        ws.addContext(0);
        instances.rows = {{0, InvalidIndex, InvalidIndex, 0}, {1, 0, placement, 1}};
        childRows[0][placement] = 1;
        tables();
    }
    // Clears every assignment and sizes each row by its context's present vertex count, so call it
    // again after adding vertices or changing the rows. A row whose context does not exist keeps
    // an empty list.
    void tables() {
        nodes.assign(instances.rows.size(), {});
        for (std::size_t r = 0; r < instances.rows.size(); ++r) {
            const std::uint32_t c = instances.rows[r].context;
            if (c < ws.contexts.size() && ws.contexts[c])
                nodes[r].assign(ws.contexts[c]->vertices.size(), InvalidIndex);
        }
    }
};

TEST_F(NetFloodTest, WiresConductTransistorsDoNot) {
    const std::uint32_t t = addComponent(top, ComponentType::Nmos);
    const U pins = top.components[t].connected;
    const std::uint32_t w = top.addVertex();
    top.connectVertices(pins[1], w);
    // A neighbour of w that is removed again: its slot in nodes must stay unassigned although w
    // was once wired to it.
    const std::uint32_t freed = top.addVertex();
    top.connectVertices(w, freed);
    top.removeVertex(freed);
    instances.rows = {{0, InvalidIndex, InvalidIndex, 0}};
    tables();

    flood.fill(w, 9, 0);
    flood.fill(w, 4, 0); // assigned already: stays
    // InvalidIndex as vertex or as row is a quiet no-op: nothing is assigned and no message is
    // left.
    flood.fill(InvalidIndex, 5, 0);
    flood.fill(pins[0], 6, InvalidIndex);
    EXPECT_EQ(nodes[0][w], 9u);
    EXPECT_EQ(nodes[0][pins[1]], 9u);
    EXPECT_EQ(nodes[0][pins[0]], InvalidIndex) << "not through the transistor, nor for row InvalidIndex";
    EXPECT_EQ(nodes[0][pins[2]], InvalidIndex);
    EXPECT_EQ(nodes[0][freed], InvalidIndex);
    EXPECT_TRUE(flood.messages.empty());
}

TEST_F(NetFloodTest, APlacementMissingFromItsParentIsReportedWithoutAGroup) {
    rows(99);
    Context& in = *ws.contexts[1];
    const std::uint32_t port = addComponent(in, ComponentType::Output);
    // rows() sized the tables before the port's vertex existed, so they are built anew.
    tables();
    // The net would leave the child through its Output port, but the root has no component 99.
    // With no group to name, the message carries the placement index in place of the pin; the
    // vertex inside still gets net 3.
    flood.fill(in.components[port].connected[0], 3, 1);
    EXPECT_EQ(flood.messages,
              (std::set<std::string>{
                  "group ?, pin 99: group placement is not in its parent (this connection is not "
                  "in the netlist)"}));
    EXPECT_EQ(nodes[1][in.components[port].connected[0]], 3u);
}

TEST_F(NetFloodTest, AMissingContextIsSkippedAndABadRowThrows) {
    const std::uint32_t v = top.addVertex();
    instances.rows = {{0, InvalidIndex, InvalidIndex, 0}, {7, 0, 0, 1}};
    tables();
    flood.fill(0, 1, 1); // row 1's context slot does not exist
    EXPECT_EQ(nodes[1], U{});
    // Row 2 is past the two rows and throws, unlike InvalidIndex, and the root's vertex v is left
    // untouched.
    EXPECT_THROW(flood.fill(v, 1, 2), std::out_of_range);
    EXPECT_EQ(nodes[0][v], InvalidIndex);
}

TEST_F(NetFloodTest, AnInactiveChildIsNotEntered) {
    const std::uint32_t p = top.addComponent(ComponentType::Group, {}, 0, true);
    Context& in = *ws.contexts[top.components[p].context_index];
    addComponent(in, ComponentType::Input);
    // Gives the group its pin for the Input inside; connected[0] below relies on it, hence the
    // ASSERT.
    ASSERT_TRUE(ws.rebuildGroupIo(top, p));
    instances.rows = {{0, InvalidIndex, InvalidIndex, 0}, {in.index, 0, p, 1}};
    childRows[0][p] = 1;
    tables();
    const std::uint32_t outside = top.components[p].connected[0];
    const std::uint32_t inside = in.components[0].connected[0];

    active[1] = 0;
    flood.fill(outside, 2, 0);
    EXPECT_EQ(nodes[1][inside], InvalidIndex);
    active[1] = 1;
    // An assigned vertex keeps its net and would stop the second flood at its start, so the 2 from
    // the first one is wiped before 3 is tried.
    nodes[0][outside] = InvalidIndex;
    flood.fill(outside, 3, 0);
    EXPECT_EQ(nodes[1][inside], 3u);
}

// A vertex still naming a freed port (own index InvalidIndex) must not match an entry that names no
// component.
TEST_F(NetFloodTest, AFreedPortMatchesNoEntry) {
    const std::uint32_t p = top.addComponent(ComponentType::Group, {}, 0, true);
    Context& in = *ws.contexts[top.components[p].context_index];
    const std::uint32_t port = addComponent(in, ComponentType::Input);
    ASSERT_TRUE(ws.rebuildGroupIo(top, p));
    ws.group_defs[top.components[p].group_index].io[0].component = InvalidIndex;
    const std::uint32_t stale = in.addVertex();
    // Linked by hand from the vertex side only; the port's own connected list does not name this
    // vertex.
    in.vertices[stale].connected.push_back({port, ComponentType::Input});
    in.removeComponent(port);
    instances.rows = {{0, InvalidIndex, InvalidIndex, 0}, {in.index, 0, p, 1}};
    childRows[0][p] = 1;
    tables();

    // Starts inside the child: were InvalidIndex taken as equal to InvalidIndex, the stale link
    // would match io entry 0 and carry net 4 up to the group's pin in the root.
    flood.fill(stale, 4, 1);
    EXPECT_EQ(nodes[1][stale], 4u);
    EXPECT_EQ(nodes[0][top.components[p].connected[0]], InvalidIndex);
    EXPECT_TRUE(flood.messages.empty());
}

} // namespace
