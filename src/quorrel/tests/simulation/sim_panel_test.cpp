// The simulation panel on the window-less runtime, with the test catalog (whose argument keys show
// their arguments, "sim.step_n" → "STEP[%1]") and fake callbacks: construction, stepping, playback on a
// fake clock, the two-press confirmation, the analyzer's tools, the recording, the signals program,
// the run report and the output text.
#include "sim_panel.h"

#include "dock_host.h"

#include "quorrel_test/panel_kit.h"

#include "core/i18n.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using editor::DockHost;
using editor::SimPanel;
using namespace std::chrono_literals;

// Expected texts are looked up under their key, so the comparisons hold whatever wording the test
// catalog has. Texts that a test spells out in English depend on the catalog file itself.
const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}
// The qualified core::tr matters: an unqualified tr(key, args) would pick this function and
// recurse without end.
std::string tr(const char* key, std::vector<std::string> args) {
    return core::tr(key, args);
}

// Emits the signal directly, past layout and hit testing, so a button in a hidden dock can be
// pressed too. A null button fails the test, but ASSERT_TRUE returns from this helper alone and
// the calling test goes on.
void click(const std::shared_ptr<wy::ui::PushButton>& button) {
    ASSERT_TRUE(button);
    button->clicked.emit();
}

// A panel on a fresh kit for each test, wired to record its callbacks and to read a clock that the
// test moves. Tests act through click(), the panel's methods or the view's signals, then compare
// labels, the signal table, programChanges and selected. program() sets up a circuit and zeroes
// the records; frame() lets playback time pass.
class SimPanelTest : public ::testing::Test {
protected:
    // Runs once per suite, and so again for the suite of a derived fixture. The catalog is a
    // process-wide instance, so the language chosen here stays set for tests that come later in
    // the same process.
    static void SetUpTestSuite() {
        core::I18n& catalog = core::I18n::instance();
        ASSERT_TRUE(catalog.loadFolder(std::string(QUORREL_TEST_DATA) + "/lang"));
        ASSERT_TRUE(catalog.setLanguage("en"));
    }

    // The members are already built when this body runs, so the panel has registered its docks
    // before the host is attached to the root. The callbacks capture this and refer to members of
    // the same fixture.
    SimPanelTest() {
        host.attachToRoot();
        p.onProgramChanged = [this] { ++programChanges; };
        p.onStepSelected = [this](int step) { selected.push_back(step); };
        p.clock = [this] { return now; };
    }

    // Stands for the panel's status line through the first of the three status labels. It returns
    // a reference to the label's own text, so a later action shows through it.
    const std::string& status() const { return p.statusLabels.at(0)->text; }
    // The transport bar's arrow buttons: 0 "|<", 1 "<", 3 ">", 4 ">|".
    std::shared_ptr<wy::ui::PushButton> arrow(int index) {
        // The index counts children of the bar, which is why 2 is missing from the list: the play
        // button sits there. A child that is no push button gives null, which click() reports; an
        // index past the end throws.
        return std::dynamic_pointer_cast<wy::ui::PushButton>(p.transportBar->children.at(std::size_t(index)));
    }
    // A program of `steps` steps on a circuit of the given interface.
    void program(int inputs, unsigned outputs, int steps) {
        // Both calls can themselves report a program change, so the records are cleared after them
        // and a test counts what it does itself. The new steps have low inputs and expect nothing.
        p.setCircuit(inputs, outputs, {}, {});
        p.setStepCount(steps);
        programChanges = 0;
        selected.clear();
    }
    // The clock moves before the update, so this update already sees dt. One call is one drawn
    // frame, however long dt is.
    void frame(std::chrono::nanoseconds dt) {
        now += dt;
        p.updatePlayback();
    }

    // The order of these three is needed: the host is built from the kit's interface and the panel
    // from both, and they are destroyed in reverse.
    quorrel_test::PanelKit kit;
    DockHost host{kit.ui()};
    SimPanel p{kit.ui(), host};
    // Changes reported since the last program() call, or since a test set it to zero itself.
    int programChanges = 0;
    std::vector<int> selected;
    // Moved by frame() alone, so playback covers exact spans and no test waits in real time.
    SimPanel::Clock::time_point now{1s};
};

// ---- construction

TEST_F(SimPanelTest, ConstructionRegistersThreeHiddenDocksAndAnIdleTransport) {
    // The position in this table is also the panel index that dockWidget() and isPanelShown()
    // take, so the rows must keep the order analyzer, signals, output.
    const struct {
        const char* id;
        wy::ui::DockWidget* dock;
        const char* title;
    } docks[] = {{"sim_analyzer", p.analyzerDock.get(), "panel.analyzer"},
                 {"sim_signals", p.signalsDock.get(), "panel.signals"},
                 {"sim_output", p.outputDock.get(), "panel.output"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(docks[i].id);
        // Compares addresses: the host must hold the very widget the panel points to, not a second
        // one under the same id.
        EXPECT_EQ(host.findPanel(docks[i].id).get(), docks[i].dock);
        EXPECT_EQ(p.dockWidget(i), docks[i].dock);
        EXPECT_EQ(docks[i].dock->title, text(docks[i].title));
        EXPECT_FALSE(p.isPanelShown(i));
    }
    // An index on either side of 0 to 2 gives null instead of reading outside the docks.
    EXPECT_EQ(p.dockWidget(3), nullptr);
    EXPECT_EQ(p.dockWidget(-1), nullptr);

    // arrow() finds buttons by position, so a child added in front of them shifts its indices and
    // breaks the tests that press arrows.
    ASSERT_EQ(p.transportBar->children.size(), 13u);
    EXPECT_EQ(arrow(0)->text, "|<");
    EXPECT_EQ(arrow(1)->text, "<");
    EXPECT_EQ(p.transportBar->children[2], p.playButton);
    EXPECT_EQ(p.playButton->text, text("sim.play"));
    EXPECT_EQ(arrow(3)->text, ">");
    EXPECT_EQ(arrow(4)->text, ">|");
    // The slider counts half steps per second: its starting value 8 is 8 * 0.5 = 4.0/s.
    EXPECT_EQ(p.speedLabel->text, "4.0/s");
    EXPECT_EQ(p.speedSlider->value(), 8);
    EXPECT_EQ(p.stepLabel->text, text("sim.no_steps"));
    EXPECT_EQ(p.runResultLabel->text, "");
    // The button belongs to the recording view. While it is hidden its size hint is zero, so it
    // leaves no gap in the bar, though its text is already set.
    EXPECT_FALSE(p.recordButton->shown);
    EXPECT_EQ(p.recordButton->sizeHint(), (wy::Size{0, 0}));
    EXPECT_EQ(p.recordButton->text, text("sim.recording"));
    EXPECT_EQ(p.transportBar->children.back(), p.resetButton);
    ASSERT_EQ(p.statusLabels.size(), 3u);
    for (const auto& label : p.statusLabels) EXPECT_EQ(label->text, text("sim.status_idle"));

    EXPECT_TRUE(p.recordingOn);
    EXPECT_EQ(p.currentStep, -1);
    // With no recording shown, the panel and the view both point at the panel's own table. They
    // share it by address, so a change to the table needs no copying to the view.
    EXPECT_EQ(p.shownTable, &p.table);
    EXPECT_EQ(p.waveGrid->view->table, &p.table);
    // The limit of the spin box, not of the program: a script or a truth table can give more
    // steps.
    EXPECT_EQ(p.stepCountSpin->maximum, 4096);
    EXPECT_EQ(p.stateLabel->text, text("sim.state_unchecked"));
}

// The base sizes are 420x220 for the analyzer and 240x140 for the other two, multiplied by the
// scale: at 1.25 they become 525x275 and 300x175. A scale of 0 counts as 1, since it would
// otherwise give docks without a minimum.
TEST(SimPanelScale, MinimumSizesFollowTheUiScale) {
    const struct {
        float scale;
        wy::Size analyzer, signals, output;
    } cases[] = {{2.0f, {840, 440}, {480, 280}, {480, 280}},
                 {1.5f, {630, 330}, {360, 210}, {360, 210}},
                 {1.25f, {525, 275}, {300, 175}, {300, 175}},
                 {0.0f, {420, 220}, {240, 140}, {240, 140}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        quorrel_test::PanelKit kit;
        // Set before the panel is built, because the minimum sizes are read straight after
        // construction.
        kit.skin.uiScale = c.scale;
        DockHost host(kit.ui());
        SimPanel panel(kit.ui(), host);
        EXPECT_EQ(panel.analyzerDock->minimumSize, c.analyzer);
        EXPECT_EQ(panel.signalsDock->minimumSize, c.signals);
        EXPECT_EQ(panel.outputDock->minimumSize, c.output);
    }
}

// Widgets are shared, so the host or a caller can hold them longer than the panel lives. Their
// signals must then no longer reach the destroyed panel or its callbacks.
TEST(SimPanelLifetime, ButtonsThatOutliveThePanelDoNothing) {
    quorrel_test::PanelKit kit;
    DockHost host(kit.ui());
    auto panel = std::make_unique<SimPanel>(kit.ui(), host);
    int runs = 0;
    panel->onRun = [&runs] {
        ++runs;
        return true;
    };
    // These copies keep the button and the view alive past panel.reset(), so the later signals
    // come from live widgets whose panel is gone.
    std::shared_ptr<wy::ui::PushButton> run = panel->runButton;
    std::shared_ptr<editor::WaveView> view = panel->waveGrid->view;
    // Shows that the button works while the panel lives; without this, the silence afterwards
    // would prove nothing.
    click(run);
    EXPECT_EQ(runs, 1);
    panel.reset();
    ASSERT_NE(host.findPanel("sim_analyzer"), nullptr) << "the host keeps the dock";
    click(run);
    view->cursorChanged.emit(2);
    EXPECT_EQ(runs, 1);
    // The table was a member of the panel, so a pointer left in the view would dangle and the next
    // drawing would read freed memory.
    EXPECT_EQ(view->table, nullptr) << "the view lets go of the panel's table";
}

// ---- transport

TEST_F(SimPanelTest, SpeedLabel) {
    // The rate is half the slider value, so 3 gives 1.5/s and 120 gives 60.0/s.
    const struct {
        int value;
        const char* label;
        float rate;
    } cases[] = {{1, "0.5/s", 0.5f}, {3, "1.5/s", 1.5f}, {10, "5.0/s", 5.0f}, {120, "60.0/s", 60.0f}};
    for (const auto& c : cases) {
        p.speedSlider->setValue(c.value);
        EXPECT_EQ(p.speedLabel->text, c.label);
        // Exact comparison of floats is fine here, as halves have an exact binary form.
        EXPECT_EQ(p.stepsPerSecond(), c.rate);
    }
}

TEST_F(SimPanelTest, StepLabelAndSelection) {
    program(2, 1, 16);
    EXPECT_EQ(p.stepLabel->text, tr("sim.step_none", {"16"}));
    // The label counts from zero: with 16 steps the first is step 0 and the last is step 15, so
    // "STEP[3 / 16]" is the fourth one.
    EXPECT_EQ(p.stepLabel->text, "STEP_NONE[16]");
    p.setCurrentStep(3);
    EXPECT_EQ(p.stepLabel->text, "STEP[3 / 16]");
    EXPECT_EQ(p.waveGrid->view->cursorStep, 3);
    EXPECT_EQ(selected, std::vector<int>{3});
    p.setCurrentStep(3);
    p.waveGrid->view->setCursor(3);
    EXPECT_EQ(selected, std::vector<int>{3}) << "selecting the selected step calls nothing";
    // Selection runs both ways. The view's cursor signal sets the panel's step, and the panel sets
    // the view's cursor in turn; the second pass finds the step already selected and must stop
    // there.
    p.waveGrid->view->setCursor(9);
    EXPECT_EQ(p.currentStep, 9) << "the view's cursor selects";
    EXPECT_EQ(selected, (std::vector<int>{3, 9})) << "the echo does not call twice";
    // Too high a step becomes the last one, 99 of 16 giving 15, while a negative one means no step
    // and becomes -1.
    p.setCurrentStep(99);
    EXPECT_EQ(p.currentStep, 15);
    p.setCurrentStep(-5);
    EXPECT_EQ(p.currentStep, -1);
    EXPECT_EQ(p.waveGrid->view->cursorStep, -1);
}

TEST_F(SimPanelTest, NavigationFromNoStepAndAtTheEnds) {
    program(1, 0, 16);
    // With no step selected, moving forward enters at step 0, while moving back or by 0 enters at
    // the last step, 15. From a selected step the result is held between 0 and 15, so the ends do
    // not wrap around and stepping back never returns to "none".
    const struct {
        const char* what;
        int from;
        std::function<void()> act;
        int to;
    } cases[] = {
        {"stepBy 1 from none", -1, [&] { p.stepBy(1); }, 0},
        {"stepBy -1 from none", -1, [&] { p.stepBy(-1); }, 15},
        {"stepBy 0 from none", -1, [&] { p.stepBy(0); }, 15},
        {"stepBy 5", 3, [&] { p.stepBy(5); }, 8},
        {"stepBy past the end", 12, [&] { p.stepBy(100); }, 15},
        {"stepBy before the start", 2, [&] { p.stepBy(-100); }, 0},
        {"< from none", -1, [&] { click(arrow(1)); }, 15},
        {"> from none", -1, [&] { click(arrow(3)); }, 0},
        {"< at 0", 0, [&] { click(arrow(1)); }, 0},
        {"> at the end", 15, [&] { click(arrow(3)); }, 15},
        {"> from 4", 4, [&] { click(arrow(3)); }, 5},
        {"|<", 9, [&] { click(arrow(0)); }, 0},
        {">|", 2, [&] { click(arrow(4)); }, 15},
        {"selectStep clamps", 2, [&] { p.selectStep(40); }, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the starting step in place first, so a case does not depend on where the one before
        // it ended.
        p.setCurrentStep(c.from);
        c.act();
        EXPECT_EQ(p.currentStep, c.to);
    }

    // With no steps there is nothing to select. program() has just emptied the record, so an empty
    // list proves that none of these presses called onStepSelected.
    program(1, 0, 0);
    for (int i : {0, 1, 3, 4}) click(arrow(i));
    p.stepBy(1);
    p.selectStep(0);
    EXPECT_EQ(p.currentStep, -1);
    EXPECT_TRUE(selected.empty());
}

TEST_F(SimPanelTest, ResetButton) {
    click(p.resetButton);
    EXPECT_EQ(status(), text("sim.no_circuit_reset"));
    int resets = 0;
    // The callback is what makes the reset possible. Until it is set, the press just reports that
    // there is no circuit.
    p.onResetCircuit = [&resets] { ++resets; };
    click(p.resetButton);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(status(), text("sim.circuit_reset"));
}

// ---- playback

TEST_F(SimPanelTest, PlayingAnEmptyProgramStaysStopped) {
    // The fixture's panel starts with no circuit and no steps, so the press must leave both the
    // flag and the button text in the stopped state.
    click(p.playButton);
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(status(), text("sim.nothing_to_play"));
    EXPECT_EQ(p.playButton->text, text("sim.play"));
}

TEST_F(SimPanelTest, PlayStartsAtTheFirstStepFromNoneAndFromTheLast) {
    program(1, 0, 5);
    // Step 4 is the last of five. Playing on from it would stop at once, so playback begins again
    // at 0, just as it does when no step is selected.
    for (int from : {-1, 4}) {
        p.setCurrentStep(from);
        click(p.playButton);
        EXPECT_TRUE(p.playing);
        EXPECT_EQ(p.currentStep, 0);
        EXPECT_EQ(p.playButton->text, text("sim.pause"));
        click(p.playButton);
        EXPECT_FALSE(p.playing);
        EXPECT_EQ(p.playButton->text, text("sim.play"));
    }
    p.setCurrentStep(2);
    p.setPlaying(true);
    EXPECT_EQ(p.currentStep, 2) << "from the middle it plays on";
}

// Slider value 10 is 5 steps per second, so a frame of 0.1 s is worth half a step. The fraction
// has to carry over between frames: 0.5, 1.0, 1.5, 2.0 shows steps 0, 1, 1, 2. Dropping it would
// leave playback stuck at step 0.
TEST_F(SimPanelTest, TenHalfStepsPerSecondAdvanceEverySecondFrameOfATenth) {
    program(1, 0, 16);
    p.speedSlider->setValue(10);
    p.setPlaying(true);
    std::vector<int> steps;
    for (int i = 0; i < 8; ++i) {
        frame(100ms);
        steps.push_back(p.currentStep);
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4}));
    // The clock has not moved since the last frame, so this update adds no time and the step
    // stays.
    p.updatePlayback();
    EXPECT_EQ(p.currentStep, 4) << "no time, no step";
}

// At 60 steps per second, 2 s would be 120 steps, but the frame counts as 0.25 s: 60 * 0.25 = 15.
// The program has 40 steps so that step 15 comes from this limit and not from the end of the
// program.
TEST_F(SimPanelTest, ALateFrameAdvancesAtMostAQuarterSecond) {
    program(1, 0, 40);
    p.speedSlider->setValue(120);
    p.setPlaying(true);
    frame(2s);
    EXPECT_EQ(p.currentStep, 15);
    EXPECT_TRUE(p.playing);
}

TEST_F(SimPanelTest, PlaybackStopsOnTheLastStep) {
    program(1, 0, 16);
    p.speedSlider->setValue(120);
    p.setCurrentStep(10);
    p.setPlaying(true);
    frame(50ms); // 3 steps
    EXPECT_EQ(p.currentStep, 13);
    // Three more steps from 13 would be 16, past the last step 15. The step is held at 15 and
    // playback stops in the same frame.
    frame(50ms);
    EXPECT_EQ(p.currentStep, 15);
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(status(), text("sim.last_step"));
    EXPECT_EQ(p.playButton->text, text("sim.play"));
    // A frame after the stop must not move the step or start the program over.
    frame(50ms);
    EXPECT_EQ(p.currentStep, 15);
}

TEST_F(SimPanelTest, PlaybackStopsWhenTheProgramEmpties) {
    program(1, 0, 16);
    p.setPlaying(true);
    // Resizing the table directly goes around setStepCount(), so the panel gets no notice.
    // updatePlayback() has to look at the table's own count before it moves the step.
    p.table.resize(0); // emptied behind the panel's back
    frame(1s);
    EXPECT_FALSE(p.playing);
}

// ---- confirmation

TEST_F(SimPanelTest, ConfirmingButtonsArmDisarmAndAct) {
    program(2, 0, 4);
    // The first press arms the button: it records which confirmation is pending, turns the
    // button's text into a question and asks in the status line. The steps stay until the second
    // press.
    click(p.clearButton);
    EXPECT_EQ(p.pendingConfirm, SimPanel::ConfirmClear);
    EXPECT_EQ(p.clearButton->text, text("sim.clear_all_q"));
    EXPECT_EQ(status(), "Discard every step? Press again to confirm.");
    EXPECT_EQ(p.table.steps, 4u);

    // Sending to the signals editor asks first when there is a script to lose; with an empty
    // editor it would act at once.
    p.setSignalsText("01\n");
    p.onCheckState = [] { return std::pair<std::string, std::string>("comb", "no state"); };
    click(p.checkStateButton);
    EXPECT_EQ(p.stateLabel->text, "comb");
    click(p.clearButton);
    // One confirmation can be pending at a time. Arming this button therefore disarms the clear
    // button and gives it back its normal text.
    click(p.toSignalsButton);
    EXPECT_EQ(p.pendingConfirm, SimPanel::ConfirmToSignals);
    EXPECT_EQ(p.toSignalsButton->text, text("sim.overwrite_q"));
    EXPECT_EQ(p.clearButton->text, text("sim.clear"));
    EXPECT_EQ(p.stateLabel->text, "comb") << "a confirmation changes no state text";
    EXPECT_EQ(status(), "Replace the script? Press again to confirm.");

    // Play, the speed and the cursor leave it armed.
    click(p.playButton);
    frame(300ms);
    click(p.playButton);
    p.speedSlider->setValue(30);
    p.waveGrid->view->setCursor(1);
    EXPECT_EQ(p.pendingConfirm, SimPanel::ConfirmToSignals);

    // The second press acts. The script becomes the program's four steps of two low inputs, one
    // line per step, and the button's own text returns.
    click(p.toSignalsButton);
    EXPECT_EQ(p.pendingConfirm, SimPanel::NoConfirm);
    EXPECT_EQ(p.signalsText(), "00\n00\n00\n00\n");
    EXPECT_EQ(p.toSignalsButton->text, text("sim.to_signals"));

    // Arms and then confirms in two presses, as the earlier clear question was given up when the
    // other button was armed.
    click(p.clearButton);
    click(p.clearButton);
    EXPECT_EQ(p.table.steps, 0u);
    EXPECT_EQ(status(), text("sim.cleared"));
}

TEST_F(SimPanelTest, TypingInTheSignalsEditorDisarmsReplaceTheWaves) {
    program(2, 0, 3);
    p.setSignalsText("11\n");
    // The program has three steps that would be lost, so the first press asks.
    click(p.toAnalyzerButton);
    EXPECT_EQ(p.pendingConfirm, SimPanel::ConfirmToAnalyzer);
    EXPECT_EQ(p.toAnalyzerButton->text, text("sim.overwrite_q"));
    EXPECT_EQ(status(), "Replace the waves? Press again to confirm.");
    // The edit changes the text, and the test then sends textChanged itself. The question was
    // about the script as it stood, so a changed script must not be sent by a press meant for the
    // old one.
    p.signalsEdit->insertBytes(0, "0", 1);
    p.signalsEdit->textChanged.emit(p.signalsEdit->text);
    EXPECT_EQ(p.pendingConfirm, SimPanel::NoConfirm);
    EXPECT_EQ(p.toAnalyzerButton->text, text("sim.to_analyzer"));
    EXPECT_EQ(p.table.steps, 3u);
}

TEST_F(SimPanelTest, ActionsThatCancelAPendingConfirmation) {
    program(2, 1, 4);
    int resets = 0;
    p.onResetCircuit = [&resets] { ++resets; };
    // Several of these have no callback set and are refused, such as run, load and check state.
    // They still cancel, so the cancelling cannot depend on whether the action succeeds.
    const struct {
        const char* what;
        std::function<void()> act;
    } cancels[] = {
        {"|<", [&] { click(arrow(0)); }},
        {"<", [&] { click(arrow(1)); }},
        {">", [&] { click(arrow(3)); }},
        {">|", [&] { click(arrow(4)); }},
        {"record", [&] { click(p.recordButton); }},
        {"run", [&] { click(p.runButton); }},
        {"reset", [&] { click(p.resetButton); }},
        {"load", [&] { click(p.loadButton); }},
        {"save signals", [&] { click(p.saveScriptButton); }},
        {"save output", [&] { click(p.saveOutputButton); }},
        {"check state", [&] { click(p.checkStateButton); }},
        {"send to output", [&] { click(p.toOutputButton); }},
        {"truth table", [&] { click(p.truthTableButton); }},
        {"step count", [&] { p.setStepCount(4); }}, // unchanged count: still cancels
        {"wave edit", [&] { p.waveGrid->view->edited.emit(); }},
        {"language", [&] { p.retranslate(); }},
    };
    for (const auto& c : cancels) {
        SCOPED_TRACE(c.what);
        // Brings the panel back to two inputs, four steps and no question before the next case.
        // The step count is set just when it differs.
        p.cancelConfirmation();
        p.setCircuit(2, 1, {}, {});
        if (p.table.steps != 4) p.setStepCount(4);
        click(p.clearButton);
        ASSERT_EQ(p.pendingConfirm, SimPanel::ConfirmClear);
        c.act();
        EXPECT_EQ(p.pendingConfirm, SimPanel::NoConfirm);
        EXPECT_EQ(p.clearButton->text, text("sim.clear"));
        // Holds for the truth table case as well, as two inputs give 2 * 2 = 4 steps.
        EXPECT_EQ(p.table.steps, 4u) << "nothing cleared";
    }
}

// ---- analyzer

TEST_F(SimPanelTest, CircuitNamesTruthTableAndSendToSignals) {
    p.setCircuit(3, 1, {}, {});
    // Missing names are filled in from the position, starting at 0.
    EXPECT_EQ(p.inputNames, (std::vector<std::string>{"in0", "in1", "in2"}));
    EXPECT_EQ(p.outputNames, std::vector<std::string>{"out0"});
    EXPECT_EQ(p.waveGrid->view->inputNames, p.inputNames);
    EXPECT_EQ(p.waveGrid->view->outputNames, p.outputNames);
    EXPECT_EQ(programChanges, 1);
    EXPECT_EQ(status(), text("sim.status_idle")) << "no steps, nothing to report";

    click(p.truthTableButton);
    ASSERT_EQ(p.table.steps, 8u);
    // Input 0 is the lowest bit of the step number: step 5 is binary 101, so inputs 0, 1 and 2 are
    // 1, 0 and 1.
    EXPECT_EQ(p.table.input(5, 0), 1);
    EXPECT_EQ(p.table.input(5, 1), 0);
    EXPECT_EQ(p.table.input(5, 2), 1);
    EXPECT_FALSE(p.table.hasExpectations());
    EXPECT_EQ(p.currentStep, 0);
    EXPECT_EQ(status(), tr("sim.generated_steps", {"8"}));
    EXPECT_EQ(p.stepCountSpin->value, 8);
    EXPECT_EQ(programChanges, 2);

    // One press is enough, since the signals editor is still empty.
    click(p.toSignalsButton);
    // Input 0 is written leftmost, so step 1 reads "100" and not "001".
    EXPECT_EQ(p.signalsText(), "000\n100\n010\n110\n001\n101\n011\n111\n");
    EXPECT_EQ(status(), "Sent 8 step(s) to the Signals panel.");
    EXPECT_TRUE(p.isPanelShown(SimPanel::Signals));
}

TEST_F(SimPanelTest, TruthTableRefusals) {
    click(p.truthTableButton);
    EXPECT_EQ(status(), text("sim.no_circuit_built"));

    program(24, 1, 6);
    // A mark in the table: if the refused truth table had rewritten the inputs at all, it would be
    // gone.
    p.table.setInput(2, 3, 1);
    click(p.truthTableButton);
    EXPECT_EQ(status(), "24 inputs is too many to enumerate.");
    EXPECT_EQ(p.table.steps, 6u) << "the program stays as it was";
    EXPECT_EQ(p.table.input(2, 3), 1);
    EXPECT_EQ(programChanges, 0);

    // Twenty inputs are still accepted and give 2^20 = 1048576 steps. The spin box shows its
    // maximum of 4096, which must not shorten the table.
    program(20, 0, 0);
    click(p.truthTableButton);
    EXPECT_EQ(p.table.steps, 1u << 20);
    EXPECT_EQ(p.stepCountSpin->value, 4096);
}

TEST_F(SimPanelTest, NothingToSendOrReport) {
    click(p.toSignalsButton);
    EXPECT_EQ(status(), "There are no waves to send.");
    click(p.toOutputButton);
    EXPECT_EQ(status(), "There are no waves to report.");
    // A refused report must not open the output dock either.
    EXPECT_FALSE(p.isPanelShown(SimPanel::Output));
}

TEST_F(SimPanelTest, StepCount) {
    program(2, 1, 10);
    p.setCurrentStep(7);
    // Shortening to four steps leaves step 7 outside the program, so the selection moves to the
    // new last step, 3.
    p.stepCountSpin->setValue(4);
    EXPECT_EQ(p.table.steps, 4u);
    EXPECT_EQ(p.currentStep, 3);
    EXPECT_EQ(status(), tr("sim.program_now", {"4"}));
    EXPECT_EQ(programChanges, 1);

    p.setStepCount(6);
    EXPECT_EQ(p.table.input(5, 0), 0);
    // An undriven expectation means that nothing is compared at that step, so added steps cannot
    // turn into mismatches.
    EXPECT_EQ(p.table.expected(5, 0), morl::SignalUndriven) << "new steps expect nothing";
    EXPECT_EQ(p.currentStep, 3);

    p.setPlaying(true);
    // Emptying the program has to end playback and drop the selection, as no valid step is left.
    p.stepCountSpin->setValue(0);
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.currentStep, -1);
    EXPECT_EQ(p.stepLabel->text, text("sim.no_steps"));

    // A negative count is taken as 0; turned into the table's unsigned count as it is, it would
    // become a huge number.
    p.setStepCount(-3);
    EXPECT_EQ(p.table.steps, 0u);
}

// The spin box tops out at 4096 and shows that for 5000 steps. If its limited value were taken
// back as a wish of the user, the program would lose 904 steps.
TEST_F(SimPanelTest, AProgramLongerThanTheSpinBoxKeepsItsSteps) {
    p.setCircuit(1, 0, {}, {});
    std::string source;
    for (int i = 0; i < 5000; ++i) source += (i % 2 ? "1\n" : "0\n");
    p.setSignalsText(source);
    click(p.toAnalyzerButton);
    ASSERT_EQ(p.table.steps, 5000u);
    EXPECT_EQ(p.stepCountSpin->value, 4096);
    p.setCurrentStep(4999);
    // A refresh of the labels and the spin box, the moment at which the limited value could find
    // its way back into the table.
    p.updateStatus();
    EXPECT_EQ(p.table.steps, 5000u);
    EXPECT_EQ(p.stepLabel->text, "STEP[4999 / 5000]");
}

TEST_F(SimPanelTest, ACircuitChangeKeepsTheProgramByPosition) {
    p.setCircuit(2, 1, {}, {});
    p.setStepCount(5);
    // Marks in the last step's second input and in step 3's expectation, to show that values stay
    // at the same step and position when an input is added.
    p.table.setInput(4, 1, 1);
    p.table.setExpected(3, 0, 1);
    programChanges = 0;
    p.setCircuit(3, 1, {}, {});
    ASSERT_EQ(p.table.steps, 5u);
    EXPECT_EQ(p.table.input(4, 1), 1);
    EXPECT_EQ(p.table.expected(3, 0), 1);
    // The added third input starts low in all five steps.
    for (std::uint32_t s = 0; s < 5; ++s) EXPECT_EQ(p.table.input(s, 2), 0);
    // The arguments are the old input count, the new one and the number of steps kept.
    EXPECT_EQ(status(), tr("sim.circuit_changed", {"2", "3", "5"}));
    EXPECT_EQ(programChanges, 1);

    p.setStatus("marker");
    // The same interface twice, first with the default names left out and then with them spelled
    // out. Neither counts as a change.
    p.setCircuit(3, 1, {}, {});
    p.setCircuit(3, 1, {"in0", "in1", "in2"}, {"out0"});
    EXPECT_EQ(status(), "marker");
    EXPECT_EQ(programChanges, 1);

    p.setCircuit(3, 1, {"a", "b", "c"}, {"y"});
    EXPECT_EQ(p.waveGrid->view->inputNames, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(p.waveGrid->view->outputNames, std::vector<std::string>{"y"});
    EXPECT_EQ(status(), "marker");
    EXPECT_EQ(programChanges, 1) << "a rename only renames";

    p.setCurrentStep(4);
    // A narrower circuit drops the extra columns, but the steps and the selected step stay.
    p.setCircuit(1, 0, {}, {});
    EXPECT_EQ(p.table.inputs, 1u);
    EXPECT_EQ(p.table.outputs, 0u);
    EXPECT_EQ(p.table.steps, 5u);
    EXPECT_EQ(p.currentStep, 4);
}

TEST_F(SimPanelTest, WaveEdit) {
    program(2, 1, 4);
    p.table.setExpected(0, 0, 1);
    p.onRun = [] { return true; };
    p.run();
    // Without a valid run beforehand, the checks below would hold even if an edit did nothing.
    ASSERT_TRUE(p.ranValid);
    // The outputs belong to the waves as they were when run, so an edit withdraws the verdict. It
    // is also the one program change counted here: running is none.
    p.waveGrid->view->edited.emit();
    EXPECT_FALSE(p.ranValid);
    EXPECT_EQ(p.runResultLabel->text, text("sim.not_run"));
    EXPECT_EQ(status(), text("sim.waves_edited"));
    EXPECT_EQ(programChanges, 1);
}

// ---- the recording

TEST_F(SimPanelTest, TheRecordingIsShownReadOnly) {
    program(2, 1, 3);
    morl::SignalTable recording;
    // The recording lives outside the panel, which shows it through a pointer. It must stay alive
    // for as long as it is shown.
    recording.reset(2, 1);
    recording.resize(7);
    p.setCurrentStep(1);
    click(p.clearButton); // armed
    // Switching tables drops the selected step and the armed question, since both referred to the
    // other table, and reports one program change.
    p.setShownTable(&recording);
    EXPECT_EQ(p.shownTable, &recording);
    EXPECT_EQ(p.waveGrid->view->table, &recording);
    EXPECT_TRUE(p.waveGrid->view->recording);
    EXPECT_TRUE(p.recordButton->shown);
    EXPECT_EQ(p.currentStep, -1);
    EXPECT_EQ(p.pendingConfirm, SimPanel::NoConfirm);
    EXPECT_EQ(status(), "Analyzer is showing the Lua Sim recording. One column per settle.");
    EXPECT_EQ(programChanges, 1);

    p.setStatus("marker");
    // Showing the table that is already shown does nothing, so a repeated call cannot wipe the
    // status or report a change.
    p.setShownTable(&recording);
    EXPECT_EQ(status(), "marker") << "only a switch works";
    EXPECT_EQ(programChanges, 1);

    // Three ways to replace the program: a step count, a truth table and a script. While the
    // recording is shown they are refused on the first press, with no question, and the program
    // keeps its three steps.
    for (auto act :
         std::vector<std::function<void()>>{[&] { p.setStepCount(9); }, [&] { click(p.truthTableButton); },
                                            [&] {
                                                p.setSignalsText("10\n");
                                                click(p.toAnalyzerButton);
                                            }}) {
        p.setStatus("marker");
        act();
        EXPECT_EQ(status(), text("sim.edits_stimulus"));
        EXPECT_EQ(p.table.steps, 3u);
    }

    // A null pointer means the panel's own program, not an empty view.
    p.setShownTable(nullptr);
    EXPECT_EQ(p.shownTable, &p.table);
    EXPECT_FALSE(p.waveGrid->view->recording);
    EXPECT_FALSE(p.recordButton->shown);
    EXPECT_EQ(p.currentStep, -1);
    EXPECT_EQ(status(), "Analyzer is showing the stimulus program.");
}

TEST_F(SimPanelTest, ClearingTheRecording) {
    morl::SignalTable recording;
    recording.reset(1, 1);
    recording.resize(4);
    p.setShownTable(&recording);
    // Clearing a recording is left to onClearRecording; until it is set there is nothing the panel
    // could clear.
    click(p.clearButton);
    EXPECT_EQ(status(), text("sim.nothing_recording"));

    int clears = 0;
    // The owner of the recording empties it here. The panel does not resize a table that is not
    // its own.
    p.onClearRecording = [&] {
        ++clears;
        recording.resize(0);
    };
    click(p.clearButton);
    EXPECT_EQ(clears, 1) << "a running recording is cleared at once";
    EXPECT_EQ(status(), text("sim.trace_cleared_recording"));

    // Puts steps back, so that the paused recording below has something to lose and the clear
    // button asks.
    recording.resize(4);
    std::vector<bool> toggles;
    p.onRecordingToggled = [&](bool on) { toggles.push_back(on); };
    click(p.recordButton);
    EXPECT_FALSE(p.recordingOn);
    EXPECT_EQ(p.recordButton->text, text("sim.record_off"));
    EXPECT_EQ(status(), text("sim.recording_paused"));
    // While recording runs, new steps follow a clear. A paused one with steps would stay empty, so
    // the first press asks and leaves the count at 1.
    click(p.clearButton);
    EXPECT_EQ(clears, 1) << "a paused recording with steps asks first";
    EXPECT_EQ(status(), text("sim.recording_paused_warn") + " Press again to confirm.");
    EXPECT_EQ(p.clearButton->text, text("sim.clear_all_q"));
    click(p.clearButton);
    EXPECT_EQ(clears, 2);
    EXPECT_EQ(status(), text("sim.trace_cleared_paused"));
    // The confirmed clear emptied the table, so the same button in the same paused state now acts
    // on one press and the count goes from 2 to 3.
    click(p.clearButton);
    EXPECT_EQ(clears, 3) << "an empty paused recording is cleared at once";

    click(p.recordButton);
    EXPECT_TRUE(p.recordingOn);
    EXPECT_EQ(p.recordButton->text, text("sim.recording"));
    EXPECT_EQ(status(), text("sim.recording_resumed"));
    EXPECT_EQ(toggles, (std::vector<bool>{false, true}));
}

TEST_F(SimPanelTest, TheRecordButtonWithoutItsCallback) {
    // With nobody to take the change, the flag stays on, so the button does not claim a pause that
    // did not happen.
    click(p.recordButton);
    EXPECT_TRUE(p.recordingOn);
    EXPECT_EQ(status(), text("sim.recording_luasim_only"));
}

TEST_F(SimPanelTest, RecordingSentToSignalsAndOutput) {
    morl::SignalTable recording;
    recording.reset(2, 1);
    p.setShownTable(&recording);
    click(p.toSignalsButton);
    EXPECT_EQ(status(), "Nothing recorded yet.");
    click(p.toOutputButton);
    EXPECT_EQ(status(), "Nothing recorded yet.");

    recording.resize(3);
    recording.setInput(1, 0, 1);
    recording.setOutput(1, 0, 1);
    // The recording was changed directly, which the panel cannot see, so it has to be told.
    p.refreshRecording();
    click(p.toSignalsButton);
    // The inputs alone are sent. The recorded outputs are left out, so they do not become
    // expectations of the replayed program.
    EXPECT_EQ(p.signalsText(), "00\n10\n00\n");
    EXPECT_EQ(status(), "Sent 3 recorded step(s) to Signals as a replayable program.");
    click(p.toOutputButton);
    EXPECT_TRUE(p.isPanelShown(SimPanel::Output));
    // Here the outputs do appear: a line holds the step's inputs, " - " and its outputs.
    EXPECT_EQ(p.outputEdit->text, "00 - 0\n10 - 1\n00 - 0\n");
    EXPECT_EQ(status(), tr("sim.reported_steps", {"3"}));
}

// ---- signals program

TEST_F(SimPanelTest, SendingASignalsProgramToTheAnalyzer) {
    p.setCircuit(2, 1, {"a", "b"}, {"y"});
    // In a line the inputs come first and the expected outputs after the dash: "01-1" sets a to 0
    // and b to 1 and expects y to be 1. Spaces around the dash are optional.
    p.setSignalsText("01-1\n11-0\n");
    click(p.toAnalyzerButton);
    ASSERT_EQ(p.table.steps, 2u);
    EXPECT_EQ(p.signalsHint->text, "2 step(s), 2 input(s).");
    EXPECT_EQ(status(), tr("sim.sent_steps", {"2"}));
    EXPECT_TRUE(p.isPanelShown(SimPanel::Analyzer));
    EXPECT_EQ(p.currentStep, 0);
    EXPECT_EQ(p.table.input(0, 1), 1);
    EXPECT_EQ(p.table.expected(1, 0), 0);
    EXPECT_EQ(p.waveGrid->view->inputNames, (std::vector<std::string>{"a", "b"}));
    // One change comes from setCircuit() and one from the send.
    EXPECT_EQ(programChanges, 2);
    EXPECT_EQ(p.runResultLabel->text, text("sim.not_run"));
}

TEST_F(SimPanelTest, WithoutACircuitTheTextGivesTheInputCount) {
    p.setSignalsText("; note\n0x1\n01\n");
    click(p.toAnalyzerButton);
    EXPECT_EQ(p.table.inputs, 3u);
    EXPECT_EQ(p.table.steps, 1u);
    EXPECT_EQ(p.table.input(0, 1), morl::SignalUndriven);
    EXPECT_EQ(p.signalsHint->text, "line 3: inputs: expected 3 values, found 2");
    EXPECT_EQ(p.waveGrid->view->inputNames, (std::vector<std::string>{"in0", "in1", "in2"}));
    EXPECT_TRUE(p.inputNames.empty()) << "a send renames the view's rows only";
}

TEST(SimPanelInputs, CountingStopsAtCommentsAndTheExpectations) {
    // Without a circuit the first line that has an input value decides. A comment or blank line is
    // passed over, and so is "-11", which has nothing before its dash. Underscores and spaces do
    // not count, while x and Z do: "1_0 ; 111" has two inputs and "1 x Z" three.
    const struct {
        const char* source;
        std::uint32_t inputs;
    } cases[] = {
        {"# 0101\n10\n", 2}, {"-11\n101\n", 3}, {"1_0 ; 111\n", 2}, {"\n\n  1 x Z\n", 3}, {"0 -\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // A fresh panel per case, so that neither a circuit nor steps from an earlier case are
        // present when the inputs are counted.
        quorrel_test::PanelKit kit;
        DockHost host(kit.ui());
        SimPanel panel(kit.ui(), host);
        panel.setSignalsText(c.source);
        panel.sendToAnalyzer();
        EXPECT_EQ(panel.table.inputs, c.inputs);
    }
}

TEST_F(SimPanelTest, SignalsFailures) {
    // In order: blank text, comments without values, one faulty line, and one good line followed
    // by three faulty ones. The last shows the first error and counts the other two, and still
    // sends the good step. The third expects 0 outputs, as no circuit has given any.
    const struct {
        const char* source;
        std::string hint;
        std::string status;
    } cases[] = {
        {" \t\r\n\n", text("sim.signals_hint"), text("sim.script_empty")},
        {"; only\n# comments\n", text("sim.signals_hint"), text("sim.no_inputs")},
        {"01 - 1\n", "line 1: expected outputs: expected 0 values, found 1", text("sim.nothing_to_send")},
        {"01\n0\n1\n011\n", "line 2: inputs: expected 2 values, found 1  (+2 more)",
         tr("sim.sent_steps", {"1"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Put back before each case, so that no case passes on the hint left by the one before.
        p.signalsHint->setText(text("sim.signals_hint"));
        p.setSignalsText(c.source);
        click(p.toAnalyzerButton);
        EXPECT_EQ(p.signalsHint->text, c.hint);
        EXPECT_EQ(status(), c.status);
    }
    ASSERT_EQ(p.table.steps, 1u);
    p.setSignalsText("01 - 1\n");
    // The last case left one step in the table, so the first press asks and the second one tries
    // to send.
    click(p.toAnalyzerButton);
    click(p.toAnalyzerButton);
    EXPECT_EQ(status(), text("sim.nothing_to_send"));
    EXPECT_EQ(p.table.steps, 1u) << "nothing parsed keeps the program";
    EXPECT_EQ(p.table.inputs, 2u);
}

TEST_F(SimPanelTest, LoadAndSave) {
    p.setSignalsText("10\n");
    click(p.loadButton);
    EXPECT_EQ(status(), text("sim.no_file_access"));
    click(p.saveScriptButton);
    EXPECT_EQ(status(), text("sim.no_file_access"));

    std::function<void(const std::string&)> pending;
    // The answer comes through the done function. The test stores it and calls it after the click
    // has returned, the way a file dialog answers later.
    p.onOpenScript = [&](std::function<void(const std::string&)> done) { pending = std::move(done); };
    std::vector<std::string> saved;
    p.onSaveScript = [&](const std::string& s) { saved.push_back(s); };
    click(p.loadButton);
    ASSERT_TRUE(pending);
    pending("01\n11\n");
    EXPECT_EQ(p.signalsText(), "01\n11\n");
    EXPECT_EQ(p.table.steps, 0u) << "a load does not send";
    EXPECT_TRUE(p.isPanelShown(SimPanel::Signals));
    EXPECT_EQ(status(), text("sim.loaded"));

    // Blank text is refused before the callback is reached, so no empty file is written.
    p.setSignalsText("  \n\t\n");
    click(p.saveScriptButton);
    EXPECT_EQ(status(), text("sim.script_empty"));
    EXPECT_TRUE(saved.empty());
    p.setSignalsText(" 0 1 ;x\r\n");
    click(p.saveScriptButton);
    // The text is passed on untouched, with its spaces, comment and "\r\n".
    EXPECT_EQ(saved, std::vector<std::string>{" 0 1 ;x\r\n"}) << "as typed";
}

// ---- run and output

class SimPanelRunTest : public SimPanelTest {
protected:
    // Four steps with the expectations 1, 1, none and 0, so a run compares three values. The table
    // is empty before the send, so no confirmation is in the way.
    SimPanelRunTest() {
        p.setCircuit(1, 1, {}, {});
        p.setSignalsText("0 - 1\n1 - 1\n0\n1 - 0\n");
        p.sendToAnalyzer();
        // Stands in for the circuit by writing the values of produced into output 0. at() throws
        // if the program grows longer than produced.
        p.onRun = [this] {
            ++runs;
            for (std::uint32_t s = 0; s < p.table.steps; ++s) p.table.setOutput(s, 0, produced.at(s));
            return true;
        };
        programChanges = 0;
    }
    int runs = 0;
    // Against the expectations 1, 1, none, 0 this matches at steps 0 and 3 and misses at step 1;
    // step 2 is not compared.
    std::vector<std::uint8_t> produced{1, 0, 1, 0};
};

TEST_F(SimPanelRunTest, ARunReportsMatchedAndComparedValues) {
    EXPECT_EQ(p.runResultLabel->text, text("sim.not_run"));
    EXPECT_FALSE(p.waveGrid->view->showMismatches) << "outputs that never ran are no mismatches";
    click(p.runButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(p.ranValid);
    EXPECT_TRUE(p.waveGrid->view->showMismatches);
    EXPECT_EQ(p.currentStep, 3) << "the cursor on the last step, which the circuit holds";
    EXPECT_EQ(p.waveGrid->view->cursorStep, 3);
    // The arguments are the steps run, the values matched and the values compared: 4, 2 and 3,
    // which leaves one mismatch.
    EXPECT_EQ(status(), tr("sim.ran_with_assertions", {"4", "2", "3"}));
    EXPECT_EQ(p.runResultLabel->text, tr("sim.mismatch_one", {"1"}));

    // Step 2 changes to 0 as well, which makes no difference because it expects nothing: three of
    // three match.
    produced = {1, 1, 0, 0};
    click(p.runButton);
    EXPECT_EQ(status(), tr("sim.ran_with_assertions", {"4", "3", "3"}));
    EXPECT_EQ(p.runResultLabel->text, tr("sim.passed", {"3"}));

    // The three expected values 1, 1 and 0 are all missed, which takes the plural text.
    produced = {0, 0, 0, 1};
    click(p.runButton);
    EXPECT_EQ(p.runResultLabel->text, tr("sim.mismatch_many", {"3"}));

    p.table.setInput(0, 0, 1);
    p.waveGrid->view->edited.emit();
    EXPECT_EQ(p.runResultLabel->text, text("sim.not_run"));
    EXPECT_FALSE(p.waveGrid->view->showMismatches);
}

TEST_F(SimPanelRunTest, ARunWithoutExpectations) {
    p.setSignalsText("0\n1\n1\n0\n");
    // Two presses, since the fixture's program is in the waves and has to be confirmed away.
    click(p.toAnalyzerButton);
    click(p.toAnalyzerButton);
    ASSERT_FALSE(p.table.hasExpectations());
    click(p.runButton);
    EXPECT_EQ(status(), tr("sim.ran_steps", {"4"}));
    // With nothing to compare, the verdict stays blank and does not claim a pass.
    EXPECT_EQ(p.runResultLabel->text, "");
}

TEST_F(SimPanelRunTest, NothingRunReportsNoSuccess) {
    // False means that nothing was run. The panel must then keep the result invalid and the
    // verdict at "not run", even though the callback was called.
    p.onRun = [this] {
        ++runs;
        return false;
    };
    click(p.runButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(status(), text("sim.no_circuit_run"));
    EXPECT_FALSE(p.ranValid);
    EXPECT_EQ(p.runResultLabel->text, text("sim.not_run"));

    // A missing callback is treated like one that returns false.
    p.onRun = nullptr;
    click(p.runButton);
    EXPECT_EQ(status(), text("sim.no_circuit_run"));
}

TEST_F(SimPanelRunTest, TheOutputTextAndItsSave) {
    p.showPanel(SimPanel::Output);
    // Before a run the outputs stand as 0 in the table, so the text shows them although no circuit
    // produced them.
    EXPECT_EQ(p.outputEdit->text, "0 - 0\n1 - 0\n0 - 0\n1 - 0\n");
    EXPECT_TRUE(p.outputEdit->readOnly);
    // The dock is in view, so the run rebuilds its text at once.
    click(p.runButton);
    EXPECT_EQ(p.outputEdit->text, "0 - 1\n1 - 0\n0 - 1\n1 - 0\n");

    click(p.toOutputButton);
    EXPECT_EQ(status(), tr("sim.reported_simple", {"4"}));

    click(p.saveOutputButton);
    EXPECT_EQ(status(), text("sim.no_file_access"));
    std::vector<std::string> saved;
    p.onSaveScript = [&](const std::string& s) { saved.push_back(s); };
    p.setStatus("marker");
    click(p.saveOutputButton);
    EXPECT_EQ(saved, std::vector<std::string>{"0 - 1\n1 - 0\n0 - 1\n1 - 0\n"});
    // After a save the panel writes no status of its own, so a message set by the callback would
    // not be overwritten.
    EXPECT_EQ(status(), "marker") << "the save reports itself";

    p.table.setInput(0, 0, 1);
    p.waveGrid->view->edited.emit();
    // An edit withdraws the verdict but does not clear the outputs, so the text mixes new inputs
    // with the values of the last run.
    EXPECT_EQ(p.outputEdit->text, "1 - 1\n1 - 0\n0 - 1\n1 - 0\n") << "earlier outputs beside new inputs";
    click(p.toOutputButton);
    EXPECT_EQ(status(), text("sim.not_run_yet"));
    // The save still goes through, as the second entry in saved shows; the status adds that these
    // outputs are not from a run of the current waves.
    click(p.saveOutputButton);
    EXPECT_EQ(status(), text("sim.saved_not_run"));
    EXPECT_EQ(saved.size(), 2u);

    p.setStepCount(0);
    click(p.saveOutputButton);
    EXPECT_EQ(status(), text("sim.nothing_to_save"));
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(SimPanelRunTest, AHiddenOutputIsRebuiltWhenItComesIntoView) {
    ASSERT_FALSE(p.isPanelShown(SimPanel::Output));
    // While the dock is hidden, a run just marks the text as stale, which spares building it for
    // nobody.
    click(p.runButton);
    EXPECT_TRUE(p.outputStale());
    EXPECT_EQ(p.outputEdit->text, "") << "not built while nobody sees it";
    std::vector<std::string> saved;
    p.onSaveScript = [&](const std::string& s) { saved.push_back(s); };
    // Saving takes its lines from the table and not from the editor, which is still empty here.
    click(p.saveOutputButton);
    EXPECT_EQ(saved, std::vector<std::string>{"0 - 1\n1 - 0\n0 - 1\n1 - 0\n"});

    p.setStepCount(2);
    EXPECT_TRUE(p.outputStale());
    // Shown through the host, not through the panel's showPanel(), so the rebuild has to hang on
    // the dock coming into view and not on one method of the panel.
    host.showPanel(p.outputDock.get(), 3); // a layout or a tab, not the panel
    EXPECT_FALSE(p.outputStale());
    EXPECT_EQ(p.outputEdit->text, "0 - 1\n1 - 0\n");
}

TEST_F(SimPanelTest, RunTextOfTwoInputsAndOneOutput) {
    p.setCircuit(2, 1, {}, {});
    p.setSignalsText("01\n");
    click(p.toAnalyzerButton);
    p.onRun = [this] {
        p.table.setOutput(0, 0, 1);
        return true;
    };
    click(p.runButton);
    p.showPanel(SimPanel::Output);
    EXPECT_EQ(p.outputEdit->text, "01 - 1\n");
}

// No circuit is set, so there are no outputs and the lines end after the inputs, without a dash.
TEST_F(SimPanelTest, RunTextWithoutOutputs) {
    p.setSignalsText("01\n1z\n");
    click(p.toAnalyzerButton);
    p.showPanel(SimPanel::Output);
    EXPECT_EQ(p.outputEdit->text, "01\n1z\n");
}

TEST_F(SimPanelTest, AGrowingRecordingAppendsItsNewLines) {
    morl::SignalTable recording;
    recording.reset(2, 2);
    p.showPanel(SimPanel::Output);
    p.setShownTable(&recording);
    // Adds steps at the end and fills those alone, so the lines already in the editor stay right.
    // The outputs run through 0, 1 and 2.
    auto grow = [&](std::uint32_t by) {
        const std::uint32_t from = recording.steps;
        recording.resize(from + by);
        for (std::uint32_t s = from; s < recording.steps; ++s) {
            recording.setInput(s, s % 2, 1);
            recording.setOutput(s, 1, std::uint8_t(s % 3));
        }
    };
    grow(3);
    // True says that the recording has just grown, so the new lines can be added to the text. The
    // result must equal a text built from scratch.
    p.refreshRecording(true);
    EXPECT_EQ(p.outputEdit->text, recording.toRunText());
    grow(5);
    p.refreshRecording(true);
    EXPECT_EQ(p.outputEdit->text, recording.toRunText());
    // Changes the first line, which adding lines at the end would miss. Passing false has the
    // whole text built again.
    recording.setInput(0, 0, 2); // a change that is not growth
    p.refreshRecording(false);
    EXPECT_EQ(p.outputEdit->text, recording.toRunText());

    p.hidePanel(SimPanel::Output);
    grow(2);
    // Growth while the dock is hidden marks the text stale, and showing the dock catches up on the
    // missed lines.
    p.refreshRecording(true);
    EXPECT_TRUE(p.outputStale());
    p.showPanel(SimPanel::Output);
    EXPECT_EQ(p.outputEdit->text, recording.toRunText());

    p.setShownTable(nullptr);
    // The panel's own program is shown again and has no steps. A refresh for the recording must
    // not put its lines back.
    p.refreshRecording(true);
    EXPECT_EQ(p.outputEdit->text, "") << "only the shown recording refreshes";
}

TEST(SimPanelRunLines, MatchTheRunText) {
    const struct {
        std::uint32_t inputs, outputs, steps;
    } cases[] = {{0, 0, 0}, {2, 0, 3}, {0, 2, 3}, {3, 1, 5}, {1, 4, 1}};
    for (const auto& c : cases) {
        morl::SignalTable t;
        t.reset(c.inputs, c.outputs);
        t.resize(c.steps);
        for (std::uint32_t s = 0; s < c.steps; ++s) {
            for (std::uint32_t i = 0; i < c.inputs; ++i) t.setInput(s, i, std::uint8_t((s + i) % 3));
            for (std::uint32_t o = 0; o < c.outputs; ++o) t.setOutput(s, o, std::uint8_t((s * 2 + o) % 3));
        }
        std::string lines = "kept:";
        // The two ranges meet at step 2, which the first leaves out and the second starts with, so
        // no line is doubled or lost. Ends past the last step are cut off. With one step the
        // second range starts beyond the table and must add nothing. "kept:" shows that the text
        // is added to and not replaced.
        editor::appendRunLines(t, 0, 2, lines);
        editor::appendRunLines(t, 2, c.steps + 10, lines);
        EXPECT_EQ(lines, "kept:" + t.toRunText());
    }
}

// ---- language and panels

TEST_F(SimPanelTest, RetranslateRestoresTextsAndTheIdleStatus) {
    program(1, 1, 2);
    // Markers in the texts that retranslate() has to write again. A verdict or an error in the old
    // language cannot be translated, so those labels go back to their starting text.
    p.signalsHint->setText("line 1: x");
    p.outputHint->setText("x");
    p.stateLabel->setText("verdict");
    p.analyzerDock->setTitle("x");
    p.setStatus("x");
    p.retranslate();
    EXPECT_EQ(p.analyzerDock->title, text("panel.analyzer"));
    EXPECT_EQ(p.signalsHint->text, text("sim.signals_hint"));
    EXPECT_EQ(p.outputHint->text, text("sim.output_hint"));
    EXPECT_EQ(p.stateLabel->text, text("sim.state_unchecked"));
    EXPECT_EQ(status(), text("sim.status_idle"));
    EXPECT_EQ(p.stepLabel->text, "STEP_NONE[2]");

    p.onCheckState = [] { return std::pair<std::string, std::string>("latch", "holds state"); };
    // The first string of the pair goes to the state label and the second to the status line.
    click(p.checkStateButton);
    EXPECT_EQ(p.stateLabel->text, "latch");
    EXPECT_EQ(status(), "holds state");
    p.resetStateLabel();
    EXPECT_EQ(p.stateLabel->text, text("sim.state_unchecked"));
}

TEST_F(SimPanelTest, ShowingHidingAndTogglingPanels) {
    p.togglePanel(SimPanel::Signals);
    EXPECT_TRUE(p.isPanelShown(SimPanel::Signals));
    p.showAllPanels();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(p.isPanelShown(i));
    p.togglePanel(SimPanel::Signals);
    EXPECT_FALSE(p.isPanelShown(SimPanel::Signals));
    p.hideAllPanels();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(p.isPanelShown(i));
    // An index without a panel is ignored; the check is that the call returns.
    p.togglePanel(7); // no such panel
}

TEST_F(SimPanelTest, HidingAPanelWithTheFocusClearsTheFocusFirst) {
    wy::ui::UiRoot& root = kit.ui().uiRoot();
    p.showAllPanels();
    kit.layout();
    // The focus is given to a widget inside the signals dock, so that hiding this dock and hiding
    // another one can be told apart.
    root.setFocus(std::shared_ptr<wy::ui::Widget>(p.signalsEdit));
    ASSERT_EQ(root.focus.lock(), p.signalsEdit);

    p.hidePanel(SimPanel::Output);
    EXPECT_EQ(root.focus.lock(), p.signalsEdit) << "the focus is elsewhere";
    p.hidePanel(SimPanel::Signals);
    // A widget that kept the focus in a hidden dock would go on taking keys that nobody can see
    // arrive.
    EXPECT_EQ(root.focus.lock(), nullptr);
    EXPECT_FALSE(p.signalsEdit->hasFocus);
    EXPECT_FALSE(p.isPanelShown(SimPanel::Signals));

    root.setFocus(std::shared_ptr<wy::ui::Widget>(p.stepCountSpin));
    // The dock is already hidden, so the call must return before it reaches the focus, which now
    // lies on another widget.
    p.hidePanel(SimPanel::Signals); // not shown: nothing
    EXPECT_EQ(root.focus.lock(), p.stepCountSpin);
}

} // namespace

namespace {

// The wheel as the window system sends it, without modifiers, through the runtime's input layer: Ctrl
// held zooms the waves, Shift held scrolls them sideways, neither scrolls the rows or steps as usual.
TEST_F(SimPanelTest, CtrlAndShiftWheelReachTheWaveViewThroughTheInputLayer) {
    // Two rows, so that they fit the view also when the toolbar above the transport bar wraps in the
    // kit's window (the catalog here shows the long keys).
    program(1, 1, 200);
    p.showPanel(SimPanel::Analyzer);
    // Positions and sizes exist after a layout, and the cursor below is placed from them.
    kit.layout();
    const auto& view = p.waveGrid->view;
    ASSERT_GT(view->size.width, 0);
    input::Router& router = kit.driver.router;
    // Puts the cursor over the middle of the waves, as the wheel goes to the widget under it.
    router.handleCursor(view->pos.x + view->size.width / 2, view->pos.y + view->size.height / 2);
    const auto wheelWith = [&](int modifier, int modBit, double dy) {
        // The press passes no modifier bits and the release passes the bit, so during the scroll
        // the input layer has to know the held key from the press itself.
        router.handleKey(modifier, true, 0);
        router.handleScroll(0.0, dy);
        router.handleKey(modifier, false, modBit);
    };

    // Zooming multiplies by 5/4 and back by 4/5 in whole pixels. Rounding down can lose one, 18
    // giving 22 and then 17, so the way back is computed from zoomed and not compared with the
    // first width.
    const int zoomed = view->cellWidth * 5 / 4;
    wheelWith(input::keys::Control, input::keys::ModControl, 1.0);
    EXPECT_EQ(view->cellWidth, zoomed);
    wheelWith(input::keys::Control, input::keys::ModControl, -1.0);
    EXPECT_EQ(view->cellWidth, zoomed * 4 / 5);
    EXPECT_EQ(view->scrollX, 0);
    const int width = view->cellWidth;

    wheelWith(input::keys::Shift, input::keys::ModShift, -1.0);
    // One notch down with Shift moves six columns to the right. The 200 steps leave room for that,
    // so the end of the waves does not cut it short.
    EXPECT_EQ(view->scrollX, 6 * view->cellWidth);
    EXPECT_EQ(view->cellWidth, width);
    EXPECT_EQ(router.wheel(), 0.0) << "the wheel stays with the interface";

    // Without modifiers: the rows all fit, so the wheel scrolls the steps back.
    router.handleScroll(0.0, 1.0);
    // One notch up takes back the six columns of the Shift scroll and ends at the first step, with
    // the zoom untouched.
    EXPECT_EQ(view->scrollX, 0);
    EXPECT_EQ(view->cellWidth, width);
}

} // namespace
