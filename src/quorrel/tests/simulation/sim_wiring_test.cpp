// The simulation panel wired to the editor's simulation: circuits drawn from netlists by the import,
// built, and driven through the panel's buttons and step selection; what the circuit and the
// document's recorder saw shows what the wiring did. The catalog shows keys with their arguments.
#include "sim_wiring.h"

#include "../../../../libs/morl/tests/test_netlists.h"

#include "dock_host.h"
#include "editor.h"
#include "sim_panel.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"

#include "core/files.h"
#include "core/i18n.h"
#include "editor/netlist_import.h"
#include "morl/classify.h"
#include "morl/headless.h"
#include "morl/netlist/reader.h"
#include "morl/proxy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;
using editor::SimPanel;
using editor::SimWiring;

const char* const kCatalog = "sim.no_circuit_state,NO_CIRCUIT\n"
                             "sim.state_unchecked,UNCHECKED\n"
                             "sim.state_combinational,COMBINATIONAL\n"
                             "sim.state_combinational_detail,COMBINATIONAL_DETAIL\n"
                             "sim.state_sequential,SEQUENTIAL\n"
                             "sim.state_sequential_detail,SEQUENTIAL[%1|%2]\n"
                             "sim.state_possibly,POSSIBLY\n"
                             "sim.state_possibly_detail,POSSIBLY[%1]\n"
                             "sim.state_unknown,UNKNOWN\n"
                             "sim.state_unknown_detail,UNKNOWN[%1]\n";

std::string example(const std::string& name) {
    return core::readFile(std::string(QUORREL_SOURCE_DIR) + "/examples/" + name);
}

// The panel wired to a fresh editor.
class WiredPanel {
public:
    WiredPanel() { host.attachToRoot(); }

    editor::Editor& ed() { return kit.ed(); }
    morl::SignalRecorder& recorder() { return ed().recorder; }
    morl::SimulatorProxy& proxy() { return *ed().activeProxy(); }
    const std::string& stateLabel() const { return panel.stateLabel->text; }
    const std::string& status() const { return panel.statusLabels.at(0)->text; }

    // Draws the netlist into the current context with the import and builds the circuit.
    void draw(const std::string& netlistText) {
        const morl::netlist::Netlist netlist = morl::netlist::readText(netlistText);
        const editor::NetlistImportResult r =
            editor::importNetlist(*ed().current, netlist, editor::NetlistImportOptions{});
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        ed().buildCircuit(false);
    }
    // The panel's program: one string of input characters per step.
    void program(const std::vector<std::string>& steps) {
        panel.setStepCount(static_cast<int>(steps.size()));
        for (std::uint32_t s = 0; s < steps.size(); ++s)
            for (std::uint32_t i = 0; i < steps[s].size(); ++i)
                panel.table.setInput(s, i, steps[s][i] == '1' ? 1 : steps[s][i] == 'z' ? 2 : 0);
    }
    // The panel's program: the input cells of the table.
    void program(const morl::SignalTable& t) {
        panel.setStepCount(static_cast<int>(t.steps));
        for (std::uint32_t st = 0; st < t.steps; ++st)
            for (std::uint32_t i = 0; i < t.inputs; ++i) panel.table.setInput(st, i, t.input(st, i));
    }
    // Steps the recorder gained while `action` ran.
    template <typename F>
    std::uint32_t recorded(F&& action) {
        const std::uint32_t before = recorder().table.steps;
        action();
        return recorder().table.steps - before;
    }
    std::vector<bool> outputs() {
        std::vector<bool> v;
        for (std::uint32_t o = 0; o < proxy().outputsCount(); ++o) v.push_back(proxy().readOutput(o));
        return v;
    }

    quorrel_test::ScopedCatalog catalog{kCatalog};
    quorrel_test::PanelKit kit;
    editor::DockHost host{kit.ui()};
    SimPanel panel{kit.ui(), host};
    SimWiring wiring{panel, kit.ed()};
};

class SimWiringTest : public ::testing::Test, public WiredPanel {};

TEST_F(SimWiringTest, ConstructionInstallsTheSevenCallbacks) {
    EXPECT_EQ(wiring.lastBuild, 0u);
    EXPECT_EQ(wiring.lastStep, -1);
    EXPECT_EQ(wiring.lastRevision, 0u);
    EXPECT_TRUE(panel.onRun && panel.onResetCircuit && panel.onStepSelected && panel.onCheckState &&
                panel.onProgramChanged && panel.onRecordingToggled && panel.onClearRecording);
    // The two file callbacks are the shell's.
    EXPECT_FALSE(panel.onOpenScript || panel.onSaveScript);
}

TEST_F(SimWiringTest, ANewBuildHandsThePanelTheCircuitAndResetsTheStateLabel) {
    draw(example("inverter.netlist"));
    panel.stateLabel->setText("checked before");
    wiring.update();
    EXPECT_EQ(wiring.lastBuild, ed().circuitIndex.generation);
    EXPECT_EQ(panel.table.inputs, 1u);
    EXPECT_EQ(panel.table.outputs, 1u);
    EXPECT_EQ(panel.inputNames, std::vector<std::string>{"a"});
    EXPECT_EQ(panel.outputNames, std::vector<std::string>{"y"});
    EXPECT_EQ(stateLabel(), "UNCHECKED");

    // No new build: nothing is handed over, the label stays.
    panel.stateLabel->setText("checked");
    wiring.update();
    EXPECT_EQ(stateLabel(), "checked");

    // Built again with the same interface: the earlier check no longer applies.
    ed().buildCircuit(false);
    wiring.update();
    EXPECT_EQ(stateLabel(), "UNCHECKED");
    EXPECT_EQ(wiring.lastBuild, ed().circuitIndex.generation);
}

// A drawing opened or emptied while Simulate is on reaches the panel in the same update, built with
// its truth table, as choosing Simulate again would: a Run then runs it.
TEST_F(SimWiringTest, ADrawingReplacedWhileSimulatingReachesThePanelInTheSameUpdate) {
    draw(example("inverter.netlist"));
    const std::string file = kit.driver.base() + "inverter.json";
    ed().save(file);
    ed().clear();
    ed().setSimulationMode(1);
    wiring.update();
    ASSERT_EQ(panel.table.inputs, 0u);

    ed().load(file);
    wiring.update();
    EXPECT_EQ(ed().simulationMode, 1);
    EXPECT_EQ(panel.inputNames, std::vector<std::string>{"a"});
    EXPECT_EQ(panel.outputNames, std::vector<std::string>{"y"});
    EXPECT_EQ(ed().truthTable.inputs, 1u);
    program({"0", "1"});
    panel.run();
    EXPECT_EQ(panel.table.output(0, 0), 1);
    EXPECT_EQ(panel.table.output(1, 0), 0);

    ed().clear();
    wiring.update();
    EXPECT_EQ(panel.table.inputs, 0u);
    EXPECT_EQ(panel.table.outputs, 0u);
}

// Two inverters in a row: the same input and output names as the inverter, the opposite outputs.
const char* const kFollowerNetlist = ".circuit follower\n.inputs a\n.outputs y\n.node m pullup\n"
                                     ".node y pullup\nnmos t1 a m gnd\nnmos t2 m y gnd\n";

// However the circuit under the panel is built anew (the drawing built again, another drawing with the
// same inputs and outputs opened, the mode chosen again), a run, its result and the selected step were
// of the circuit before: none of them is shown as current until the next Run.
TEST(SimWiringRebuild, EveryRebuildLeavesThePanelAsNotRun) {
    const auto lookup = [](const char* key) { return core::I18n::instance().lookup(key); };
    for (const char* how : {"built again", "another drawing opened", "mode chosen again"}) {
        SCOPED_TRACE(how);
        WiredPanel w;
        const std::string inverter = w.kit.driver.base() + "inverter.json";
        const std::string follower = w.kit.driver.base() + "follower.json";
        w.draw(kFollowerNetlist);
        w.ed().save(follower);
        w.ed().clear();
        w.draw(example("inverter.netlist"));
        w.ed().save(inverter);
        w.ed().clear();
        w.ed().setSimulationMode(1);
        w.ed().load(inverter);
        w.wiring.update();
        ASSERT_EQ(w.panel.inputNames, std::vector<std::string>{"a"});
        w.panel.generateTruthTable();
        w.panel.table.setExpected(0, 0, 1);
        w.panel.table.setExpected(1, 0, 0);
        w.panel.run();
        w.panel.selectStep(1);
        ASSERT_TRUE(w.panel.ranValid);
        ASSERT_EQ(w.panel.table.output(0, 0), 1);
        ASSERT_EQ(w.panel.runResultLabel->text, core::tr("sim.passed", "2"));

        const std::string how_ = how;
        if (how_ == "built again") w.ed().buildCircuit(false);
        if (how_ == "another drawing opened") w.ed().load(follower);
        if (how_ == "mode chosen again") w.ed().setSimulationMode(1);
        w.wiring.update();
        ASSERT_EQ(w.panel.inputNames, std::vector<std::string>{"a"}) << "the same interface";
        EXPECT_FALSE(w.panel.ranValid);
        EXPECT_EQ(w.panel.currentStep, -1);
        EXPECT_EQ(w.panel.stepLabel->text, core::tr("sim.step_none", "2"));
        EXPECT_EQ(w.panel.runResultLabel->text, lookup("sim.not_run"));
        EXPECT_EQ(w.status(), lookup("sim.not_run_yet"));
        for (std::uint32_t s = 0; s < 2; ++s) {
            EXPECT_EQ(w.panel.table.output(s, 0), 0) << "recorded cells as at start, step " << s;
            EXPECT_EQ(w.panel.table.input(s, 0), s) << "the program stays";
            EXPECT_EQ(w.panel.table.expected(s, 0), s == 0 ? 1 : 0) << "its expectations too";
        }
        w.panel.showPanel(SimPanel::Output);
        EXPECT_EQ(w.panel.outputEdit->text, "0 - 0\n1 - 0\n");
        // The circuit holds its power-on state: step 0 is one step on from it.
        EXPECT_EQ(w.wiring.lastStep, -1);
        EXPECT_TRUE(w.wiring.atPowerOn);

        w.panel.run();
        EXPECT_TRUE(w.panel.ranValid);
        const bool follows = how_ == "another drawing opened";
        EXPECT_EQ(w.panel.table.output(0, 0), follows ? 0 : 1);
        EXPECT_EQ(w.panel.table.output(1, 0), follows ? 1 : 0);
    }
}

TEST_F(SimWiringTest, UnnamedPortsAreNamedByTheirPositionAndFreeSlotsAreSkipped) {
    draw(example("inverter.netlist"));
    editor::Context& ctx = *ed().current;
    ctx.addComponent(ComponentType::Input, {-200, -200}, 0, false);
    const std::uint32_t gone = ctx.addComponent(ComponentType::Output, {-200, -300}, 0, false);
    ctx.addComponent(ComponentType::Input, {-200, -400}, 0, false);
    ctx.addComponent(ComponentType::Output, {-200, -500}, 0, false);
    ASSERT_TRUE(ctx.removeComponent(gone));
    ASSERT_EQ(ctx.components.at(gone).type, ComponentType::Wire) << "a free slot";
    ed().buildCircuit(false);
    wiring.update();
    EXPECT_EQ(panel.inputNames, (std::vector<std::string>{"a", "in1", "in2"}));
    EXPECT_EQ(panel.outputNames, (std::vector<std::string>{"y", "out1"}));
    EXPECT_EQ(panel.table.inputs, 3u);
    EXPECT_EQ(panel.table.outputs, 2u);
}

TEST_F(SimWiringTest, StepsInOrderSimulateOneStepAndOthersReplayFromTheStart) {
    draw(example("full_adder.netlist"));
    wiring.update();
    // a b cin per step; sum and cout follow.
    program({"000", "100", "110", "111", "011"});
    const std::vector<std::vector<bool>> want = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}};
    ed().startRecording();

    EXPECT_EQ(recorded([&] { panel.resetCircuit(); }), 1u) << "one settle";
    EXPECT_EQ(wiring.lastStep, -1);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(recorded([&] { panel.selectStep(s); }), 1u) << "one step on the present state";
        EXPECT_EQ(wiring.lastStep, s);
        EXPECT_EQ(outputs(), want[std::size_t(s)]);
    }
    // Back to step 1: a settle after the cold reset, then steps 0 and 1.
    EXPECT_EQ(recorded([&] { panel.selectStep(1); }), 3u);
    EXPECT_EQ(wiring.lastStep, 1);
    EXPECT_EQ(outputs(), want[1]);
    EXPECT_EQ(recorded([&] { wiring.applyStep(1); }), 0u) << "the step already held";
    // Forward past the next step: a replay too.
    EXPECT_EQ(recorded([&] { panel.selectStep(4); }), 6u);
    EXPECT_EQ(outputs(), want[4]);
    // Never the program's own recorded outputs.
    for (std::uint32_t s = 0; s < panel.table.steps; ++s)
        for (std::uint32_t o = 0; o < 2; ++o) EXPECT_EQ(panel.table.output(s, o), 0) << s << " " << o;

    // Out of range, negative, or nothing held at all.
    EXPECT_EQ(recorded([&] {
                  wiring.applyStep(5);
                  wiring.applyStep(-1);
              }),
              0u);
    EXPECT_EQ(wiring.lastStep, 4);
}

TEST_F(SimWiringTest, AfterRunTheLastStepIsHeldAndAnyOtherReplays) {
    draw(example("full_adder.netlist"));
    wiring.update();
    panel.generateTruthTable(); // selects step 0 itself
    const std::uint32_t steps = panel.table.steps;
    ASSERT_EQ(steps, 8u);
    ed().startRecording();

    EXPECT_EQ(recorded([&] { panel.run(); }), 1u + steps);
    EXPECT_EQ(wiring.lastStep, int(steps) - 1);
    EXPECT_EQ(recorded([&] { panel.selectStep(int(steps) - 1); }), 0u);
    EXPECT_EQ(recorded([&] { panel.selectStep(3); }), 1u + 4u);
    EXPECT_EQ(wiring.lastStep, 3);
    EXPECT_EQ(outputs(), (std::vector<bool>{0, 1})) << "a and b high: carry, no sum";
}

TEST_F(SimWiringTest, RunReplaysTheProgramIntoItsRecordedOutputs) {
    draw(example("inverter.netlist"));
    wiring.update();
    panel.generateTruthTable();
    ASSERT_EQ(panel.table.steps, 2u);
    EXPECT_TRUE(wiring.runProgram());
    EXPECT_EQ(panel.table.output(0, 0), 1);
    EXPECT_EQ(panel.table.output(1, 0), 0);
    EXPECT_EQ(wiring.lastStep, 1);

    // An empty program runs and holds no step.
    panel.setStepCount(0);
    EXPECT_TRUE(wiring.runProgram());
    EXPECT_EQ(wiring.lastStep, -1);
}

TEST_F(SimWiringTest, WithoutACircuitNothingIsDriven) {
    panel.setCircuit(1, 1, {}, {});
    program({"0", "1", "0"});
    wiring.lastStep = 1; // whatever it was, it stays
    EXPECT_FALSE(wiring.runProgram());
    panel.resetCircuit();
    panel.selectStep(0);
    wiring.applyStep(2);
    EXPECT_EQ(wiring.lastStep, 1);
    const auto [verdict, detail] = wiring.stateReport();
    EXPECT_EQ(verdict, "UNCHECKED");
    EXPECT_EQ(detail, "NO_CIRCUIT");
    // And the update hands over nothing.
    panel.stateLabel->setText("checked");
    wiring.update();
    EXPECT_EQ(stateLabel(), "checked");
    EXPECT_EQ(wiring.lastBuild, 0u);
}

TEST_F(SimWiringTest, TheStateCheckNamesTheKindWithItsCounts) {
    struct Case {
        const char* what;
        std::string netlist;
        const char* verdict;
        const char* detailKey;
    };
    // Thirteen series transistors under one pull-up: one group with more gate inputs than are
    // enumerated.
    std::string stack = ".circuit tall\n.inputs";
    for (int i = 0; i < 13; ++i) stack += " a" + std::to_string(i);
    stack += "\n.outputs y\n.node y pullup\n";
    for (int i = 0; i < 13; ++i)
        stack += "nmos t" + std::to_string(i) + " a" + std::to_string(i) + " " +
                 (i == 0 ? std::string("y") : "m" + std::to_string(i)) + " " +
                 (i == 12 ? std::string("gnd") : "m" + std::to_string(i + 1)) + "\n";
    const Case cases[] = {
        {"inverter", example("inverter.netlist"), "COMBINATIONAL", "sim.state_combinational_detail"},
        {"latch", example("sr_latch.netlist"), "SEQUENTIAL", "sim.state_sequential_detail"},
        {"pass gate", ".circuit pass\n.inputs a e\n.outputs y\nnmos t1 e a y\n", "POSSIBLY",
         "sim.state_possibly_detail"},
        {"tall stack", stack, "UNKNOWN", "sim.state_unknown_detail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ed().clear();
        draw(c.netlist);
        wiring.update();
        const morl::mos::ClassifyResult r =
            morl::mos::classifyCircuit(ed().circuit, morl::mos::ClassifyOptions{});
        std::string detail = c.detailKey;
        if (r.state == morl::mos::CircuitState::Combinational) detail = "COMBINATIONAL_DETAIL";
        if (r.state == morl::mos::CircuitState::Sequential)
            detail = "SEQUENTIAL[" + std::to_string(r.feedbackComponents) + "|" +
                     std::to_string(r.feedbackNodes.size()) + "]";
        if (r.state == morl::mos::CircuitState::PossiblySequential)
            detail = "POSSIBLY[" + std::to_string(r.storageGroups) + "]";
        if (r.state == morl::mos::CircuitState::Unknown)
            detail = "UNKNOWN[" + std::to_string(r.skippedGroups) + "]";
        panel.checkState();
        EXPECT_EQ(stateLabel(), c.verdict);
        EXPECT_EQ(status(), detail);
    }
}

TEST_F(SimWiringTest, AProgramThatDoesNotFitHoldsNoStepAndIsTriedAgain) {
    draw(example("inverter.netlist"));
    wiring.update();
    program({"0", "1", "0"});
    ed().startRecording();
    panel.selectStep(0);
    ASSERT_EQ(wiring.lastStep, 0);
    // The circuit gains an input; the panel has not been told yet.
    ed().current->addComponent(ComponentType::Input, {-200, -200}, 0, false);
    ed().buildCircuit(false);
    ASSERT_EQ(proxy().inputsCount(), 2u);

    EXPECT_EQ(recorded([&] { wiring.applyStep(1); }), 0u) << "refused: the circuit keeps its state";
    EXPECT_EQ(wiring.lastStep, -1) << "no step is held";
    // The same step is tried again, now as a replay from the start (refused once more).
    EXPECT_EQ(recorded([&] { wiring.applyStep(1); }), 1u);
    EXPECT_EQ(wiring.lastStep, -1);
    // A refused run holds no step either.
    EXPECT_FALSE(wiring.runProgram());
    EXPECT_EQ(wiring.lastStep, -1);

    // Once the panel has the new interface, the program runs.
    wiring.update();
    ASSERT_EQ(panel.table.inputs, 2u);
    wiring.applyStep(0);
    EXPECT_EQ(wiring.lastStep, 0);
}

TEST_F(SimWiringTest, ANewBuildHoldsNoStep) {
    draw(example("inverter.netlist"));
    wiring.update();
    program({"0", "1", "0"});
    panel.selectStep(0);
    panel.selectStep(1);
    ASSERT_EQ(wiring.lastStep, 1);
    // The rebuilt circuit settled from power-on: step 2 must be replayed, not stepped onto.
    ed().buildCircuit(false);
    wiring.update();
    EXPECT_EQ(wiring.lastStep, -1);
    ed().startRecording();
    EXPECT_EQ(recorded([&] { panel.selectStep(2); }), 4u);
    EXPECT_EQ(outputs(), std::vector<bool>{true});
}

TEST_F(SimWiringTest, AProgramChangeReplaysStepZeroFromPowerOn) {
    draw(example("inverter.netlist"));
    wiring.update();
    program({"0", "1", "0"});
    panel.selectStep(0);
    panel.selectStep(1);
    panel.selectStep(2);
    ed().startRecording();
    // A wave edit: the circuit is not reset, but it no longer holds a step of the program.
    panel.table.setInput(0, 0, 1);
    EXPECT_EQ(recorded([&] { panel.waveGrid->view->edited.emit(); }), 0u);
    EXPECT_EQ(wiring.lastStep, -1);
    EXPECT_EQ(recorded([&] { panel.selectStep(0); }), 2u) << "the power-on settle, then step 0";
    EXPECT_EQ(wiring.lastStep, 0);
    EXPECT_EQ(outputs(), std::vector<bool>{false});
}

// Run, Reset and the replay of a selected step start from the state the headless run starts from, so the
// panel agrees with it whatever was selected or edited before.
TEST(SimWiringHeadless, RunAndEveryStepAgreeWithTheHeadlessRunAfterAnySelection) {
    struct Case {
        const char* netlist;
        std::string signals;
    };
    const Case cases[] = {
        {"full_adder.netlist", example("full_adder.txt")},
        {"inverter.netlist", example("inverter.txt")},
        {"nand.netlist", example("nand.txt")},
        {"sr_latch.netlist", example("sr_latch.txt")},
        {"sr_latch.netlist", "; s r - q qn\n00\n10\n00\n01\n00\n"},
    };
    constexpr int kNone = -1;
    constexpr int kWaveEdit = -2;
    for (const Case& c : cases) {
        const std::string netlist = example(c.netlist);
        const morl::HeadlessRun want = morl::simulateHeadless(netlist, c.signals);
        ASSERT_TRUE(want.succeeded) << want.error;
        const morl::SignalTable& t = want.table;
        // What a fresh build settles to: the power-on state Reset must show again.
        std::vector<bool> powerOn;
        {
            WiredPanel w;
            w.draw(netlist);
            w.wiring.update();
            powerOn = w.outputs();
        }
        std::vector<int> before = {kNone, kWaveEdit};
        for (int s = 0; s < static_cast<int>(t.steps); ++s) before.push_back(s);
        for (int selected : before) {
            SCOPED_TRACE(::testing::Message() << c.netlist << " " << c.signals << " after " << selected);
            WiredPanel w;
            w.draw(netlist);
            w.wiring.update();
            ASSERT_EQ(w.panel.inputNames, want.inputNames);
            ASSERT_EQ(w.panel.outputNames, want.outputNames);
            w.program(t);
            if (selected >= 0) w.panel.selectStep(selected);
            if (selected == kWaveEdit) {
                // The circuit is left at the last step; an edit and its undo leave the program as it was.
                w.panel.selectStep(static_cast<int>(t.steps) - 1);
                const std::uint8_t was = w.panel.table.input(0, 0);
                w.panel.table.setInput(0, 0, was == 1 ? 0 : 1);
                w.panel.waveGrid->view->edited.emit();
                w.panel.table.setInput(0, 0, was);
                w.panel.waveGrid->view->edited.emit();
            }
            // Each step in turn from there, as the canvas shows it.
            for (std::uint32_t s = 0; s < t.steps; ++s) {
                w.panel.selectStep(static_cast<int>(s));
                for (std::uint32_t o = 0; o < t.outputs; ++o)
                    EXPECT_EQ(w.proxy().readOutput(o), t.output(s, o) == 1)
                        << "step " << s << " output " << o;
            }
            if (selected >= 0) w.panel.selectStep(selected);
            w.panel.run();
            for (std::uint32_t s = 0; s < t.steps; ++s)
                for (std::uint32_t o = 0; o < t.outputs; ++o)
                    EXPECT_EQ(w.panel.table.output(s, o), t.output(s, o))
                        << "run, step " << s << " output " << o;
            w.panel.resetCircuit();
            EXPECT_EQ(w.outputs(), powerOn) << "reset";
        }
    }
}

// The outputs of a step that did not settle mean nothing: an expectation there is a mismatch even
// when it names exactly what the last pass left.
TEST_F(SimWiringTest, ExpectationsOnAStepThatDidNotSettleAreMismatches) {
    draw(morl_test::gatedRingNetlist);
    wiring.update();
    program({"0", "1", "0"});
    panel.run();
    for (std::uint32_t s = 0; s < 3; ++s) panel.table.setExpected(s, 0, panel.table.output(s, 0));
    panel.run();
    EXPECT_EQ(panel.unsettledSteps, std::vector<std::uint32_t>{1});
    EXPECT_EQ(panel.runResultLabel->text, core::tr("sim.mismatch_one", "1"));
}

TEST_F(SimWiringTest, LuaSimulationShowsAndFollowsTheRecording) {
    draw(example("inverter.netlist"));
    wiring.update();
    program({"0", "1"});
    panel.showPanel(SimPanel::Output);
    ed().simulationMode = 2;
    ed().startRecording();
    wiring.update();
    EXPECT_EQ(panel.shownTable, &recorder().table);
    EXPECT_EQ(wiring.lastRevision, recorder().revision);

    // The run text tells a refresh of the appended steps (the mark kept) from a rebuild.
    const auto markedRefresh = [&](auto&& change) {
        panel.outputEdit->text = "MARK\n";
        change();
        wiring.update();
        EXPECT_EQ(wiring.lastRevision, recorder().revision);
        return panel.outputEdit->text;
    };
    proxy().writeInput(0, true);
    EXPECT_EQ(markedRefresh([&] { proxy().stabilize(); }), "MARK\n1 - 0\n") << "grew";
    EXPECT_EQ(markedRefresh([&] {
                  proxy().writeInput(0, false);
                  proxy().simulate();
              }),
              "MARK\n0 - 1\n")
        << "grew again: only the new step";
    EXPECT_EQ(markedRefresh([] {}), "MARK\n") << "no change, no refresh";
    // Cleared and grown past its old length between two frames: rebuilt, not appended to.
    EXPECT_EQ(markedRefresh([&] {
                  recorder().clear();
                  for (int i = 0; i < 3; ++i) proxy().stabilize();
              }),
              "0 - 1\n0 - 1\n0 - 1\n");
    EXPECT_EQ(markedRefresh([&] {
                  recorder().begin(1, 1);
                  proxy().stabilize();
              }),
              "0 - 1\n")
        << "restarted";

    // Step selection drives nothing while the recording is shown.
    EXPECT_EQ(recorded([&] {
                  panel.selectStep(1);
                  wiring.applyStep(0);
              }),
              0u);
    EXPECT_EQ(wiring.lastStep, -1);

    // Clearing through the panel: no growth to report on the next frame.
    panel.clearRecording();
    EXPECT_EQ(recorder().table.steps, 0u);
    EXPECT_EQ(wiring.lastRevision, recorder().revision);
    EXPECT_EQ(markedRefresh([] {}), "MARK\n");

    // Back in edit mode the program is shown.
    ed().simulationMode = 0;
    wiring.update();
    EXPECT_EQ(panel.shownTable, &panel.table);
    EXPECT_EQ(wiring.lastRevision, 0u);
}

TEST_F(SimWiringTest, TheRecordButtonSwitchesTheRecorder) {
    draw(example("inverter.netlist"));
    wiring.update();
    ed().simulationMode = 2;
    ed().startRecording();
    wiring.update();
    panel.toggleRecording();
    EXPECT_FALSE(recorder().enabled);
    EXPECT_EQ(recorded([&] { proxy().stabilize(); }), 0u);
    panel.toggleRecording();
    EXPECT_TRUE(recorder().enabled);
    EXPECT_EQ(recorded([&] { proxy().stabilize(); }), 1u);
}

TEST(SimWiringCatalogTest, TheShippedCatalogHoldsTheStateTextsWithTheirPlaceholders) {
    quorrel_test::ScopedCatalog shipped(std::string(QUORREL_SOURCE_DIR) + "/assets/lang", "en");
    const struct {
        const char* key;
        int placeholders;
    } keys[] = {
        {"sim.state_combinational", 0}, {"sim.state_combinational_detail", 0},
        {"sim.state_sequential", 0},    {"sim.state_sequential_detail", 2},
        {"sim.state_possibly", 0},      {"sim.state_possibly_detail", 1},
        {"sim.state_unknown", 0},       {"sim.state_unknown_detail", 1},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        const std::string& text = core::I18n::instance().lookup(k.key);
        EXPECT_NE(text, k.key);
        for (int i = 1; i <= 2; ++i)
            EXPECT_EQ(text.find("%" + std::to_string(i)) != std::string::npos, i <= k.placeholders) << text;
    }
}

} // namespace
