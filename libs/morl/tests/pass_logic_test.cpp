// Pass logic between driven inputs: an input the circuit cannot drive itself is a source, so pass
// trees settle to their answer, a ripple from a source as fast as one from a rail, and two sources
// joined by a switch keep their drives; a pin whose net a rail reaches through switches joins its
// group, outranking its net's pulls, and only the circuit's own rail overrides it; inputs take their values
// before anything reaches through them, however the netlist is written; a released input is an ordinary node
// with its own pull.
//
// The property test generates pass-transistor and transmission-gate trees and compares
// computeTruthTable with a static evaluation. It runs 600 circuits; set QUORREL_PASS_TREE_CASES to
// run any other number (QUORREL_PASS_TREE_CASES=20000 for a long run).
#include "morl/circuit_builder.h"
#include "morl/headless.h"
#include "morl/mos.h"
#include "morl/netlist/reader.h"
#include "morl/proxy.h"
#include "morl/truth_table_run.h"
#include "test_circuits.h"
#include "test_netlists.h"
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using morl::mos::Circuit;
using morl_test::CircuitSketch;
using morl_test::GroundNode;
using morl_test::SupplyNode;

Circuit build(const std::string& text) {
    const morl::netlist::Netlist nl = morl::netlist::readText(text);
    morl::mos::BuildResult built = morl::mos::circuitFromNetlist(nl.top, {"gnd", "vcc"}, nl.circuitName);
    EXPECT_TRUE(built.ok());
    return std::move(built.circuit);
}

// The rows of a generated signals file: every line after the header comments and the empty line.
std::vector<std::string> generatedRows(const std::string& netlist) {
    const morl::TruthTableRun run = morl::generateTruthTable(netlist);
    EXPECT_TRUE(run.ok) << run.message << (run.notes.empty() ? "" : "\n" + run.notes.back());
    std::vector<std::string> rows;
    std::string line;
    for (const char ch : run.ok ? run.table.toProgramText() : std::string()) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        rows.push_back(line);
        line.clear();
    }
    return rows;
}

// The same rows from the editor's truth table: inputs digit by digit (input 0 first), " - ", outputs.
std::vector<std::string> editorRows(const std::string& netlist, std::uint32_t seed) {
    Circuit c = build(netlist);
    const morl::mos::TruthTable table = morl::mos::computeTruthTable(c, seed);
    std::vector<std::string> rows;
    for (std::uint32_t i = 0; i < table.rows.size(); ++i) {
        std::string row;
        for (std::uint32_t j = 0; j < table.inputs; ++j) row += ((i >> j) & 1) ? '1' : '0';
        row += " -";
        if (table.outputs > 0) row += ' ';
        for (std::uint32_t j = 0; j < table.outputs; ++j) row += ((table.rows[i] >> j) & 1) ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

TEST(PassLogicTest, PassTreesBetweenInputsGiveTheirTables) {
    const struct {
        const char* name;
        const std::string& netlist;
        std::vector<std::string> rows;
    } cases[] = {
        {"pass AND", morl_test::passAndNetlist, {"00 - 0", "10 - 0", "01 - 0", "11 - 1"}},
        {"select as data", morl_test::selectAsDataMuxNetlist, {"00 - 0", "10 - 1", "01 - 1", "11 - 1"}},
        {"n-pass tree",
         morl_test::nPassTreeNetlist,
         {"000 - 0", "100 - 0", "010 - 1", "110 - 1", "001 - 0", "101 - 1", "011 - 1", "111 - 1"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(generatedRows(tc.netlist), tc.rows);
        // The editor's table re-drives random combinations: no seed may find a dependence on order.
        for (const std::uint32_t seed : {1u, 2u, 3u, 77u}) EXPECT_EQ(editorRows(tc.netlist, seed), tc.rows);
    }
}

// A pin with a channel to a rail is driven by the circuit itself (open drain): the rail wins, and
// the recording shows the rail's value; so does one whose net reaches ground through two switches. A
// source, whose net no rail reaches, keeps its drive while a node it conducts to, pulled down, takes
// it.
TEST(PassLogicTest, OnlyPinsWhoseNetNoRailReachesHoldTheirDrive) {
    CircuitSketch s;
    const auto en = s.input();
    const auto pin = s.input();     // open drain: pulled to ground while en is high
    const auto source = s.input();  // joined to a node with a pull-down of its own
    const auto stacked = s.input(); // open drain through two switches
    const auto pulled = s.node(false, true);
    const auto mid = s.node();
    s.nmos(en, pin, GroundNode);
    s.nmos(en, source, pulled);
    s.nmos(en, stacked, mid);
    s.nmos(en, mid, GroundNode);
    s.output(pin);
    s.output(source);
    s.output(pulled);
    s.output(stacked);
    Circuit c = s.finish();
    morl::mos::Simulation sim(c);
    morl::mos::Proxy proxy(sim);
    morl::SignalRecorder recorder;
    morl::RecordingProxy recording(proxy, recorder);
    recorder.begin(4, 4);
    recording.coldReset();
    recording.stabilize();
    recorder.clear();
    // en high, the other three driven high.
    recording.simulateInputs(0b1111);
    EXPECT_FALSE(recording.readInput(1)) << "the circuit's own driver wins on its pin";
    EXPECT_TRUE(recording.readInput(2)) << "a source keeps its drive";
    EXPECT_TRUE(recording.readOutput(2)) << "the drive beats the pull on the node it reaches";
    EXPECT_FALSE(recording.readInput(3)) << "ground wins through a stack of switches too";
    EXPECT_FALSE(c.nodes[mid].value);
    ASSERT_EQ(recorder.table.steps, 1u);
    EXPECT_EQ(recorder.table.input(0, 1), morl::SignalLow) << "the recording shows the rail's value";
    EXPECT_EQ(recorder.table.input(0, 2), morl::SignalHigh);
    EXPECT_EQ(recorder.table.input(0, 3), morl::SignalLow);
    // en low: the pins follow their drives again; the source, cut off, still holds.
    recording.simulateInputs(0b1110);
    EXPECT_TRUE(recording.readInput(1));
    EXPECT_TRUE(recording.readInput(2));
    EXPECT_TRUE(recording.readInput(3));
    EXPECT_FALSE(recording.readOutput(2));
    EXPECT_EQ(recorder.table.input(1, 1), morl::SignalHigh);
    EXPECT_EQ(recorder.table.input(1, 3), morl::SignalHigh);
    // Undriven, the source is an ordinary node again: en high joins it to the pulled-down node.
    recording.simulateInputs(0b1011, 0b1011);
    EXPECT_FALSE(recording.readInput(2));
}

// Runs a signals file whose every step has expectations: none may fail, and every step settles.
void expectCleanRun(const std::string& netlist, const std::string& signals) {
    const morl::HeadlessRun run = morl::simulateHeadless(netlist, signals);
    ASSERT_TRUE(run.succeeded) << run.error;
    EXPECT_EQ(run.mismatches, 0u) << morl::formatHeadlessReport(run);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
}

// An open-drain driver: the bus, pulled up and read by an inverter y, goes to ground through one,
// two or three switches in series gated by the inputs a1...ak. Driven high while every switch
// conducts, the bus loses to the circuit's ground however long the stack, and a switch that can
// never conduct (gated by ground) at the bus changes nothing. Inputs bus a1...ak, outputs bus y.
TEST(PassLogicTest, APinLosesToARailThroughAnyChainOfSwitches) {
    for (const std::uint32_t stack : {1u, 2u, 3u}) {
        for (const bool dead : {false, true}) {
            SCOPED_TRACE(std::to_string(stack) + " switches" + (dead ? ", with a dead one" : ""));
            std::string netlist = ".circuit open_drain\n.inputs bus";
            for (std::uint32_t k = 1; k <= stack; ++k) netlist += " a" + std::to_string(k);
            netlist += "\n.outputs bus y\n.node bus pullup\n.node y pullup\nnmos ty bus y gnd\n";
            for (std::uint32_t k = 1; k <= stack; ++k) {
                const std::string from = k == 1 ? "bus" : "m" + std::to_string(k - 1);
                const std::string to = k == stack ? "gnd" : "m" + std::to_string(k);
                netlist +=
                    "nmos t" + std::to_string(k) + " a" + std::to_string(k) + " " + from + " " + to + "\n";
            }
            if (dead) netlist += "nmos t9 gnd bus gnd\n";
            const std::string on(stack, '1');
            const std::string firstOff = "0" + std::string(stack - 1, '1');
            const std::string lastOff = std::string(stack - 1, '1') + "0";
            const std::string signals = "1" + on + " - 01\n" +       // every switch on: ground wins
                                        "1" + firstOff + " - 10\n" + // the stack open: the drive holds
                                        "1" + lastOff + " - 10\n" +  //
                                        "0" + on + " - 01\n" +       // driven low, pulled low alike
                                        "0" + lastOff + " - 01\n" +  //
                                        "z" + on + " - 01\n" +       // released: the stack beats the pull
                                        "z" + lastOff + " - 10\n" +  // released and open: the pull-up
                                        "1" + on + " - 01\n";
            expectCleanRun(netlist, signals);
        }
    }
}

// A switch that can never conduct (an n-channel one gated by ground, a p-channel one by the supply)
// between an input and a rail makes no pin: two inputs joined by a switch keep their drives as
// sources, with or without it. Inputs a b en, outputs a b.
TEST(PassLogicTest, ASwitchThatNeverConductsMakesNoPin) {
    for (const char* dead : {"", "nmos t9 gnd b gnd\n", "pmos t9 vcc gnd b\n", "nmos t9 gnd b vcc\n"}) {
        SCOPED_TRACE(dead);
        expectCleanRun(std::string(".circuit joined\n.inputs a b en\n.outputs a b\nnmos t1 en a b\n") + dead,
                       "011 - 01\n101 - 10\n010 - 01\n111 - 11\n001 - 00\n");
    }
}

// Each stage of the ripple is reached through the source a. Such a hop costs one pass, as a hop
// through a rail does, so deep ripples settle within the pass limit (one pass per node), whichever
// way the channels are written.
TEST(PassLogicTest, ARippleFromASourceSettlesAtAnyDepth) {
    for (const std::uint32_t stages : {50u, 5000u}) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::to_string(stages) + " stages" + (reversed ? ", ends reversed" : ""));
            const std::string netlist = morl_test::sourceRippleNetlist(stages, reversed);
            expectCleanRun(netlist, "10 - 0\n11 - 1\n01 - 0\n11 - 1\n10 - 0\n00 - 0\n11 - 1\n");
            EXPECT_EQ(generatedRows(netlist),
                      (std::vector<std::string>{"00 - 0", "10 - 0", "01 - 0", "11 - 1"}));
        }
    }
}

// Two sources joined by a conducting switch keep their drives, equal or not: neither re-queues the
// other.
TEST(PassLogicTest, InputsJoinedByASwitchKeepTheirDrives) {
    const std::string two = ".circuit two\n.inputs a b e\n.outputs y\n"
                            "nmos t e a b\npmos t1 a vcc y\nnmos t2 a y gnd\n";
    expectCleanRun(two, "010 - 1\n011 - 1\n111 - 0\n101 - 0\n001 - 1\n111 - 0\n");
    EXPECT_EQ(generatedRows(two), (std::vector<std::string>{"000 - 1", "100 - 0", "010 - 1", "110 - 0",
                                                            "001 - 1", "101 - 0", "011 - 1", "111 - 0"}));
}

// An input's own pull stays with it: driving overrides it, releasing it (z) brings it back, however
// it was driven before. Released, the pin is an ordinary node: joined to a driven input it takes that
// input's value, and its pull again when the switch opens.
TEST(PassLogicTest, AReleasedInputTakesItsOwnPullAgain) {
    const std::string inverterOf = "pmos t1 p vcc y\nnmos t2 p y gnd\n";
    const struct {
        const char* name;
        std::string netlist;
        const char* signals;
    } cases[] = {
        {"pulled up", ".circuit bus\n.inputs p\n.outputs y\n.node p pullup\n" + inverterOf,
         "z - 0\n0 - 1\nz - 0\n1 - 0\nz - 0\n"},
        {"pulled down", ".circuit bus\n.inputs p\n.outputs y\n.node p pulldown\n" + inverterOf,
         "z - 1\n1 - 0\nz - 1\n0 - 1\nz - 1\n"},
        // Inputs a, e, p: p conducts to a while e is high.
        {"pulled down, joined to a driven input",
         ".circuit join\n.inputs a e p\n.outputs y\n.node p pulldown\nnmos t e a p\n" + inverterOf,
         "11z - 0\n10z - 1\n11z - 0\n01z - 1\n110 - 1\n111 - 0\n11z - 0\n10z - 1\n"},
        {"pulled up, joined to a driven input",
         ".circuit join\n.inputs a e p\n.outputs y\n.node p pullup\nnmos t e p a\n" + inverterOf,
         "01z - 1\n00z - 0\n01z - 1\n11z - 0\n011 - 0\n010 - 1\n01z - 1\n00z - 0\n"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        expectCleanRun(tc.netlist, tc.signals);
    }
}

// A small circuit written every way a netlist may write it: both orders of `.inputs`, and the
// transistor lines as given and reversed. Steps name their input values, so each variant's signals
// list them in its own input order.
struct WrittenCircuit {
    std::vector<std::string> inputs;
    std::string outputs;                  // the `.outputs` line's names
    std::vector<std::string> lines;       // `.node` lines, before the transistors in every variant
    std::vector<std::string> transistors; // transistor lines
    std::vector<std::pair<std::string, std::string>> steps; // "name=value ..." and the outputs
};

void expectEveryWritingGives(const WrittenCircuit& w) {
    for (const bool inputsReversed : {false, true}) {
        for (const bool linesReversed : {false, true}) {
            std::vector<std::string> inputs = w.inputs;
            std::vector<std::string> transistors = w.transistors;
            if (inputsReversed) std::reverse(inputs.begin(), inputs.end());
            if (linesReversed) std::reverse(transistors.begin(), transistors.end());
            std::string netlist = ".circuit written\n.inputs";
            for (const std::string& i : inputs) netlist += " " + i;
            netlist += "\n.outputs " + w.outputs + "\n";
            for (const std::string& l : w.lines) netlist += l + "\n";
            for (const std::string& t : transistors) netlist += t + "\n";
            std::string signals;
            for (const auto& [drives, outputs] : w.steps) {
                for (const std::string& i : inputs) {
                    const std::size_t at = (" " + drives).find(" " + i + "=");
                    ASSERT_NE(at, std::string::npos) << "no value for " << i << " in " << drives;
                    signals += drives[at + i.size() + 1];
                }
                signals += " - " + outputs + "\n";
            }
            SCOPED_TRACE(netlist + signals);
            expectCleanRun(netlist, signals);
        }
    }
}

// A pin the circuit drives itself (an input with a channel to a rail) is not a source, yet driven
// from outside it outranks every pull on its net; only the circuit's own conducting rail beats it.
// An input whose drive changes switches its transistors before anything reaches through it, so
// no step depends on the order of the inputs, of the lines or of a channel's ends.
TEST(PassLogicTest, DrivenPinsOutrankPullsAndNoStepDependsOnHowItIsWritten) {
    const std::vector<std::string> weakpin = {"nmos t1 c bus gnd", "nmos t2 vcc bus y"};
    const std::vector<std::string> mesh = {"nmos t1 vcc s1 x", "nmos t2 vcc x s0", "nmos t3 s0 x m"};
    const std::vector<std::string> fedBack = {"nmos t1 vcc s1 x", "nmos t2 vcc x s0", "nmos t3 s0 x p",
                                              "nmos t4 y p m",    "nmos t5 vcc s1 y", "nmos t6 vcc y s0"};
    const struct {
        const char* name;
        WrittenCircuit circuit;
    } cases[] = {
        {"weakpin: a pull-down on the pin's net",
         {{"bus", "c"},
          "bus y",
          {".node y pulldown"},
          weakpin,
          {{"c=0 bus=1", "11"},
           {"c=1 bus=1", "00"},
           {"c=0 bus=1", "11"},
           {"c=0 bus=0", "00"},
           {"c=0 bus=1", "11"},
           {"c=0 bus=z", "00"}}}},
        {"its mirror: a pull-up on the pin's net",
         {{"bus", "c"},
          "bus y",
          {".node y pullup"},
          weakpin,
          {{"c=0 bus=0", "00"},
           {"c=1 bus=1", "00"},
           {"c=0 bus=1", "11"},
           {"c=0 bus=0", "00"},
           {"c=0 bus=z", "11"},
           {"c=1 bus=z", "00"}}}},
        {"a falling gate input cuts m off before its neighbour reaches through",
         {{"s1", "s0"},
          "x m",
          {},
          mesh,
          {{"s1=1 s0=1", "11"},
           {"s1=1 s0=0", "01"},
           {"s1=1 s0=1", "11"},
           {"s1=0 s0=1", "00"},
           {"s1=1 s0=0", "00"},
           {"s1=1 s0=1", "11"}}}},
        {"a gate fed back from the mesh",
         {{"s1", "s0"},
          "x p m y",
          {},
          fedBack,
          {{"s1=1 s0=1", "1111"},
           {"s1=1 s0=0", "0110"},
           {"s1=1 s0=1", "1111"},
           {"s1=0 s0=0", "0110"},
           {"s1=1 s0=1", "1111"}}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        expectEveryWritingGives(tc.circuit);
    }
}

// --- the property: random pass trees against a static evaluation ---

// A generated tree: the circuit and, per input combination, the outputs a static evaluation gives,
// or no table when some combination has a node with more than one path to a driver, or an output
// with none.
struct PassTree {
    Circuit circuit;
    bool evaluable = true;
    std::vector<std::uint32_t> rows;
    std::string description;
};

struct Switch {
    std::uint32_t gate; // a signal index
    bool pmos;
    std::uint32_t a, b; // signal indices; at least one is a pass node
};

enum class Kind { Input, Gate, Pass };

struct Signal {
    Kind kind;
    std::uint32_t node;
    int function = 0; // gates: 0 inverter, 1 nand, 2 nor
    std::uint32_t x = 0, y = 0;
    bool selectSide = false; // a gate whose output selects (or feeds gates that select)
};

PassTree randomPassTree(std::uint32_t seed) {
    std::mt19937 random(seed);
    CircuitSketch s;
    std::vector<Signal> signals;
    std::vector<Switch> switches;
    PassTree tree;
    const std::uint32_t inputs = 2 + random() % 3;
    for (std::uint32_t i = 0; i < inputs; ++i) signals.push_back({Kind::Input, s.input()});
    // Some inputs (never the first) are data only: they select nothing and feed no gate, so that a
    // fight a changing select opens may move them (a pin the circuit drives: see below) without
    // feeding back.
    std::vector<bool> dataOnly(inputs, false);
    for (std::uint32_t i = 1; i < inputs; ++i) dataOnly[i] = random() % 2 == 0;
    // Static CMOS gates: their outputs conduct to a rail, so they drive whatever they join.
    const auto gate = [&](int function, std::uint32_t x, std::uint32_t y, bool selectSide) {
        const std::uint32_t out = s.node();
        const std::uint32_t gx = signals[x].node, gy = signals[y].node;
        if (function == 0) {
            s.nmos(gx, out, GroundNode);
            s.pmos(gx, SupplyNode, out);
        } else if (function == 1) {
            const std::uint32_t mid = s.node();
            s.pmos(gx, SupplyNode, out);
            s.pmos(gy, SupplyNode, out);
            s.nmos(gx, out, mid);
            s.nmos(gy, mid, GroundNode);
        } else {
            const std::uint32_t mid = s.node();
            s.nmos(gx, out, GroundNode);
            s.nmos(gy, out, GroundNode);
            s.pmos(gx, SupplyNode, mid);
            s.pmos(gy, mid, out);
        }
        signals.push_back({Kind::Gate, out, function, x, y, selectSide});
        return static_cast<std::uint32_t>(signals.size() - 1);
    };
    // Gate outputs that select and gate outputs that are data are kept apart (inputs are both):
    // while a select changes, both branches of a multiplexer may conduct for a pass, and two gate
    // outputs joined so fight (ground wins); were the loser in a select's fan-in, the switch-level
    // model would oscillate whatever inputs do. An input the circuit cannot drive, a source, is never
    // moved by such a fight.
    const auto drivenSignal = [&](bool selectSide) {
        std::vector<std::uint32_t> driven;
        for (std::uint32_t i = 0; i < signals.size(); ++i)
            if ((signals[i].kind == Kind::Input && !dataOnly[i]) ||
                (signals[i].kind == Kind::Gate && signals[i].selectSide == selectSide))
                driven.push_back(i);
        return driven[random() % driven.size()];
    };
    // Half the trees take their data from inputs and pass nodes alone: pass logic between driven
    // inputs, all sources. In the others gate outputs are data too, which makes the inputs they meet
    // pins (see below).
    const bool gatesAsData = random() % 2 == 0;
    const auto dataSignal = [&] {
        std::vector<std::uint32_t> data;
        for (std::uint32_t i = 0; i < signals.size(); ++i)
            if (signals[i].kind != Kind::Gate || (gatesAsData && !signals[i].selectSide)) data.push_back(i);
        return data[random() % data.size()];
    };
    const std::uint32_t gates = random() % 3;
    for (std::uint32_t i = 0; i < gates; ++i) {
        const int function = static_cast<int>(random() % 3);
        const bool selectSide = random() % 2 != 0;
        const std::uint32_t x = drivenSignal(selectSide);
        gate(function, x, drivenSignal(selectSide), selectSide);
    }
    const std::uint32_t muxes = 1 + random() % 4;
    std::vector<std::uint32_t> passNodes;
    for (std::uint32_t i = 0; i < muxes; ++i) {
        const std::uint32_t sel = drivenSignal(true);
        const std::uint32_t d0 = dataSignal();
        const std::uint32_t d1 = dataSignal();
        const std::uint32_t out = s.node();
        signals.push_back({Kind::Pass, out});
        const auto o = static_cast<std::uint32_t>(signals.size() - 1);
        const auto add = [&](std::uint32_t g, bool pmos, std::uint32_t data) {
            s.transistor(pmos, signals[g].node, signals[data].node, out);
            switches.push_back({g, pmos, data, o});
        };
        switch (random() % 4) {
        case 0: { // n-pass with an inverted select
            const std::uint32_t selb = gate(0, sel, sel, true);
            add(sel, false, d1);
            add(selb, false, d0);
            tree.description += " npass";
            break;
        }
        case 1: { // transmission gates
            const std::uint32_t selb = gate(0, sel, sel, true);
            add(sel, false, d1);
            add(selb, true, d1);
            add(selb, false, d0);
            add(sel, true, d0);
            tree.description += " tg";
            break;
        }
        case 2: // complementary pass pair
            add(sel, false, d1);
            add(sel, true, d0);
            tree.description += " cpass";
            break;
        default: // a lone switch: floats while off, so such trees are mostly skipped
            add(sel, random() % 2 != 0, d1);
            tree.description += " lone";
            break;
        }
        passNodes.push_back(o);
    }
    std::vector<std::uint32_t> outputs{passNodes.back()};
    if (random() % 2)
        outputs.push_back(random() % 3 ? passNodes[random() % passNodes.size()]
                                       : static_cast<std::uint32_t>(random() % signals.size()));
    for (const std::uint32_t o : outputs) s.output(signals[o].node);
    tree.circuit = s.finish();

    // An input that the pass switches join, over pass nodes, to a gate's output (which has a switch to
    // a rail) is a pin the circuit may drive: a fight that a changing select opens for a pass may
    // move it. Where its value reaches back into that net (it, or a gate fed from it, selects a switch
    // there or is one of the gates there), the fight feeds back into itself and may latch or
    // oscillate, which no static evaluation tells: such trees are skipped.
    for (std::uint32_t i = 0; i < inputs && tree.evaluable; ++i) {
        std::vector<std::uint8_t> fed(signals.size(), 0); // i itself, and the gates fed from it
        fed[i] = 1;
        for (std::uint32_t g = 0; g < signals.size(); ++g)
            if (signals[g].kind == Kind::Gate && (fed[signals[g].x] || fed[signals[g].y])) fed[g] = 1;
        std::vector<std::uint8_t> seen(signals.size(), 0);
        std::vector<std::uint32_t> todo{i};
        seen[i] = 1;
        bool pin = false;
        bool feedsBack = false;
        while (!todo.empty()) {
            const std::uint32_t n = todo.back();
            todo.pop_back();
            for (const Switch& sw : switches) {
                if (sw.a != n && sw.b != n) continue;
                feedsBack = feedsBack || fed[sw.gate];
                const std::uint32_t other = sw.a == n ? sw.b : sw.a;
                if (seen[other] || signals[other].kind == Kind::Input) continue;
                seen[other] = 1;
                if (signals[other].kind == Kind::Gate) {
                    pin = true;
                    feedsBack = feedsBack || fed[other];
                    continue;
                }
                todo.push_back(other);
            }
        }
        if (pin && feedsBack) tree.evaluable = false;
    }

    // The static evaluation, combination by combination.
    const std::uint32_t combinations = 1u << inputs;
    std::vector<int> value(signals.size());
    for (std::uint32_t combination = 0; combination < combinations && tree.evaluable; ++combination) {
        for (std::uint32_t i = 0; i < signals.size(); ++i) {
            const Signal& g = signals[i];
            if (g.kind == Kind::Input) value[i] = (combination >> i) & 1;
            if (g.kind != Kind::Gate) continue;
            value[i] = g.function == 0   ? !value[g.x]
                       : g.function == 1 ? !(value[g.x] && value[g.y])
                                         : !(value[g.x] || value[g.y]);
        }
        // Simple paths from a pass node through conducting switches to a driver (an input or a
        // gate), stopping at drivers; counting stops at two.
        std::vector<std::uint8_t> onPath(signals.size(), 0);
        int reached = -1;
        const auto paths = [&](auto& self, std::uint32_t n) -> int {
            onPath[n] = 1;
            int count = 0;
            for (const Switch& sw : switches) {
                if (count >= 2) break;
                if (value[sw.gate] == static_cast<int>(sw.pmos)) continue; // off
                if (sw.a != n && sw.b != n) continue;
                const std::uint32_t other = sw.a == n ? sw.b : sw.a;
                if (other == n || onPath[other]) continue;
                if (signals[other].kind != Kind::Pass) {
                    ++count;
                    reached = value[other];
                } else {
                    count += self(self, other);
                }
            }
            onPath[n] = 0;
            return count;
        };
        std::uint32_t row = 0;
        for (const std::uint32_t p : passNodes) {
            const int count = paths(paths, p);
            const bool isOutput = std::find(outputs.begin(), outputs.end(), p) != outputs.end();
            if (count > 1 || (isOutput && count == 0)) tree.evaluable = false;
        }
        for (std::uint32_t j = 0; j < outputs.size() && tree.evaluable; ++j) {
            int v = value[outputs[j]];
            if (signals[outputs[j]].kind == Kind::Pass) {
                paths(paths, outputs[j]);
                v = reached;
            }
            if (v) row |= 1u << j;
        }
        tree.rows.push_back(row);
    }
    return tree;
}

TEST(PassLogicProperty, RandomPassTreesMatchAStaticEvaluation) {
    const std::uint32_t cases = test_support::numberFromEnvironment("QUORREL_PASS_TREE_CASES", 600);
    std::uint32_t skipped = 0;
    for (const std::uint32_t seed : test_support::Seeds(1, cases)) {
        PassTree tree = randomPassTree(seed);
        if (!tree.evaluable) {
            ++skipped;
            continue;
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ":" + tree.description);
        const morl::mos::TruthTable table = morl::mos::computeTruthTable(tree.circuit, seed);
        ASSERT_FALSE(table.empty()) << "the settle depends on the order of the combinations";
        ASSERT_EQ(table.rows, tree.rows);
    }
    std::cout << "pass trees: " << cases - skipped << " compared, " << skipped
              << " skipped (a node with more than one path to a driver, or an output with none)\n";
    // The generator must keep enough circuits for the comparison to mean something.
    EXPECT_GT(cases - skipped, cases / 4);
}

} // namespace
