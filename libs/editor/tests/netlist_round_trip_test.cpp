// A netlist drawn by the import simulates from its drawing exactly as from the netlist, node for node
// and step for step, and its export gives back the same circuit under the same names: the round trip a
// chip tracer relies on. The 6502 runs when ../shared/bench/cpu6502.netlist (or the file that
// QUORREL_CPU6502_NETLIST names) is there, and is skipped with a message otherwise.
#include "document_fixture.h"
#include "drawn_nodes.h"

#include "../../morl/tests/cpu6502_bus.h"

#include "editor/document.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"

#include "core/files.h"
#include "morl/circuit_builder.h"
#include "morl/headless.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"
#include "morl/proxy.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;

const std::string examplesDir = QUORREL_REPO_ROOT "examples/";

// Both loads fall when x falls, and which one wins is decided by the order of the transistors.
const std::string raceNetlist = R"(.circuit race
.inputs x
.outputs q qb
.node q pullup
.node qb pullup
nmos t3 x  qb gnd
nmos t4 q  qb gnd
nmos t1 x  q  gnd
nmos t2 qb q  gnd
)";

// A netlist drawn by the import into a fresh document, its circuit built as Simulate mode builds it.
struct Drawn {
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();

    explicit Drawn(const std::string& text, bool allowUnstructured = false) {
        editor::NetlistImportOptions options;
        options.allow_unstructured = allowUnstructured;
        const editor::NetlistImportResult result =
            editor::importNetlist(*doc->current, morl::netlist::readText(text), options);
        EXPECT_TRUE(result.errors.empty()) << result.errors.front();
        doc->buildCircuit(false);
    }

    std::string exportText() const {
        const editor::NetlistExportResult result = editor::buildNetlist(*doc, editor::NetlistExportOptions{});
        return morl::netlist::writeText(result.netlist);
    }
};

// Runs the netlist's circuit and the drawing's side by side from power-on through `drive`, which is
// called with each proxy and the step number until it returns false; every node is compared after
// power-on and after each step. Returns the first difference, or an empty text.
std::string compareRuns(const std::string& netlistText, editor::Document& doc,
                        const std::function<bool(morl::SimulatorProxy&, std::uint32_t)>& drive) {
    morl::mos::BuildResult source =
        morl::mos::circuitFromNetlist(morl::netlist::readText(netlistText).top, {"gnd", "vcc"});
    if (!source.ok()) return "the netlist does not build";
    const std::vector<std::uint32_t> drawn = docfix::drawnNodes(doc, source);
    for (std::uint32_t n = 0; n < drawn.size(); ++n)
        if (drawn[n] >= doc.circuit.nodes.size())
            return "net '" + source.nodeName(n) + "' has no name in the drawing";
    if (source.circuit.inputs.size() != doc.circuit.inputs.size() ||
        source.circuit.outputs.size() != doc.circuit.outputs.size())
        return "the ports differ";
    for (std::size_t i = 0; i < source.circuit.inputs.size(); ++i)
        if (drawn[source.circuit.inputs[i]] != doc.circuit.inputs[i])
            return "input " + std::to_string(i) + " moved";

    morl::mos::Simulation sourceSim(source.circuit);
    morl::mos::Proxy sourceProxy(sourceSim);
    morl::mos::Proxy drawnProxy(doc.simulation);
    auto differs = [&](const std::string& when) -> std::string {
        for (std::uint32_t n = 2; n < drawn.size(); ++n)
            if (source.circuit.nodes[n].value != doc.circuit.nodes[drawn[n]].value)
                return when + ": net '" + source.nodeName(n) + "' is " +
                       std::to_string(source.circuit.nodes[n].value) + " from the netlist, " +
                       std::to_string(doc.circuit.nodes[drawn[n]].value) + " from the drawing";
        return {};
    };
    for (morl::SimulatorProxy* p : {static_cast<morl::SimulatorProxy*>(&sourceProxy),
                                    static_cast<morl::SimulatorProxy*>(&drawnProxy)}) {
        p->coldReset();
        p->stabilize();
    }
    if (std::string d = differs("power-on"); !d.empty()) return d;
    for (std::uint32_t step = 0;; ++step) {
        const bool more = drive(sourceProxy, step);
        drive(drawnProxy, step);
        if (!more) return {};
        if (std::string d = differs("step " + std::to_string(step)); !d.empty()) return d;
    }
}

// Drives the inputs with the listed bit patterns, one per step.
std::function<bool(morl::SimulatorProxy&, std::uint32_t)> steps(std::vector<std::uint64_t> bits) {
    return [bits](morl::SimulatorProxy& p, std::uint32_t step) {
        if (step >= bits.size()) return false;
        p.simulateInputs(bits[step]);
        return true;
    };
}

// Every input combination after every other: each ordered pair of patterns once.
std::vector<std::uint64_t> allTransitions(std::uint32_t inputs) {
    std::vector<std::uint64_t> bits;
    const std::uint64_t n = std::uint64_t{1} << inputs;
    for (std::uint64_t a = 0; a < n; ++a)
        for (std::uint64_t b = 0; b < n; ++b) {
            bits.push_back(a);
            bits.push_back(b);
        }
    return bits;
}

struct Case {
    std::string name;
    std::string netlist;
    std::string signals;
};

std::vector<Case> smallCases() {
    std::vector<Case> cases{{"race", raceNetlist, "1\n0\n1\n0\n"}};
    for (const char* name : {"inverter", "nand", "full_adder", "sr_latch"})
        cases.push_back({name, core::readFile(examplesDir + name + ".netlist"),
                         core::readFile(examplesDir + name + ".txt")});
    return cases;
}

TEST(NetlistRoundTrip, TheDrawingSettlesAsTheNetlistNodeForNode) {
    for (const Case& c : smallCases()) {
        SCOPED_TRACE(c.name);
        Drawn drawn(c.netlist);
        const std::uint32_t inputs = static_cast<std::uint32_t>(drawn.doc->circuit.inputs.size());
        EXPECT_EQ(compareRuns(c.netlist, *drawn.doc, steps(allTransitions(inputs))), "");
    }
}

TEST(NetlistRoundTrip, TheRaceIsWonAsInTheNetlist) {
    Drawn drawn(raceNetlist);
    morl::mos::Proxy proxy(drawn.doc->simulation);
    proxy.coldReset();
    proxy.stabilize();
    proxy.simulateInputs(1);
    proxy.simulateInputs(0);
    // t3 comes before t1 in the netlist, so qb is recomputed first and wins.
    EXPECT_EQ(proxy.readOutput(0), 0);
    EXPECT_EQ(proxy.readOutput(1), 1);
}

TEST(NetlistRoundTrip, TheExportSimulatesAsTheSource) {
    for (const Case& c : smallCases()) {
        SCOPED_TRACE(c.name);
        Drawn drawn(c.netlist);
        const morl::HeadlessRun fromSource = morl::simulateHeadless(c.netlist, c.signals);
        const morl::HeadlessRun fromExport = morl::simulateHeadless(drawn.exportText(), c.signals);
        ASSERT_TRUE(fromSource.succeeded) << fromSource.error;
        ASSERT_TRUE(fromExport.succeeded) << fromExport.error;
        EXPECT_EQ(morl::formatHeadlessReport(fromExport), morl::formatHeadlessReport(fromSource));
    }
}

// Every source net by name on the same net of the export, matched through the transistor names.
void expectSameNets(const std::string& sourceText, const std::string& exportText) {
    const morl::netlist::Netlist source = morl::netlist::readText(sourceText);
    const morl::netlist::Netlist exported = morl::netlist::readText(exportText);
    std::map<std::string, const morl::netlist::Transistor*> byName;
    for (const morl::netlist::Transistor& t : exported.top.transistors) byName[t.name] = &t;
    std::uint32_t differing = 0;
    std::string first;
    for (const morl::netlist::Transistor& t : source.top.transistors) {
        const auto found = byName.find(t.name);
        const bool same = found != byName.end() && found->second->gate == t.gate &&
                          ((found->second->c1 == t.c1 && found->second->c2 == t.c2) ||
                           (found->second->c1 == t.c2 && found->second->c2 == t.c1));
        if (!same && differing++ == 0) {
            first = t.name + " " + t.gate + " " + t.c1 + " " + t.c2;
            if (found != byName.end())
                first += "' written as '" + found->second->gate + " " + found->second->c1 + " " +
                         found->second->c2;
        }
    }
    EXPECT_EQ(differing, 0u) << "first: transistor '" << first << "'";
    EXPECT_EQ(exported.top.inputs, source.top.inputs);
    EXPECT_EQ(exported.top.outputs, source.top.outputs);
    EXPECT_EQ(exported.top.pulls.size(), source.top.pulls.size());
    for (const auto& [net, pull] : source.top.pulls) {
        const auto found = exported.top.pulls.find(net);
        ASSERT_NE(found, exported.top.pulls.end()) << net;
        EXPECT_EQ(found->second.pullup, pull.pullup) << net;
        EXPECT_EQ(found->second.pulldown, pull.pulldown) << net;
    }
}

TEST(NetlistRoundTrip, ExportImportExportIsByteIdenticalAndKeepsEveryName) {
    for (const Case& c : smallCases()) {
        SCOPED_TRACE(c.name);
        const std::string first = Drawn(c.netlist).exportText();
        expectSameNets(c.netlist, first);
        EXPECT_EQ(Drawn(first).exportText(), first);
    }
}

TEST(NetlistRoundTrip, SwitchesDrawnWithoutAStackComeBackAsWritten) {
    // A push-pull pad, a pass switch and a switch between two nets nothing else touches (which only
    // the way it was drawn tells apart): parts without a stack, drawn unstructured with no source mark.
    const std::string text = ".circuit pad\n.inputs a an s\n.outputs y z\n.node z pullup\n"
                             "nmos t1 a vcc y\nnmos t2 an y gnd\nnmos t3 s y z\nnmos t4 s p q\n";
    Drawn drawn(text, true);
    const std::string first = drawn.exportText();
    const morl::netlist::Netlist back = morl::netlist::readText(first);
    const morl::netlist::Netlist source = morl::netlist::readText(text);
    ASSERT_EQ(back.top.transistors.size(), 4u) << first;
    for (std::size_t i = 0; i < 4; ++i) {
        const morl::netlist::Transistor& written = source.top.transistors[i];
        EXPECT_EQ(back.top.transistors[i].c1, written.c1) << first;
        EXPECT_EQ(back.top.transistors[i].c2, written.c2) << first;
    }
    EXPECT_EQ(Drawn(first, true).exportText(), first);
}

TEST(NetlistRoundTrip, AnOutputThatIsAlsoAnInputKeepsBothPorts) {
    // Its own Output marker on the input's net: the export and the simulated outputs keep it.
    const std::string text = ".circuit both\n.inputs a\n.outputs a y\npmos p a y vcc\nnmos n a y gnd\n";
    Drawn drawn(text);
    EXPECT_EQ(drawn.doc->circuit.outputs.size(), 2u);
    const std::string first = drawn.exportText();
    expectSameNets(text, first);
    EXPECT_EQ(Drawn(first).exportText(), first);
    EXPECT_EQ(compareRuns(text, *drawn.doc, steps(allTransitions(1))), "");
}

TEST(NetlistRoundTrip, ANetThatOnlyCarriesItsPullIsKept) {
    const std::string text = ".circuit lone\n.inputs a\n.outputs y\n.node y pullup\n.node spare pullup\n"
                             "nmos t1 a y gnd\n";
    const std::string exported = Drawn(text).exportText();
    const morl::netlist::Netlist back = morl::netlist::readText(exported);
    ASSERT_EQ(back.top.pulls.count("spare"), 1u) << exported;
    EXPECT_TRUE(back.top.pulls.at("spare").pullup);
    EXPECT_EQ(Drawn(exported).exportText(), exported);
}

TEST(NetlistRoundTrip, AGeneratedNameNeverTakesADrawnOne) {
    // Two unnamed nets after the race's own: the second is named as the first would be numbered.
    Drawn drawn(raceNetlist);
    editor::Context& ctx = *drawn.doc->current;
    const std::uint32_t first = ctx.addVertex();
    const std::uint32_t second = ctx.addVertex();
    drawn.doc->buildCircuit(false);
    const std::uint32_t firstNode = drawn.doc->circuitIndex.vertexNode(0, first);
    const std::uint32_t secondNode = drawn.doc->circuitIndex.vertexNode(0, second);
    ASSERT_LT(firstNode, secondNode);
    const std::string numbered = "n" + std::to_string(firstNode);
    ctx.vertices[second].name = numbered;
    editor::NetlistExporter ex(*drawn.doc, editor::NetlistExportOptions{});
    ex.nameNets();
    ex.legalizeNetNames();
    EXPECT_EQ(ex.netNames.at(secondNode), numbered);
    EXPECT_EQ(ex.netNames.at(firstNode), numbered + "_2");
    EXPECT_TRUE(ex.messages.empty()) << ex.messages.front();
}

// ---- the 6502 ----------------------------------------------------------------------------------------

class Cpu6502RoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = morl_test::cpu6502NetlistPath(QUORREL_REPO_ROOT "/.");
        text_ = morl_test::readWholeFile(path);
        if (text_.empty()) GTEST_SKIP() << "no 6502 netlist at " << path << "; set QUORREL_CPU6502_NETLIST";
    }

    // Both buses stepped in lock step; false once `halfCycles` ran.
    static std::function<bool(morl::SimulatorProxy&, std::uint32_t)> bus(std::uint32_t halfCycles,
                                                                         bool program) {
        auto buses =
            std::make_shared<std::map<morl::SimulatorProxy*, std::unique_ptr<morl_test::Cpu6502Bus>>>();
        return [=](morl::SimulatorProxy& p, std::uint32_t step) {
            auto& b = (*buses)[&p];
            if (!b) {
                b = std::make_unique<morl_test::Cpu6502Bus>(p);
                if (program) morl_test::loadCpu6502Program(*b);
                b->powerOn();
            }
            if (step >= halfCycles) return false;
            b->halfCycle();
            return true;
        };
    }

    std::string text_;
};

TEST_F(Cpu6502RoundTrip, NopSledAndProgramSettleAsTheNetlistNodeForNode) {
    Drawn drawn(text_, true);
    EXPECT_EQ(compareRuns(text_, *drawn.doc, bus(400, false)), "");
    drawn.doc->buildCircuit(false);
    EXPECT_EQ(compareRuns(text_, *drawn.doc, bus(2000, true)), "");
}

TEST_F(Cpu6502RoundTrip, ExportImportExportKeepsEveryNameAndNet) {
    const std::string first = Drawn(text_, true).exportText();
    expectSameNets(text_, first);
    const std::string second = Drawn(first, true).exportText();
    expectSameNets(first, second);
    EXPECT_EQ(second, first);
}

} // namespace
