// Building the simulated circuit from the drawing: node numbering, transistors and ports, group
// instances and their connection messages, the truth table, the roll-back of a failed build, and the
// circuit view written into the elements.
#include "editor/net_flood.h"

#include "circuit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using circuitfix::CircuitTest;
using circuitfix::Inverter;
using Nand = circuitfix::CircuitTest::Nand;
using editor::ComponentType;
using editor::Context;
using editor::NetFlood;
using U = std::vector<std::uint32_t>;

// Passed to builds that may compute a truth table, so those calls get the same argument on each
// run.
constexpr std::uint32_t seed = 12345;

// The order of c1 and c2 counts: swapped terminals fail the check. The on flag is expected to
// equal pmos, which fits a low gate: the PMOS conducts and the NMOS does not. Call it only for
// transistors whose gate has settled low.
void expectTransistor(const morl::mos::Transistor& t, std::uint32_t gate, std::uint32_t c1, std::uint32_t c2,
                      bool pmos) {
    EXPECT_EQ(t.gate, gate);
    EXPECT_EQ(t.c1, c1);
    EXPECT_EQ(t.c2, c2);
    EXPECT_EQ(t.pmos, pmos);
    EXPECT_EQ(t.on, pmos);
    EXPECT_FALSE(t.ignore);
}

TEST_F(CircuitTest, AnEmptyDrawingHasTheTwoRailsOnly) {
    doc->buildCircuit(false);
    const morl::mos::Circuit& c = doc->circuit;
    ASSERT_EQ(c.nodes.size(), 2u);
    // Both rails exist without being drawn, at positions that match their index. The nets of a
    // drawing are therefore numbered from 2.
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(c.nodes[i].index, i);
        EXPECT_FALSE(c.nodes[i].pullup);
        EXPECT_FALSE(c.nodes[i].pulldown);
    }
    EXPECT_TRUE(c.transistors.empty());
    EXPECT_TRUE(c.inputs.empty());
    EXPECT_TRUE(c.outputs.empty());
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(doc->circuitIndex.generation, 1u);
    // One row for the root with no vertices in it: the braces make a list holding one empty list,
    // not an empty list.
    EXPECT_EQ(doc->circuitIndex.vertexNodes, std::vector<U>{{}});
    EXPECT_EQ(doc->simulator->inputsCount(), 0u);
}

TEST_F(CircuitTest, AnInverterSimulatesThroughTheDocumentsProxy) {
    // The Input goes in before the Output so that its pin vertex is the lower one. The node
    // numbers 2 and 3 expected below depend on this order.
    const std::uint32_t a = add(root, ComponentType::Input);
    const std::uint32_t y = add(root, ComponentType::Output);
    const Inverter inv = inverter(root);
    wire(root, pin(root, a), inv.in);
    wire(root, pin(root, y), inv.out);
    wire(root, inv.out, pin(root, add(root, ComponentType::IO))); // not a port
    // The name is what findNodeInput looks up further down.
    root.components[a].name = "a";

    doc->buildCircuit(false);
    const morl::mos::Circuit& c = doc->circuit;
    ASSERT_EQ(c.nodes.size(), 4u);
    // The nets take numbers in vertex order after the rails: a's pin vertex was made first.
    const std::uint32_t na = node(0, pin(root, a));
    const std::uint32_t ny = node(0, pin(root, y));
    EXPECT_EQ(na, 2u);
    EXPECT_EQ(ny, 3u);
    ASSERT_EQ(c.transistors.size(), 2u);
    // The PMOS sits between the output and the supply, the NMOS between ground and the output, so
    // the output is c1 of the first and c2 of the second. Both gates hang on the input's node.
    expectTransistor(c.transistors[0], na, ny, morl::mos::SupplyNode, true);
    expectTransistor(c.transistors[1], na, morl::mos::GroundNode, ny, false);
    EXPECT_EQ(c.inputs, U{na});
    EXPECT_EQ(c.outputs, U{ny});
    // The gates list of a node holds transistor indices: 0 and 1 are the two transistors whose
    // gate is this net.
    EXPECT_EQ(c.nodes[na].gates, (U{0, 1})) << "the circuit is cross-referenced";
    EXPECT_TRUE(c.nodes[ny].value) << "settled once: the undriven input reads low";
    EXPECT_TRUE(doc->truthTable.empty());

    // The bits given to run are the input levels, with bit 0 the first input; the result has one
    // entry for each output, here just y.
    EXPECT_EQ(run(0), std::vector<bool>{true});
    EXPECT_EQ(run(1), std::vector<bool>{false});
    EXPECT_EQ(doc->findNodeInput("a"), na) << "the view wrote the nodes into the vertices";

    // From here on the elements themselves are checked: the build writes node numbers and
    // transistor indices into the context on view. A component that is no transistor gets
    // InvalidIndex.
    EXPECT_EQ(root.vertices[pin(root, y)].node, ny);
    EXPECT_TRUE(root.vertices[pin(root, y)].visited);
    EXPECT_EQ(root.components[inv.pmos].t_index, 0u);
    EXPECT_EQ(root.components[inv.nmos].t_index, 1u);
    EXPECT_EQ(root.components[a].t_index, InvalidIndex);
    EXPECT_EQ(doc->circuitViewRow, 0u);
    EXPECT_EQ(doc->circuitViewGeneration, 1u);
}

TEST_F(CircuitTest, WiresJoinPinsAndEveryOtherVertexIsANetOfItsOwn) {
    const std::uint32_t t1 = add(root, ComponentType::Nmos);
    const std::uint32_t t2 = add(root, ComponentType::Nmos);
    const std::uint32_t bend = root.addVertex();
    // Transistor pins are numbered 0 for the gate, 1 for c1 and 2 for c2. The bend therefore joins
    // c2 of the first transistor to c1 of the second, leaving five nets on six pins.
    wire(root, pin(root, t1, 2), bend);
    wire(root, bend, pin(root, t2, 1));
    const std::uint32_t lone = root.addVertex();
    const std::uint32_t freed = root.addVertex();
    // Removing the vertex keeps its slot in the table, so the index stays usable below and the
    // build has to pass over it.
    root.removeVertex(freed);

    doc->buildCircuit(false);
    const morl::mos::Circuit& c = doc->circuit;
    ASSERT_EQ(c.transistors.size(), 2u);
    EXPECT_EQ(c.transistors[0].c2, c.transistors[1].c1);
    EXPECT_EQ(node(0, bend), c.transistors[0].c2);
    // Five nets on the pins, the lone vertex a sixth; nothing for the free slot.
    EXPECT_EQ(c.nodes.size(), 8u);
    // The nets are sorted because the test is about their count and not their order. Getting
    // exactly 2 to 7 shows that no two of the six share a node and that no number was skipped.
    std::vector<std::uint32_t> nets = {c.transistors[0].gate, c.transistors[0].c1, c.transistors[0].c2,
                                       c.transistors[1].gate, c.transistors[1].c2, node(0, lone)};
    std::sort(nets.begin(), nets.end());
    EXPECT_EQ(nets, (U{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(node(0, freed), InvalidIndex);
    EXPECT_FALSE(root.vertices[freed].visited);
}

// A net that touches both rails gets a single node, and the rail component added first decides
// which. The two cases differ in nothing but that order.
TEST_F(CircuitTest, TheFirstRailInComponentOrderClaimsANetTouchingBoth) {
    struct Case {
        ComponentType first;
        ComponentType second;
        std::uint32_t node;
    };
    for (const Case& k : {Case{ComponentType::Gnd, ComponentType::Vcc, morl::mos::GroundNode},
                          Case{ComponentType::Vcc, ComponentType::Gnd, morl::mos::SupplyNode}}) {
        SCOPED_TRACE(static_cast<int>(k.first));
        // A log and a document of its own give each case an empty drawing, so the rail of the
        // first case cannot take part in the second.
        circuitfix::RecordingLog fresh;
        editor::Document d(nullptr, nullptr, base.root(), AppSettings{}, &fresh);
        Context& ctx = *d.contexts[0];
        const std::uint32_t w = ctx.addVertex();
        const std::uint32_t r1 = pin(ctx, add(ctx, k.first));
        const std::uint32_t r2 = pin(ctx, add(ctx, k.second));
        wire(ctx, r1, w);
        wire(ctx, w, r2);
        d.buildCircuit(false);
        for (const std::uint32_t v : {w, r1, r2}) EXPECT_EQ(d.circuitIndex.vertexNode(0, v), k.node);
        // The claimed net uses the node of its rail; a net of its own would have made the count
        // three.
        EXPECT_EQ(d.circuit.nodes.size(), 2u);
    }
}

// Two placements whose rows come in the opposite order of their contexts: the passes walk rows by
// context index, so the second row's rail and pull come first.
TEST_F(CircuitTest, InstancesAreWalkedInContextOrder) {
    // Gives a function that fills a group with an Input tied to the given rail, as components 0
    // and 1, and a pull-up on a net of its own, as component 2. The checks below use these
    // indices.
    auto contentsWith = [](ComponentType rail) {
        return [rail](Context& in) {
            const std::uint32_t i = add(in, ComponentType::Input);
            wire(in, pin(in, i), pin(in, add(in, rail)));
            add(in, ComponentType::VccR);
        };
    };
    // Each placement is made with contents of its own, which is what allows the two to be swapped
    // afterwards.
    const std::uint32_t p0 = root.addComponent(ComponentType::Group, {}, 0, true);
    const std::uint32_t p1 = root.addComponent(ComponentType::Group, {}, 0, true);
    contentsWith(ComponentType::Gnd)(contents(root, p0));
    contentsWith(ComponentType::Vcc)(contents(root, p1));
    // p0 (row 1) now places the Vcc contents of the later context, p1 (row 2) the Gnd contents.
    std::swap(root.components[p0].context_index, root.components[p1].context_index);
    // The group index is swapped along with the context index, so that each definition stays
    // paired with its contents. The pins are then laid out again, which has to happen before the
    // root can wire to them.
    std::swap(root.components[p0].group_index, root.components[p1].group_index);
    ASSERT_TRUE(doc->rebuildGroupIo(root, p0));
    ASSERT_TRUE(doc->rebuildGroupIo(root, p1));
    wire(root, pin(root, p0), pin(root, p1));
    // Guards the premise: if the contexts were in the same order as the rows, the checks below
    // would pass without testing the walk.
    ASSERT_GT(root.components[p0].context_index, root.components[p1].context_index);

    doc->buildCircuit(false);
    EXPECT_EQ(rowOf(p0), 1u);
    EXPECT_EQ(rowOf(p1), 2u);
    // The wire between the two pins makes one net that reaches the Gnd in row 2 and the Vcc in row
    // 1. Row 2 has the earlier context, so its Gnd claims the net; a walk in row order would have
    // given the supply.
    EXPECT_EQ(node(0, pin(root, p0)), morl::mos::GroundNode);
    const Context& gndContents = contents(root, p1);
    const Context& vccContents = contents(root, p0);
    EXPECT_EQ(node(2, pin(gndContents, 2)), 2u) << "the earlier context's pull is numbered first";
    EXPECT_EQ(node(1, pin(vccContents, 2)), 3u);
    EXPECT_EQ(node(1, pin(vccContents, 1)), morl::mos::GroundNode) << "the Vcc came second";
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(CircuitTest, APullIsAFlagOfItsNetsNodeNumberedInVertexOrder) {
    // This vertex is made before any pin, so its net is numbered first. The pin of up2 comes after
    // the pin of down, yet reads 2, because it belongs to the net already numbered through w.
    const std::uint32_t w = root.addVertex();
    const std::uint32_t up1 = add(root, ComponentType::VccR);
    const std::uint32_t down = add(root, ComponentType::GndR);
    const std::uint32_t up2 = add(root, ComponentType::VccR);
    wire(root, pin(root, up1), w);
    wire(root, pin(root, up2), w);
    // Pulled both ways, as a netlist's ".node x pullup pulldown": the net settles low.
    const std::uint32_t both = root.addVertex();
    wire(root, pin(root, add(root, ComponentType::VccR)), both);
    wire(root, pin(root, add(root, ComponentType::GndR)), both);

    doc->buildCircuit(false);
    const morl::mos::Circuit& c = doc->circuit;
    // Two rails and three nets: w with two pull-ups, the lone pull-down, and the net pulled both
    // ways.
    ASSERT_EQ(c.nodes.size(), 5u) << "one node per net, none for a second pull on a net";
    EXPECT_EQ(node(0, w), 2u) << "numbered by its first vertex, like any net";
    EXPECT_EQ(node(0, pin(root, up2)), 2u);
    EXPECT_EQ(node(0, pin(root, down)), 3u);
    EXPECT_EQ(node(0, both), 4u);
    EXPECT_TRUE(c.nodes[2].pullup);
    EXPECT_FALSE(c.nodes[2].pulldown);
    EXPECT_TRUE(c.nodes[3].pulldown);
    EXPECT_FALSE(c.nodes[3].pullup);
    EXPECT_TRUE(c.nodes[4].pullup);
    EXPECT_TRUE(c.nodes[4].pulldown);
    EXPECT_FALSE(c.nodes[4].value);
}

// A net claimed by a rail keeps the node of the rail, and the pull-up on it adds neither a node
// nor a flag. The rail's own flag is checked because that is where a stray pull would land.
TEST_F(CircuitTest, APullOnARailPullsNothing) {
    const std::uint32_t up = add(root, ComponentType::VccR);
    wire(root, pin(root, up), pin(root, add(root, ComponentType::Gnd)));
    doc->buildCircuit(false);
    EXPECT_EQ(node(0, pin(root, up)), morl::mos::GroundNode);
    EXPECT_EQ(doc->circuit.nodes.size(), 2u);
    EXPECT_FALSE(doc->circuit.nodes[0].pullup);
}

TEST_F(CircuitTest, TwoInvertersPlacedInSeriesAreABuffer) {
    const std::uint32_t p0 = group(root, inverterContents);
    // The second placement shares the contents of the first, so there is one context but two rows.
    // Each row has its own nodes and its own pair of transistors, which makes four.
    const std::uint32_t p1 = root.duplicateLinked(p0, root);
    const std::uint32_t a = add(root, ComponentType::Input);
    const std::uint32_t y = add(root, ComponentType::Output);
    wire(root, pin(root, a), pin(root, p0, 0));
    wire(root, pin(root, p0, 1), pin(root, p1, 0));
    wire(root, pin(root, p1, 1), pin(root, y));

    doc->buildCircuit(false);
    EXPECT_TRUE(log.errors.empty());
    const morl::mos::Circuit& c = doc->circuit;
    EXPECT_EQ(c.transistors.size(), 4u);
    EXPECT_EQ(c.inputs, U{node(0, pin(root, a))}) << "the groups' Inputs are not ports";
    EXPECT_EQ(c.outputs, U{node(0, pin(root, y))});
    // The same inner vertices are looked up in both rows below; the row alone tells the instances
    // apart.
    const Context& in = contents(root, p0);
    EXPECT_EQ(node(rowOf(p0), pin(in, 0)), node(0, pin(root, a)));
    EXPECT_EQ(node(rowOf(p1), pin(in, 0)), node(0, pin(root, p0, 1))) << "up through the first Output";
    EXPECT_EQ(node(rowOf(p1), pin(in, 1)), node(0, pin(root, y)));
    // Two inversions give the input back: 0 becomes 1 after the first group and 0 after the
    // second.
    EXPECT_EQ(run(0), std::vector<bool>{false});
    EXPECT_EQ(run(1), std::vector<bool>{true});
}

// A drawn chain settles as deep as it is, with the truth table computed at the build or without.
TEST_F(CircuitTest, DeepInverterChainsSimulateRight) {
    // Odd and even lengths are both present, so the expected output is inverted for 99 stages and
    // equal to the input for the others.
    for (const std::uint32_t stages : {99u, 100u, 150u, 1000u}) {
        for (const bool withTable : {false, true}) {
            SCOPED_TRACE(std::to_string(stages) + " stages" + (withTable ? ", with the truth table" : ""));
            // Each round needs an empty drawing, so the document is replaced and the chain is
            // drawn in the new document's root context.
            doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
            Context& ctx = *doc->contexts[0];
            const std::uint32_t a = add(ctx, ComponentType::Input);
            std::uint32_t previous = pin(ctx, a);
            for (std::uint32_t k = 0; k < stages; ++k) {
                const Inverter inv = inverter(ctx);
                wire(ctx, previous, inv.in);
                previous = inv.out;
            }
            wire(ctx, previous, pin(ctx, add(ctx, ComponentType::Output)));
            doc->buildCircuit(withTable, seed);
            const bool odd = stages % 2 == 1;
            if (withTable) {
                // The row number is the input value. With 99 stages row 0 holds 1 and row 1 holds
                // 0; with 100 stages it is the other way round.
                EXPECT_EQ(doc->truthTable.rows, (std::vector<std::uint32_t>{odd, !odd}));
            }
            // Each level is applied twice, so the chain must follow the input in both directions
            // and not merely settle once from its state after the build. For 99 stages the outputs
            // run true, false, true, false.
            for (const std::uint64_t bits : {0u, 1u, 0u, 1u})
                EXPECT_EQ(run(bits), std::vector<bool>{odd != (bits == 1)});
            EXPECT_TRUE(doc->activeProxy()->settled());
            // After steps that settled, the report must add nothing to the log.
            doc->reportUnsettledSimulation();
            EXPECT_TRUE(log.errors.empty());
        }
    }
}

// A ring of a NAND and two inverters runs while its enable is high: the steps are cut and reported
// once per run of frames that cut them; disabled, it is still and right.
TEST_F(CircuitTest, AnOscillatingDrawingIsReported) {
    const std::uint32_t en = add(root, ComponentType::Input);
    const std::uint32_t y = add(root, ComponentType::Output);
    // NAND of en and y, then two inverters back to y.
    const Nand gate = nand(root);
    // With the enable high the NAND acts as an inverter, so the ring has three inversions and no
    // stable state. With the enable low the NAND output is high whatever y is, and the ring comes
    // to rest.
    wire(root, pin(root, en), gate.a);
    wire(root, pin(root, y), gate.b);
    const Inverter first = inverter(root);
    const Inverter second = inverter(root);
    wire(root, gate.out, first.in);
    wire(root, first.out, second.in);
    wire(root, second.out, pin(root, y));

    doc->buildCircuit(false);
    doc->reportUnsettledSimulation();
    EXPECT_TRUE(log.errors.empty()) << "an undriven enable reads low: the ring is still";
    const std::string line =
        "the simulation did not settle: the circuit oscillates; its outputs are those of the last pass";
    // The second round shows that a frame which settled ends the run of reports: the next
    // oscillation is told again with the same first line.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        log.errors.clear();
        run(1);
        EXPECT_FALSE(doc->activeProxy()->settled());
        doc->reportUnsettledSimulation();
        EXPECT_EQ(log.errors, std::vector<std::string>{line});
        // The next frames step on: still running, but not told again.
        run(1);
        run(1);
        // This frame also had cut steps, but it follows directly on a reported one, so the log
        // stays at one line.
        doc->reportUnsettledSimulation();
        EXPECT_EQ(log.errors.size(), 1u);
        // Reporting without a step in between ends the run of frames. The two steps that follow
        // are therefore reported as a new run, and the text counts them.
        doc->reportUnsettledSimulation(); // a frame without a step
        run(1);
        run(1);
        doc->reportUnsettledSimulation();
        EXPECT_EQ(log.errors.back(),
                  "2 simulation steps did not settle: the circuit oscillates; their outputs are those of the "
                  "last pass");
        // Disabled, the ring holds still with every stage right: NAND high, y high.
        EXPECT_EQ(run(0), std::vector<bool>{true});
        EXPECT_TRUE(doc->activeProxy()->settled());
        const morl::mos::Circuit& c = doc->circuit;
        // The still state, traced: enable low makes the NAND output high, the first inverter makes
        // that low, and the second makes y high.
        EXPECT_TRUE(c.nodes[node(0, first.in)].value);
        EXPECT_FALSE(c.nodes[node(0, first.out)].value);
        doc->reportUnsettledSimulation();
        // The two lines of this round are still there and the settled step added none.
        EXPECT_EQ(log.errors.size(), 2u);
    }
}

// Rings of 3, 5, 7, 11 and 13 stages run together while their enable is high: the whole never comes
// back to a state within the pass bound, and the line says that the step was cut there.
TEST_F(CircuitTest, AStepCutAtThePassBoundIsReportedSo) {
    const std::uint32_t en = add(root, ComponentType::Input);
    const std::uint32_t y = add(root, ComponentType::Output);
    // The lengths have no common factor and their product is 15015, so the rings get back in step
    // with one another far later than any one of them repeats. Each length is odd, which keeps
    // every ring from coming to rest.
    for (const std::uint32_t length : {3u, 5u, 7u, 11u, 13u}) {
        // NAND of en and the ring's last stage, then inverters.
        const Nand gate = nand(root);
        wire(root, pin(root, en), gate.a);
        std::uint32_t previous = gate.out;
        // Counting starts at 1 because the NAND is the first stage: a ring of length 3 gets two
        // inverters.
        for (std::uint32_t k = 1; k < length; ++k) {
            const Inverter inv = inverter(root);
            wire(root, previous, inv.in);
            previous = inv.out;
        }
        wire(root, previous, gate.b);
        // One ring is enough to drive the output. The others matter through the state of the whole
        // circuit.
        if (length == 3) wire(root, previous, pin(root, y));
    }
    doc->buildCircuit(false);
    // Drops whatever the build logged, so the comparison below covers the lines of the single step
    // alone.
    log.errors.clear();
    run(1);
    EXPECT_FALSE(doc->activeProxy()->settled());
    // A count other than zero marks a step cut at the bound, as opposed to one whose state was
    // seen to repeat. The two are reported in different words, so the text check makes sense only
    // if this holds.
    ASSERT_NE(doc->activeProxy()->passesWithoutRepeat(), 0u);
    doc->reportUnsettledSimulation();
    EXPECT_EQ(log.errors, std::vector<std::string>{"the simulation did not settle within " +
                                                   std::to_string(doc->simulation.passLimit()) +
                                                   " passes; its outputs are those of the last pass"});
}

// Pins reach their contents, and contents reach their pins, also where the lists are long.
TEST_F(CircuitTest, PinsConnectBothWays) {
    for (const std::uint32_t pins : {3u, 40u}) {
        SCOPED_TRACE(pins);
        circuitfix::RecordingLog fresh;
        editor::Document d(nullptr, nullptr, base.root(), AppSettings{}, &fresh);
        Context& top = *d.contexts[0];
        const std::uint32_t p = top.addComponent(ComponentType::Group, {}, 0, true);
        Context& in = *d.contexts[top.components[p].context_index];
        // These go in first, so that component i is also pin i: even ones are Inputs, odd ones
        // IOs. The pull-ups added afterwards take higher indices and get no pin.
        for (std::uint32_t i = 0; i < pins; ++i) add(in, i % 2 ? ComponentType::IO : ComponentType::Input);
        // Even pins are pulled up inside, so their floods start there and go up.
        for (std::uint32_t i = 0; i < pins; i += 2)
            wire(in, pin(in, i), pin(in, add(in, ComponentType::VccR)));
        // The pins are laid out from the contents, so this must follow the adding of the Inputs
        // and IOs and come before the root wires to them.
        ASSERT_TRUE(d.rebuildGroupIo(top, p));
        std::vector<std::uint32_t> outside;
        for (std::uint32_t i = 0; i < pins; ++i) {
            outside.push_back(top.addVertex());
            wire(top, outside.back(), pin(top, p, i));
        }

        d.buildCircuit(false);
        const editor::CircuitIndex& index = d.circuitIndex;
        std::vector<std::uint32_t> seen;
        for (std::uint32_t i = 0; i < pins; ++i) {
            SCOPED_TRACE(i);
            // Row 1 is the only placement; row 0 is the root. The node inside must equal the node
            // of the vertex wired to the same pin outside.
            const std::uint32_t n = index.vertexNode(1, pin(in, i));
            EXPECT_EQ(index.vertexNode(0, outside[i]), n);
            EXPECT_EQ(d.circuit.nodes.at(n).pullup, i % 2 == 0);
            seen.push_back(n);
        }
        // After sorting, equal nodes would be neighbours, so a std::unique that removes nothing
        // proves that the pins were not joined.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "each pin its own net";
        EXPECT_TRUE(fresh.errors.empty());
    }
}

TEST_F(CircuitTest, APinWithoutIoEntryIsReportedOnceAndStopsTheNet) {
    const std::uint32_t p = group(root, [](Context& in) {
        for (int i = 0; i < 3; ++i) add(in, ComponentType::Input);
    });
    def(root, p).io.pop_back(); // the placements keep three pins
    const std::uint32_t q = root.duplicateLinked(p, root);
    // A third placement with the same gap. One line in the log is still expected, since the
    // problem is told once for the group and pin and not for each instance.
    root.duplicateLinked(p, root);
    const std::uint32_t outside = root.addVertex();
    wire(root, outside, pin(root, q, 2));

    doc->buildCircuit(false);
    const std::string g = std::to_string(root.components[p].group_index);
    EXPECT_EQ(log.errors,
              std::vector<std::string>{
                  "group " + g + ", pin 2: pin has no IO entry (this connection is not in the netlist)"});
    const Context& in = contents(root, p);
    // The connection is cut at the pin, but the inner net is still built: it has a node, just not
    // the one outside.
    EXPECT_NE(node(rowOf(q), pin(in, 2)), node(0, outside));
    EXPECT_NE(node(rowOf(q), pin(in, 2)), InvalidIndex);
    EXPECT_EQ(node(rowOf(q), pin(in, 1)), node(0, pin(root, q, 1))) << "the other pins connect";
}

TEST_F(CircuitTest, BrokenIoEntriesAreReported) {
    struct Case {
        const char* name;
        // Damages the drawing after it has been wired. The fixture is passed in because the
        // functions capture nothing and reach the definition and contents through it.
        std::function<void(CircuitTest&, Context& top, std::uint32_t placement)> breakIt;
        const char* problem;
        std::uint32_t pin;
    };
    const Case cases[] = {
        {"entry names component 40 of 30",
         [](CircuitTest& t, Context& top, std::uint32_t p) {
             Context& in = t.contents(top, p);
             while (in.components.size() < 30) add(in, ComponentType::Nmos);
             // The table was filled to 30 components, so index 40 lies past its end. Entry 1
             // belongs to pin 1, which is the pin the message must name.
             t.def(top, p).io[1].component = 40;
         },
         "IO names a component that does not exist", 1},
        {"entry names a removed component",
         [](CircuitTest& t, Context& top, std::uint32_t p) { t.contents(top, p).removeComponent(1); },
         "IO names a deleted component", 1},
        {"entry names a component without pins",
         [](CircuitTest& t, Context& top, std::uint32_t p) {
             Context& in = t.contents(top, p);
             const std::uint32_t pinless = add(in, ComponentType::GndR);
             // The component is in the table, but without pins it is reported in the same words as
             // a removed one.
             in.components[pinless].connected.clear();
             t.def(top, p).io[0].component = pinless;
         },
         "IO names a deleted component", 0},
        {"entry has no pin on the placement",
         [](CircuitTest&, Context& top, std::uint32_t p) { top.components[p].connected.pop_back(); },
         "IO entry has no pin on the placement", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The document has to be the fixture's own, not a local one, since the break functions
        // look up the definition and contents through the fixture.
        doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
        log.errors.clear();
        Context& top = *doc->contexts[0];
        const std::uint32_t p = group(top, [](Context& in) {
            // Both pins are pulled up inside, so floods run both ways across them.
            for (int i = 0; i < 2; ++i) add(in, ComponentType::Input);
            for (std::uint32_t i = 0; i < 2; ++i) wire(in, pin(in, i), pin(in, add(in, ComponentType::VccR)));
        });
        // Wired before the break, because the last case takes a pin off the placement and pin i
        // could then no longer be looked up.
        for (std::uint32_t i = 0; i < top.components[p].connected.size(); ++i)
            wire(top, top.addVertex(), pin(top, p, i));
        k.breakIt(*this, top, p);
        doc->buildCircuit(false);
        // The expected text comes from the function that formats such messages, so this test pins
        // down the group, the pin and the problem. The full wording is spelled out in the test of
        // the pin without an entry.
        const std::string text = NetFlood::connectionMessage(top.components[p].group_index, k.pin, k.problem);
        EXPECT_EQ(log.errors, std::vector<std::string>{text});
    }
}

TEST_F(CircuitTest, AnInputNoEntryNamesConnectsNothing) {
    const std::uint32_t p = group(root, [](Context& in) { add(in, ComponentType::Input); });
    Context& in = contents(root, p);
    // Added after the pins were laid out: no entry names it.
    const std::uint32_t stray = add(in, ComponentType::Input);
    // The pull-up gives the stray net something to show: it still gets node 3 of its own, while
    // pin 0 and the vertex outside share node 2. No message is due, as no pin is involved.
    wire(in, pin(in, stray), pin(in, add(in, ComponentType::VccR)));
    const std::uint32_t outside = root.addVertex();
    wire(root, outside, pin(root, p, 0));

    doc->buildCircuit(false);
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(node(0, outside), 2u);
    EXPECT_EQ(node(1, pin(in, 0)), 2u);
    EXPECT_EQ(node(1, pin(in, stray)), 3u);
}

TEST_F(CircuitTest, AGroupWithoutIoEntriesLeavesItsInstancesOut) {
    const std::uint32_t p = group(root, [this](Context& in) {
        add(in, ComponentType::Input);
        inverter(in);
        group(in, inverterContents); // nested, with entries of its own
    });
    // Only the outer definition loses its entries. The nested group keeps its own, so its absence
    // from the circuit follows from the level above it.
    def(root, p).io.clear();
    const Inverter top = inverter(root);

    doc->buildCircuit(false);
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(doc->circuit.transistors.size(), 2u) << "the root's own inverter only";
    const editor::CircuitIndex& index = doc->circuitIndex;
    ASSERT_EQ(index.instances.rows.size(), 3u);
    // Row 1 is the group without entries and row 2 the one nested in it. Both keep their place in
    // the tables with InvalidIndex throughout, so a lookup by row still works.
    for (std::uint32_t row : {1u, 2u}) {
        SCOPED_TRACE(row);
        const U& nodes = index.vertexNodes[row];
        // Checked first because all_of is true for an empty list and would prove nothing.
        EXPECT_FALSE(nodes.empty());
        EXPECT_TRUE(
            std::all_of(nodes.begin(), nodes.end(), [](std::uint32_t n) { return n == InvalidIndex; }));
        const U& transistors = index.transistorIndex[row];
        EXPECT_TRUE(std::all_of(transistors.begin(), transistors.end(),
                                [](std::uint32_t n) { return n == InvalidIndex; }));
    }
    // The skipped transistors take no numbers, so the root's inverter starts at 0 although it was
    // drawn last.
    EXPECT_EQ(root.components[top.pmos].t_index, 0u);
    ASSERT_TRUE(doc->enterGroup(root.components[p]));
    for (const editor::Vertex& v : doc->current->vertices) EXPECT_EQ(v.node, InvalidIndex);
}

TEST_F(CircuitTest, TheTruthTableNeedsTheFlagAndAtMostFourInputs) {
    struct Case {
        std::uint32_t inputs;
        bool flag;
        bool table;
    };
    // Four inputs is the largest table and five the first size without one. No inputs at all still
    // gives a table, with a single row.
    for (const Case& k :
         {Case{4, true, true}, Case{5, true, false}, Case{4, false, false}, Case{0, true, true}}) {
        SCOPED_TRACE(testing::Message() << k.inputs << " inputs, flag " << k.flag);
        editor::Document d(nullptr, nullptr, base.root(), AppSettings{}, &log);
        Context& ctx = *d.contexts[0];
        // Output i follows input i.
        for (std::uint32_t i = 0; i < k.inputs; ++i)
            wire(ctx, pin(ctx, add(ctx, ComponentType::Input)), pin(ctx, add(ctx, ComponentType::Output)));
        d.buildCircuit(k.flag, seed);
        ASSERT_EQ(d.circuit.inputs.size(), k.inputs);
        if (!k.table) {
            EXPECT_TRUE(d.truthTable.empty());
            continue;
        }
        EXPECT_EQ(d.truthTable.inputs, k.inputs);
        EXPECT_EQ(d.truthTable.outputs, k.inputs);
        ASSERT_EQ(d.truthTable.rows.size(), std::size_t{1} << k.inputs);
        // Output i sits in bit i of a row and follows input i, so each row equals its own number.
        // Row 5, with inputs 0 and 2 high, has outputs 0 and 2 high and reads 5 again.
        for (std::uint32_t r = 0; r < d.truthTable.rows.size(); ++r) EXPECT_EQ(d.truthTable.rows[r], r);
    }
    // The log is shared by the cases: leaving the table out for five inputs is not an error.
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(CircuitTest, ARefusedTruthTableStillBuildsAndSettlesTheCircuit) {
    // Two inputs stay within the limit of four, so the number of outputs is what gets the table
    // refused.
    for (int i = 0; i < 2; ++i) add(root, ComponentType::Input);
    const Inverter inv = inverter(root);
    // 33 outputs on one net, one more than a table allows. The inverter's input is undriven and
    // reads low, so this net settles high.
    for (int i = 0; i < 33; ++i) wire(root, inv.out, pin(root, add(root, ComponentType::Output)));

    doc->buildCircuit(true, seed);
    EXPECT_EQ(log.errors,
              std::vector<std::string>{"truth table not computed: ThruthTable is limited to 32 outputs"});
    EXPECT_TRUE(doc->truthTable.empty());
    EXPECT_EQ(doc->circuit.outputs.size(), 33u);
    EXPECT_EQ(doc->circuit.transistors.size(), 2u);
    EXPECT_TRUE(doc->circuit.nodes[node(0, inv.out)].value) << "settled as without the flag";
    // The build counts as done in spite of the logged refusal.
    EXPECT_EQ(doc->circuitIndex.generation, 1u);
}

// What a build leaves, to compare before and after one that fails.
struct Snapshot {
    std::size_t nodes;
    std::vector<std::uint32_t> gates;
    U inputs;
    U outputs;
    std::vector<U> vertexNodes;
    std::uint32_t generation;
    std::uint32_t viewRow;
    morl::mos::TruthTable table;
    // The view as written into the root's elements, which a failed build must leave as it was,
    // just like the circuit and its index.
    std::vector<std::uint32_t> elementNodes;
    std::vector<std::uint32_t> tIndexes;

    // Takes copies, so the snapshot stays as it was when the document is built again.
    explicit Snapshot(const editor::Document& d) {
        nodes = d.circuit.nodes.size();
        for (const morl::mos::Transistor& t : d.circuit.transistors) gates.push_back(t.gate);
        inputs = d.circuit.inputs;
        outputs = d.circuit.outputs;
        vertexNodes = d.circuitIndex.vertexNodes;
        generation = d.circuitIndex.generation;
        viewRow = d.circuitViewRow;
        table = d.truthTable;
        for (const editor::Vertex& v : d.contexts[0]->vertices) elementNodes.push_back(v.node);
        for (const editor::Component& c : d.contexts[0]->components) tIndexes.push_back(c.t_index);
    }
    // Call it on the later snapshot and pass the earlier one. The element lists are walked for the
    // length of the earlier, so this object must hold at least as many elements.
    void expectSame(const Snapshot& o) const {
        EXPECT_EQ(nodes, o.nodes);
        EXPECT_EQ(gates, o.gates);
        EXPECT_EQ(inputs, o.inputs);
        EXPECT_EQ(outputs, o.outputs);
        EXPECT_EQ(vertexNodes, o.vertexNodes);
        EXPECT_EQ(generation, o.generation);
        EXPECT_EQ(viewRow, o.viewRow);
        EXPECT_EQ(table, o.table);
        // Compared over the elements that existed: the break may have added some.
        EXPECT_TRUE(std::equal(o.elementNodes.begin(), o.elementNodes.end(), elementNodes.begin()));
        EXPECT_TRUE(std::equal(o.tIndexes.begin(), o.tIndexes.end(), tIndexes.begin()));
    }
};

TEST_F(CircuitTest, AFailedBuildThrowsAndLeavesTheLastBuildWhole) {
    struct Case {
        const char* name;
        // Gets the working inverter and its Input, so that a case can either add a broken element
        // or damage one that the first build used.
        std::function<void(Context&, const Inverter&, std::uint32_t input)> breakIt;
    };
    const Case cases[] = {
        {"transistor with two pins",
         [](Context& ctx, const Inverter&, std::uint32_t) {
             ctx.components[add(ctx, ComponentType::Nmos)].connected.pop_back();
         }},
        {"input without a pin",
         [](Context& ctx, const Inverter&, std::uint32_t) {
             ctx.components[add(ctx, ComponentType::Input)].connected.clear();
         }},
        {"output pin outside the vertex table",
         [](Context& ctx, const Inverter&, std::uint32_t) {
             // The index is far past the few vertices drawn here, so looking it up must fail
             // instead of hitting a neighbour.
             ctx.components[add(ctx, ComponentType::Output)].connected[0] = 100000;
         }},
        {"transistor pin outside the vertex table",
         [](Context& ctx, const Inverter& inv, std::uint32_t) {
             ctx.components[inv.nmos].connected[1] = 100000;
         }},
        {"vertex names a placement past the components",
         [](Context& ctx, const Inverter& inv, std::uint32_t) {
             // The component's own pins stay intact; the bad reference is on the vertex side and
             // is met when the flood follows the net.
             ctx.vertices[inv.out].connected.push_back({999, ComponentType::Group});
         }},
        {"vertex names a port past the components",
         [](Context& ctx, const Inverter&, std::uint32_t input) {
             ctx.vertices[pin(ctx, input)].connected.push_back({999, ComponentType::IO});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        editor::Document d(nullptr, nullptr, base.root(), AppSettings{}, &log);
        Context& ctx = *d.contexts[0];
        const std::uint32_t a = add(ctx, ComponentType::Input);
        const std::uint32_t y = add(ctx, ComponentType::Output);
        const Inverter inv = inverter(ctx);
        wire(ctx, pin(ctx, a), inv.in);
        wire(ctx, pin(ctx, y), inv.out);
        d.buildCircuit(true, seed);
        // Without a table from the first build, the comparison of tables would only match empty
        // with empty.
        ASSERT_FALSE(d.truthTable.empty());
        const Snapshot before(d);

        k.breakIt(ctx, inv, a);
        // The drawing differs from the first build's by the one break, so the exception comes from
        // it, and the comparison after it shows that nothing of the new build was kept.
        EXPECT_THROW(d.buildCircuit(true, seed), std::out_of_range);
        Snapshot(d).expectSame(before);
        // Both input levels are tried: the inverter must give false for 1 and true for 0, which a
        // circuit emptied or half replaced could not do.
        d.activeProxy()->simulateInputs(1);
        EXPECT_FALSE(d.activeProxy()->readOutput(0)) << "the previous circuit still simulates";
        d.activeProxy()->simulateInputs(0);
        EXPECT_TRUE(d.activeProxy()->readOutput(0));
    }
}

TEST_F(CircuitTest, EnteringAnInstanceShowsItsNodes) {
    const std::uint32_t p0 = group(root, inverterContents);
    const std::uint32_t p1 = root.duplicateLinked(p0, root);
    wire(root, pin(root, p0, 1), pin(root, p1, 0));
    const Context& in = contents(root, p0);
    const std::uint32_t inner = pin(in, 0); // the Input's pin vertex inside
    constexpr std::uint32_t innerPmos = 2;  // after the Input and the Output
    constexpr std::uint32_t innerNmos = 3;

    doc->buildCircuit(false);
    const std::uint32_t first = node(rowOf(p0), inner);
    const std::uint32_t second = node(rowOf(p1), inner);
    ASSERT_NE(first, second);
    EXPECT_EQ(in.vertices[inner].node, first) << "a context off the path shows its first instance";
    EXPECT_EQ(in.components[innerPmos].t_index, 0u);

    ASSERT_TRUE(doc->enterGroup(root.components[p1]));
    EXPECT_EQ(doc->circuitViewRow, rowOf(p1));
    EXPECT_EQ(in.vertices[inner].node, second);
    EXPECT_EQ(in.vertices[inner].node, node(0, pin(root, p0, 1)));
    // The first instance holds transistors 0 and 1, so the same two components read 2 and 3 once
    // the second is on view.
    EXPECT_EQ(in.components[innerPmos].t_index, 2u);
    EXPECT_EQ(in.components[innerNmos].t_index, 3u);

    ASSERT_TRUE(doc->leaveGroup());
    EXPECT_EQ(doc->circuitViewRow, 0u);
    // Leaving puts the shared contents back to their first instance, while the root's pin on the
    // second placement keeps the node of its own level.
    EXPECT_EQ(in.vertices[inner].node, first);
    EXPECT_EQ(root.vertices[pin(root, p1, 0)].node, second);
}

TEST_F(CircuitTest, ABuildInsideAGroupShowsNothingOutsideIt) {
    const std::uint32_t p = group(root, inverterContents);
    const std::uint32_t outside = root.addVertex();
    ASSERT_TRUE(doc->enterGroup(root.components[p]));
    doc->buildCircuit(false);
    // The build starts at the level being viewed and records the way to it. Row 0 is then the
    // group's contents and not the root, as the lookup below relies on.
    EXPECT_EQ(doc->circuitIndex.buildPath, U{p});
    EXPECT_EQ(doc->circuit.inputs.size(), 1u) << "the group's own Input is a port when built from inside";
    const Context& in = contents(root, p);
    const std::uint32_t n = node(0, pin(in, 0));
    EXPECT_EQ(in.vertices[pin(in, 0)].node, n);

    ASSERT_TRUE(doc->leaveGroup());
    // The root was not part of this build, so it has no row, and its elements are cleared to show
    // no node.
    EXPECT_EQ(doc->circuitViewRow, InvalidIndex);
    EXPECT_EQ(root.vertices[outside].node, InvalidIndex);
    EXPECT_FALSE(root.vertices[outside].visited);
    EXPECT_EQ(in.vertices[pin(in, 0)].node, n) << "the built level shows its first instance";
}

TEST_F(CircuitTest, TheViewIsRefreshedOnlyWhenSomethingChanged) {
    const std::uint32_t p = group(root, inverterContents);
    const std::uint32_t v = root.addVertex();
    // Before the first build, moving between levels leaves the elements alone.
    root.vertices[v].node = 77;
    ASSERT_TRUE(doc->enterGroup(root.components[p]));
    ASSERT_TRUE(doc->leaveGroup());
    EXPECT_EQ(root.vertices[v].node, 77u);

    doc->buildCircuit(false);
    const std::uint32_t n = node(0, v);
    EXPECT_EQ(root.vertices[v].node, n);
    // Sets the marker again after the build, to catch a rewrite by the two calls below, for which
    // nothing has changed.
    root.vertices[v].node = 77;
    doc->syncCircuitView(); // same generation, path and row
    EXPECT_EQ(root.vertices[v].node, 77u);
    doc->contextChanged();
    EXPECT_EQ(root.vertices[v].node, 77u);

    // Edits after the build do not reach the maps: a new vertex reads as not in the circuit.
    const std::uint32_t added = root.addVertex();
    // Set by hand so that the refresh has something to clear; a flag that was false already would
    // prove nothing.
    root.vertices[added].visited = true;
    // Asked for directly, the refresh writes even though the generation, path and row are
    // unchanged, and so replaces the marker.
    doc->refreshCircuitView(0);
    EXPECT_EQ(root.vertices[v].node, n);
    EXPECT_EQ(root.vertices[added].node, InvalidIndex);
    EXPECT_FALSE(root.vertices[added].visited);

    const std::uint32_t before = doc->circuitIndex.generation;
    doc->buildCircuit(false);
    EXPECT_EQ(doc->circuitIndex.generation, before + 1);
    EXPECT_EQ(doc->circuitViewGeneration, before + 1);
    // The new build has seen the added vertex, which now has a node like any other lone vertex.
    EXPECT_NE(root.vertices[added].node, InvalidIndex);
}

TEST(CircuitIndex, LookupsOutOfRangeGiveInvalidIndex) {
    editor::CircuitIndex index;
    // Filled by hand with rows of different lengths: two rows of vertices, one of them empty, but
    // one row of transistors. Row 1 is thus in range for one lookup and out of range for the
    // other.
    index.vertexNodes = {{5, 6}, {}};
    index.transistorIndex = {{InvalidIndex, 0}};
    struct Case {
        std::uint32_t row;
        std::uint32_t i;
        std::uint32_t node;
        std::uint32_t transistor;
    };
    // The first case finds an InvalidIndex that is stored, the rest of them come from a row or an
    // index past the end. The last case passes InvalidIndex itself, which must be treated as out
    // of range too.
    for (const Case& k :
         {Case{0, 0, 5, InvalidIndex}, Case{0, 1, 6, 0}, Case{0, 2, InvalidIndex, InvalidIndex},
          Case{1, 0, InvalidIndex, InvalidIndex}, Case{2, 0, InvalidIndex, InvalidIndex},
          Case{InvalidIndex, InvalidIndex, InvalidIndex, InvalidIndex}}) {
        SCOPED_TRACE(testing::Message() << k.row << "," << k.i);
        EXPECT_EQ(index.vertexNode(k.row, k.i), k.node);
        EXPECT_EQ(index.transistorOf(k.row, k.i), k.transistor);
    }
}

TEST(CircuitIndex, FindInstanceNeedsThePathToBeginWithTheBuildPath) {
    editor::CircuitIndex index;
    index.buildPath = {3};
    // The second value of a row is its parent's row and the third the component entered there: row
    // 1 is component 5 of row 0, and row 2 is component 0 of row 1.
    index.instances.rows = {{1, InvalidIndex, InvalidIndex, 0}, {2, 0, 5, 1}, {4, 1, 0, 2}};
    struct Case {
        U path;
        std::uint32_t row;
    };
    // For {3, 5, 0} the leading 3 is the build path and leads to row 0, then 5 leads to row 1 and
    // 0 to row 2. The empty path and {4} fail on the build path, while {3, 6} and {3, 5, 0, 0}
    // name a placement with no row.
    for (const Case& k : {Case{{}, InvalidIndex}, Case{{4}, InvalidIndex}, Case{{3}, 0}, Case{{3, 5}, 1},
                          Case{{3, 5, 0}, 2}, Case{{3, 6}, InvalidIndex}, Case{{3, 5, 0, 0}, InvalidIndex}}) {
        SCOPED_TRACE(testing::PrintToString(k.path));
        EXPECT_EQ(index.findInstance(k.path), k.row);
    }
}

} // namespace
