// The editor's modes, tools and per-frame keys, driven through the input router as a user would.
#include "quorrel_test/editor_driver.h"
#include "quorrel_test/inverter_drawing.h"

#include "editor_ui.h"

#include "core/image.h"
#include "editor/record_delta.h"
#include "lua/editor_bindings.h"
#include "platform/key_codes.h"
#include "uikit/wyui_input_layer.h"
#include "uikit/wyui_runtime.h"
#include "wyui/dialog.h"
#include "wyui/ui_root.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace keys = input::keys;
using editor::Editor;
using editor::ToolKind;
using quorrel_test::EditorDriver;

// Mouse button numbers, in the form the driver's holdButton and releaseButton take them.
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kMiddle = 2;

// What the probes saw, shared by every probe of a test.
struct ProbeLog {
    // Counts update() calls across the probes that write to this log, so 0 proves that a frame
    // never reached the tool.
    int updates = 0;
    // Events in the order they happened, so a test can compare the sequence of updates and
    // deletions and not just their number.
    std::vector<std::string> lines;
};

// A tool whose answers a test sets; it notes its updates and, when it is deleted, the kind of the
// tool current at that moment.
class ProbeTool : public editor::ToolBase {
public:
    // The log is kept by reference and written to from the destructor, so it has to outlive the
    // editor that owns the probe.
    ProbeTool(Editor& editor, ToolKind kind, ProbeLog& log) : ToolBase(editor), kind_(kind), log_(log) {}
    // What is logged depends on how the tool goes away. When a unique_ptr is assigned or reset, it
    // takes its new value before it deletes the old object, so this destructor sees the successor,
    // or null if there is none.
    ~ProbeTool() override {
        Editor& ed = *editor;
        log_.lines.push_back(ed.currentTool ? "deleted; current kind " +
                                                  std::to_string(static_cast<int>(ed.currentTool->kind()))
                                            : "deleted; no current tool");
    }
    ToolKind kind() const override { return kind_; }
    bool isFinished() const override { return finished; }
    bool isBusy() const override { return busy; }
    bool allowsViewNavigation() const override { return navigation; }
    void update() override {
        ++log_.updates;
        log_.lines.push_back("update");
    }
    void drawOverlay() override {}

    // These three fields are the answers of the queries above. The defaults describe a tool that
    // stays, blocks no shortcut and lets the view move, so a test sets just the one it is about.
    bool finished = false;
    bool busy = false;
    bool navigation = true;

private:
    ToolKind kind_;
    ProbeLog& log_;
};

class EditorTest : public ::testing::Test {
protected:
    // Lua simulation runs a script that returns an empty object: the mode stays until it is left.
    void SetUp() override {
        // simScript below holds the bare file name, while the file itself goes under
        // scripts/simulation in the driver's base directory.
        const std::filesystem::path script =
            std::filesystem::path(driver.base()) / "scripts/simulation/idle.lua";
        // An ofstream does not create directories. Without this the write below would fail
        // silently and there would be no script to run.
        std::filesystem::create_directories(script.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any frame can read the script.
        std::ofstream(script) << "return {}\n";
        ed().simScript = "idle.lua";
    }
    Editor& ed() { return driver.ed(); }
    // Installs a probe of that kind as the current tool (the old tool is deleted).
    ProbeTool& install(ToolKind kind) {
        // The reference is taken before ownership moves to the editor. It dangles as soon as the
        // editor replaces or deletes the tool, so after such a frame a test must read the shared
        // log and not the probe.
        auto probe = std::make_unique<ProbeTool>(ed(), kind, probes);
        ProbeTool& ref = *probe;
        ed().currentTool = std::move(probe);
        return ref;
    }
    // Gives -1 without a tool, which equals none of the kinds the tests compare with. The kind is
    // returned as an int so that a failed comparison prints a number.
    int toolKind() { return ed().currentTool ? static_cast<int>(ed().currentTool->kind()) : -1; }
    // One recorded step that draws a wire in the current context.
    void drawWire(core::Vec2 a, core::Vec2 b) {
        // The scope lives until the function returns, so the connection below is made inside the
        // open step and the step is closed for the caller. Two calls therefore give two separate
        // undo steps.
        editor::HistoryScope scope(ed().history, std::make_unique<editor::RecordDelta>("draw wire", 0));
        ed().current->connectPoints(a, b);
    }
    bool bitmapExists() { return std::filesystem::exists(driver.base() + "bitmap.png"); }

    ProbeLog probes; // outlives the driver: its editor deletes the last probe
    EditorDriver driver;
};

// --- Construction, modes and tools -----------------------------------------------------------------

TEST_F(EditorTest, StartsInEditModeWithTheEditModeTool) {
    EXPECT_EQ(ed().simulationMode, 0);
    EXPECT_EQ(ed().editTool, 0);
    EXPECT_EQ(ed().requestedToolKind, static_cast<int>(ToolKind::EditMode));
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
    EXPECT_EQ(ed().zoomRegionState, 0);
    EXPECT_FALSE(ed().cameraAnimating);
    EXPECT_EQ(ed().cameraStep, 0.01f);
    EXPECT_EQ(ed().highlightedNet, InvalidIndex);
    EXPECT_EQ(ed().lastReportTime, std::chrono::system_clock::time_point{});
    // Running frames on an untouched editor must leave the first tool's kind as it was.
    driver.frames(2);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
}

// The mode decides first: modes 1 and 2 give their own tool whatever the sub-tool is, as {1, 3}
// shows. Otherwise sub-tool 3 gives Wire, 4 gives Component, and the others tried here fall back
// to EditMode, even under the unknown mode 5.
TEST_F(EditorTest, RequestedToolKindFollowsModeAndSubTool) {
    struct Case {
        int mode;
        int editTool;
        ToolKind expected;
    };
    const Case cases[] = {
        {1, 3, ToolKind::Simulation}, {2, 4, ToolKind::LuaSim},   {0, 3, ToolKind::Wire},
        {0, 4, ToolKind::Component},  {0, 1, ToolKind::EditMode}, {5, 2, ToolKind::EditMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", sub-tool " << c.editTool);
        ed().simulationMode = c.mode;
        ed().editTool = c.editTool;
        // The kind is checked twice: as the returned answer, and then as the value stored in
        // requestedToolKind, which syncTool works from.
        EXPECT_EQ(ed().computeRequestedToolKind(), static_cast<int>(c.expected));
        ed().updateRequestedToolKind();
        EXPECT_EQ(ed().requestedToolKind, static_cast<int>(c.expected));
    }
}

TEST_F(EditorTest, WLeavesSimulationForTheWireToolInTheSameFrame) {
    ed().setSimulationMode(1);
    EXPECT_EQ(ed().currentTool, nullptr) << "entering a simulation mode deletes the tool at once";
    // setSimulationMode only removes the old tool. The frame makes the one for the new mode, which
    // is why a frame must run before the kind is checked.
    driver.frame();
    ASSERT_EQ(toolKind(), static_cast<int>(ToolKind::Simulation));
    driver.tap('W');
    driver.frame();
    EXPECT_EQ(ed().simulationMode, 0);
    EXPECT_EQ(ed().editTool, 3);
    // The sub-tool was 0 before W, and that value is remembered even though the key was pressed in
    // a simulation mode.
    EXPECT_EQ(ed().previousEditTool, 0);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::Wire));
}

// All three letters arrive in one frame and W wins. The losing taps are dropped rather than
// queued, so C has to be tapped again for the second frame.
TEST_F(EditorTest, SubToolLettersPickOnePerFrameWithWFirst) {
    driver.tap('C');
    driver.tap('B');
    driver.tap('W');
    driver.frame();
    EXPECT_EQ(ed().editTool, 3);
    driver.tap('C');
    driver.hold(keys::Alt); // Alt does not block them
    driver.frame();
    EXPECT_EQ(ed().editTool, 4);
    EXPECT_EQ(ed().previousEditTool, 3);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::Component));
    // Alt is still held from the frame before, so B is tested under it as well.
    driver.tap('B');
    driver.frame();
    EXPECT_EQ(ed().editTool, 0);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
}

TEST_F(EditorTest, SubToolLettersWithShiftOrCtrlChangeNothing) {
    struct Case {
        std::vector<int> modifiers;
        int key;
    };
    const Case cases[] = {
        {{keys::Shift}, 'W'},
        {{keys::Control}, 'W'},
        {{keys::Shift, keys::Control}, 'B'},
        {{keys::Control}, 'C'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "key " << char(c.key) << " with " << c.modifiers.size() << " modifier(s)");
        // Both fields are put back for each case, so that one case cannot affect the next. The
        // values differ from each other and from 0, which makes a swap or a reset visible.
        ed().editTool = 3;
        ed().previousEditTool = 4;
        for (int m : c.modifiers) driver.hold(m);
        driver.tap(c.key);
        driver.frame();
        EXPECT_EQ(ed().editTool, 3);
        EXPECT_EQ(ed().previousEditTool, 4);
        // A letter with a modifier must not start a region zoom or a camera move either.
        EXPECT_EQ(ed().zoomRegionState, 0);
        EXPECT_FALSE(ed().cameraAnimating);
        // The modifiers are released and a frame is run, so the next case starts with its own keys
        // alone.
        for (int m : c.modifiers) driver.release(m);
        driver.frame();
    }
}

// F1 aims at mode 1 and Shift+F1 at mode 2, and aiming at the mode already on returns to 0. The
// presses below go through modes 0, 1, 2, 1 and 0. Each entry into a simulation mode builds the
// circuit once, which makes three builds, and the return to 0 adds none.
TEST_F(EditorTest, F1TogglesSimulationAndShiftF1LuaSimulation) {
    // The generation rises by one per build, so the checks compare with this starting value and do
    // not assume what it is.
    const std::uint32_t builds = ed().circuitIndex.generation;
    driver.tap(keys::F1);
    driver.frame();
    EXPECT_EQ(ed().simulationMode, 1);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::Simulation));
    EXPECT_EQ(ed().circuitIndex.generation, builds + 1);

    driver.hold(keys::Shift);
    driver.tap(keys::F1);
    driver.frame();
    driver.release(keys::Shift);
    EXPECT_EQ(ed().simulationMode, 2);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::LuaSim));
    EXPECT_EQ(ed().circuitIndex.generation, builds + 2);

    // In mode 2, F1 aims at mode 1, which differs: simulation with a rebuilt circuit.
    driver.tap(keys::F1);
    driver.frame();
    EXPECT_EQ(ed().simulationMode, 1);
    EXPECT_EQ(ed().circuitIndex.generation, builds + 3);

    driver.tap(keys::F1);
    driver.frame();
    EXPECT_EQ(ed().simulationMode, 0);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
    EXPECT_EQ(ed().circuitIndex.generation, builds + 3) << "leaving builds nothing";

    // Mode 2 is entered directly here, so the press below is a plain Shift+F1 in the mode it aims
    // at.
    ed().setSimulationMode(2);
    driver.frame();
    driver.hold(keys::Shift);
    driver.tap(keys::F1);
    driver.frame();
    EXPECT_EQ(ed().simulationMode, 0) << "Shift+F1 in mode 2 returns to edit mode";
}

// W asks for another kind, so the new tool is assigned over the probe. The assignment stores the
// successor first and deletes the probe afterwards, which is why the probe's last line names a
// tool and not an empty slot.
TEST_F(EditorTest, AReplacedToolsDestructorSeesItsSuccessorCurrent) {
    install(ToolKind::EditMode);
    driver.tap('W');
    driver.frame();
    ASSERT_EQ(toolKind(), static_cast<int>(ToolKind::Wire));
    // Only the last line is compared, as an update may have been logged before it. Kind 1 is the
    // Wire tool, whose presence the line above has just established.
    ASSERT_EQ(probes.lines.back(), "deleted; current kind 1");
}

// A finished tool is removed before its successor exists, unlike a tool replaced by a change of
// kind. The two keys are markers: F7 would leave a file and F2 would flip smooth if the frame went
// on after the removal.
TEST_F(EditorTest, AFinishedToolIsGoneInItsFrameAndBlocksTheRestOfIt) {
    // Sub-tool 3 matches the probe's kind, so the frame keeps the probe long enough to update it.
    // It is also the value that must turn up in previousEditTool.
    ed().editTool = 3;
    ProbeTool& probe = install(ToolKind::Wire);
    probe.finished = true;
    driver.tap(keys::F7);
    driver.tap(keys::F2);
    driver.frame();
    // The update comes first and the finished state is acted on after it, so a tool gets its last
    // update in the frame that removes it. The probe is already deleted here, hence the check on
    // the log.
    EXPECT_EQ(probes.lines, (std::vector<std::string>{"update", "deleted; no current tool"}))
        << "deleted before the edit-mode tool is made";
    EXPECT_EQ(ed().simulationMode, 0);
    EXPECT_EQ(ed().editTool, 0);
    EXPECT_EQ(ed().previousEditTool, 3);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
    EXPECT_FALSE(bitmapExists()) << "that frame's F7 writes no file";
    EXPECT_FALSE(ed().smooth);
}

TEST_F(EditorTest, AFinishedSimulationToolReturnsToEditMode) {
    ed().setSimulationMode(2);
    // The returned reference is used just within this statement, because the next frame deletes
    // the probe. The mode must fall back to 0 with it, or the following sync would make another
    // LuaSim tool.
    install(ToolKind::LuaSim).finished = true;
    driver.frame();
    EXPECT_EQ(ed().simulationMode, 0);
    EXPECT_EQ(ed().editTool, 0);
    EXPECT_EQ(ed().previousEditTool, 0) << "sub-tool 0 is not remembered as previous";
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
}

// A busy tool is itself still updated, but neither W nor the wheel gets through. One wheel step
// would otherwise have made the zoom 1.1.
TEST_F(EditorTest, ABusyToolBlocksShortcutsAndTheWheel) {
    ProbeTool& probe = install(ToolKind::EditMode);
    probe.busy = true;
    driver.tap('W');
    driver.wheel(1.0, {100, 50});
    driver.frame();
    EXPECT_EQ(probes.updates, 1);
    EXPECT_EQ(ed().editTool, 0);
    EXPECT_EQ(ed().zoom, 1.0f);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
}

TEST_F(EditorTest, AToolRefusingNavigationBlocksOnlyTheWheel) {
    // The sub-tool has to ask for the same kind as the probe, or the frame would replace the probe
    // before its answer counts.
    ed().editTool = 4;
    install(ToolKind::Component).navigation = false;
    driver.wheel(1.0, {100, 50});
    driver.tap(keys::F2);
    driver.frame();
    EXPECT_EQ(ed().zoom, 1.0f);
    EXPECT_TRUE(ed().smooth);
}

// While editOps.state is not 0 in edit mode, the operation takes the tool's place in the frame. F2
// still acts, so the shortcuts do not depend on the tool having been updated.
TEST_F(EditorTest, AnEditOperationInFlightSkipsTheToolButNotTheShortcuts) {
    install(ToolKind::EditMode);
    ed().editOps.state = 1;
    driver.tap(keys::F2);
    driver.frame();
    EXPECT_EQ(probes.updates, 0);
    EXPECT_TRUE(ed().smooth);
    // The mode is written directly and a probe of the matching kind is installed, so the frame has
    // no reason to make another tool and the update reaches this probe.
    ed().simulationMode = 1;
    install(ToolKind::Simulation);
    driver.frame();
    EXPECT_EQ(probes.updates, 1) << "outside edit mode the edit operations are not consulted";
}

// A move belongs to the tool it was begun under. It goes on while the kind stays the same, and a
// change of kind cancels it, puts the vertex back and records no step.
TEST_F(EditorTest, AKindChangeResetsTheEditOperationInFlight) {
    editor::Context& ctx = *ed().current;
    const std::uint32_t v = ctx.addVertex();
    // The move carries the selection, so without this the vertex would stay where it is.
    ctx.selectVertex(ctx.vertices[v], true);
    ed().editOps.beginMove(0, 0);
    ASSERT_EQ(ed().editOps.state, 1);
    driver.moveTo({48, 32});
    driver.frame();
    EXPECT_EQ(ed().editOps.state, 1) << "same kind: the move goes on";
    // Only the fact of a change is checked, not the position. The vertex is looked up by its index
    // each time, so no reference into the vertex array is kept across frames.
    EXPECT_NE(ctx.vertices[v].pos, core::Vec2(0, 0));
    ed().setEditTool(3);
    driver.frame();
    EXPECT_EQ(ed().editOps.state, 0);
    EXPECT_EQ(ctx.vertices[v].pos, core::Vec2(0, 0)) << "the move is cancelled";
    EXPECT_FALSE(ed().history.open);
    // The vertex was added outside a history scope, so an empty history speaks for the move alone:
    // cancelling must not leave a step behind.
    EXPECT_EQ(ed().history.entries.size(), 0u);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::Wire));
}

// A kind that syncTool cannot make leaves things as they are. It does not replace a current tool,
// and once resetTool has emptied the slot it makes none.
TEST_F(EditorTest, ARequestedKindAboveFourKeepsTheTool) {
    ed().requestedToolKind = 7;
    ed().syncTool();
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
    ed().resetTool();
    ed().syncTool();
    EXPECT_EQ(ed().currentTool, nullptr);
}

TEST_F(EditorTest, SetEditToolAndSwapEditTool) {
    ed().setEditTool(3);
    // Without the check for an equal value, this second call would store 3 as the previous
    // sub-tool and lose the 0 to swap back to.
    ed().setEditTool(3);
    EXPECT_EQ(ed().editTool, 3);
    EXPECT_EQ(ed().previousEditTool, 0) << "an equal value changes nothing";

    struct Case {
        int current, previous, expectedCurrent, expectedPrevious;
    };
    // Different values change places, so (1, 4) becomes (4, 1). Swapping equal values would lead
    // nowhere, so (4, 4) goes to sub-tool 0 and keeps 4 as the one to return to. From (0, 0)
    // nothing changes.
    const Case cases[] = {{3, 0, 0, 3}, {4, 4, 0, 4}, {0, 0, 0, 0}, {1, 4, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.current << ", " << c.previous << ")");
        ed().editTool = c.current;
        ed().previousEditTool = c.previous;
        ed().swapEditTool();
        EXPECT_EQ(ed().editTool, c.expectedCurrent);
        EXPECT_EQ(ed().previousEditTool, c.expectedPrevious);
        EXPECT_EQ(ed().simulationMode, 0);
    }
}

// stopSimulation does nothing in mode 1. In mode 2 it changes the mode and the requested kind at
// once but leaves the tool alive until the next frame, unlike setSimulationMode, so a caller
// running inside the tool does not delete it under itself.
TEST_F(EditorTest, StopSimulationOnlyLeavesLuaSimulation) {
    ed().setSimulationMode(1);
    driver.frame();
    ed().stopSimulation();
    EXPECT_EQ(ed().simulationMode, 1);

    // The sub-tool set here decides what follows the simulation: 3 leads back to the Wire tool.
    ed().editTool = 3;
    ed().setSimulationMode(2);
    driver.frame();
    const std::uint32_t builds = ed().circuitIndex.generation;
    ed().stopSimulation();
    EXPECT_EQ(ed().simulationMode, 0);
    EXPECT_EQ(ed().requestedToolKind, static_cast<int>(ToolKind::Wire));
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::LuaSim)) << "replaced by the next frame";
    driver.frame();
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::Wire));
    // The count was taken after mode 2 had been entered, so an equal value shows that leaving
    // builds nothing.
    EXPECT_EQ(ed().circuitIndex.generation, builds);
}

TEST_F(EditorTest, ScriptsStopTheSimulationThroughTheEditor) {
    lua_State* L = ed().lua.state();
    // The bindings are registered before the editor is pushed, and lua_setglobal then pops it off
    // the stack and gives it the name the script below uses.
    lua::registerEditorBindings(L);
    lua::pushEditor(L, ed());
    lua_setglobal(L, "editor");
    ed().setSimulationMode(2);
    // luaL_dostring returns nonzero on failure and leaves the message on top of the stack, which
    // is what the failure text prints.
    ASSERT_EQ(luaL_dostring(L, "editor:stopSimulation()"), 0) << lua_tostring(L, -1);
    EXPECT_EQ(ed().simulationMode, 0);
}

// --- The drawing under a simulation mode ----------------------------------------------------------

// The simulated circuit's inputs and outputs, "inputs/outputs"; "none" without a circuit.
std::string ports(const Editor& ed) {
    // The generation is 0 before the first build, so both conditions mean that there is no circuit
    // to ask. The inverter drawing gives "1/1" and an empty drawing "0/0", which differ from
    // "none".
    if (ed.circuitIndex.generation == 0 || !ed.simulator) return "none";
    return std::to_string(ed.simulator->inputsCount()) + "/" + std::to_string(ed.simulator->outputsCount());
}

// Every way a command replaces or rebuilds the drawing while Simulate is on: the next frame builds the
// circuit of the drawing shown, once, with the truth table, as choosing Simulate again does.
TEST_F(EditorTest, ADrawingChangedUnderSimulationIsBuiltAnew) {
    const std::string file = driver.base() + "inverter.json";
    core::Json wholeDrawing;
    {
        // The same inverter is prepared in two forms: a file for the cases that open one and an
        // exported value for the cases that paste. Everything is selected before the export so
        // that the value holds the whole drawing.
        quorrel_test::drawInverter(*ed().current);
        ed().save(file);
        ed().current->verticesSelectAll(true);
        ed().current->componentsSelectAll(true);
        wholeDrawing = ed().exportToJson({0, 0});
    }
    // Makes the change one history step. The scope ends when the lambda returns, so a case can
    // undo or redo the step straight afterwards.
    const auto recorded = [](Editor& e, const std::function<void()>& change) {
        const editor::HistoryScope scope(e.history, std::make_unique<editor::RecordDelta>("import", 1));
        change();
    };
    struct Case {
        const char* what;
        bool inverterFirst; // the drawing simulated before the change; else an empty one
        std::function<void(Editor&)> change;
        const char* ports; // of the circuit afterwards
    };
    const Case cases[] = {
        {"open", false, [&](Editor& e) { e.load(file); }, "1/1"},
        {"new", true, [](Editor& e) { e.clear(); }, "0/0"},
        {"open from a parsed value", false, [&](Editor& e) { e.fromJson(core::Json::parseFile(file), file); },
         "1/1"},
        {"paste of a whole drawing", false,
         [&](Editor& e) { recorded(e, [&] {
                              e.import(wholeDrawing, {0, 0});
                          }); }, "1/1"},
        {"undo of a paste", false,
         [&](Editor& e) {
             // The paste is made in edit mode, so the circuit is first built with the inverter in
             // it. It is then the undo that changes the drawing under a running simulation.
             e.setSimulationMode(0);
             recorded(e, [&] { e.import(wholeDrawing, {0, 0}); });
             e.setSimulationMode(1);
             // A fatal assertion returns from the function it stands in, which here is the lambda,
             // and it needs that function to return void, as the change type does.
             ASSERT_EQ(ports(e), "1/1");
             e.history.undo();
         },
         "0/0"},
        {"redo", true,
         [&](Editor& e) {
             // Clear, paste and undo leave an empty drawing with one step to redo. Simulation
             // starts on that, so the redo has to turn "0/0" into "1/1".
             e.setSimulationMode(0);
             e.clear();
             recorded(e, [&] { e.import(wholeDrawing, {0, 0}); });
             e.history.undo();
             e.setSimulationMode(1);
             ASSERT_EQ(ports(e), "0/0");
             e.history.redo();
         },
         "1/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode is left before the drawing is cleared, so the preparation of a case does not
        // itself count as a change under simulation.
        ed().setSimulationMode(0);
        ed().clear();
        if (c.inverterFirst) ed().load(file);
        ed().setSimulationMode(1);
        driver.frame();
        c.change(ed());
        // Counted after the change, because the undo and redo cases enter the mode again and build
        // on their own. What remains is the one build owed to the changed drawing, and the further
        // frames show that it is not repeated.
        const std::uint32_t builds = ed().circuitIndex.generation;
        driver.frames(3);
        EXPECT_EQ(ed().simulationMode, 1);
        EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::Simulation));
        EXPECT_EQ(ports(ed()), c.ports);
        EXPECT_EQ(ed().circuitIndex.generation, builds + 1) << "built once, in the first frame";
        if (std::string(c.ports) == "1/1") {
            EXPECT_EQ(ed().truthTable.inputs, 1u) << "with its truth table";
        }
    }
    EXPECT_TRUE(driver.log.errors.empty());
}

// Ctrl+Z is read in the editor's own frame, which builds the drawing the step left and has the
// simulation tool back by its end.
TEST_F(EditorTest, UndoKeysWhileSimulatingBuildTheDrawingTheyLeave) {
    {
        // The inner block closes the step before the simulation starts, so Ctrl+Z finds a finished
        // step that holds the whole inverter.
        const editor::HistoryScope scope(ed().history, std::make_unique<editor::RecordDelta>("draw", 0));
        quorrel_test::drawInverter(*ed().current);
    }
    ed().setSimulationMode(1);
    driver.frame();
    ASSERT_EQ(ports(ed()), "1/1");
    driver.hold(keys::Control);
    driver.tap('Z');
    driver.frame();
    driver.release(keys::Control);
    EXPECT_EQ(ed().simulationMode, 1);
    EXPECT_EQ(ports(ed()), "0/0");
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::Simulation));
    // Control was released after the undo and has to be held again. With Shift added, the same Z
    // redoes.
    driver.hold(keys::Control);
    driver.hold(keys::Shift);
    driver.tap('Z');
    driver.frame();
    EXPECT_EQ(ports(ed()), "1/1") << "redone";
}

// What does not change the drawing builds nothing: steps, the cursor, the view, a group entered.
TEST_F(EditorTest, SimulatingAnUnchangedDrawingBuildsNothingMore) {
    quorrel_test::drawInverter(*ed().current);
    ed().setSimulationMode(1);
    // Taken after the mode was entered, so the one build for entering is already included and any
    // rise below would be a needless one.
    const std::uint32_t builds = ed().circuitIndex.generation;
    // Each round holds a digit, steps with Space, moves the cursor and turns the wheel in one
    // frame, then runs a frame with the digit released. None of this may count as a change to the
    // drawing.
    for (int i = 0; i < 5; ++i) {
        driver.hold('1');
        driver.tap(keys::Space);
        driver.moveTo({float(40 * i), 100.0f});
        driver.wheel(1.0, {200.0f, 200.0f});
        driver.frame();
        driver.release('1');
        driver.frame();
    }
    EXPECT_EQ(ed().circuitIndex.generation, builds);
    // In edit mode an edit is no reason to build.
    ed().setSimulationMode(0);
    ed().current->connectPoints({0, 400}, {64, 400});
    driver.frames(2);
    EXPECT_EQ(ed().circuitIndex.generation, builds);
}

// A drawing the circuit cannot be built from ends the mode with the reason, as choosing Simulate on it
// would.
TEST_F(EditorTest, ADrawingThatCannotBeBuiltEndsTheSimulation) {
    // The empty drawing can be simulated, so the mode is really on before the broken drawing
    // appears.
    ed().setSimulationMode(1);
    driver.frame();
    // A transistor without its pins cannot be built.
    const quorrel_test::InverterDrawing inverter = quorrel_test::drawInverter(*ed().current);
    // The connections are cut by writing to the component directly, so the revision is raised by
    // hand below to mark the drawing as changed. No frame runs in between, so the sound inverter
    // is never built.
    ed().current->components[inverter.nmos].connected.resize(1);
    ed().current->bumpRevision();
    driver.frame();
    EXPECT_EQ(ed().simulationMode, 0);
    ASSERT_EQ(driver.log.errors.size(), 1u);
    // rfind with start position 0 can match nowhere but at the beginning, so this checks the
    // prefix and leaves the reason after it open.
    EXPECT_EQ(driver.log.errors[0].rfind("cannot simulate: ", 0), 0u) << driver.log.errors[0];
}

// --- Keys --------------------------------------------------------------------------------------------

TEST_F(EditorTest, CtrlZDropsTheMoveThenUndoesOneStepAndEndsTheFrame) {
    drawWire({0, 0}, {32, 0});
    drawWire({0, 64}, {32, 64});
    ASSERT_EQ(ed().history.position, 2u);
    // The state is set by hand to stand for a move in flight. Ctrl+Z has to drop it and still undo
    // a recorded step, so the position goes from 2 to 1 in the same frame.
    ed().editOps.state = 1;
    driver.hold(keys::Control);
    driver.tap('Z');
    driver.tap('W');
    driver.tap(keys::KeypadDecimal); // Ctrl would not block it: only the frame's end does
    driver.frame();
    EXPECT_EQ(ed().editOps.state, 0);
    EXPECT_EQ(ed().history.position, 1u);
    EXPECT_EQ(ed().editTool, 0);
    EXPECT_FALSE(ed().showComponentText);
    EXPECT_EQ(ed().current->segments.size(), 1u);

    driver.release(keys::Control);
    driver.tap('W'); // Ctrl is up again: a plain W acts
    driver.frame();
    EXPECT_EQ(ed().editTool, 3);

    // Reset by hand, because the W above chose the Wire tool.
    ed().editTool = 0;
    driver.hold(keys::Control);
    driver.tap('Z');
    driver.tap(keys::F2);
    driver.frame();
    EXPECT_EQ(ed().history.position, 0u);
    EXPECT_FALSE(ed().smooth) << "nothing else of the frame runs";

    // Control is still down from the undo, so adding Shift is enough. The first of the two wires
    // comes back and the second stays undone.
    driver.hold(keys::Shift);
    driver.tap('Z');
    driver.frame();
    EXPECT_EQ(ed().history.position, 1u) << "Ctrl+Shift+Z redoes";
    EXPECT_EQ(ed().current->segments.size(), 1u);
}

// With the history disabled the keys are ignored as a whole: the position stays, and the operation
// in flight is not dropped either.
TEST_F(EditorTest, UndoKeysDoNothingWithTheHistoryDisabled) {
    drawWire({0, 0}, {32, 0});
    ed().history.disabled = true;
    ed().editOps.state = 1;
    driver.hold(keys::Control);
    driver.tap('Z');
    driver.frame();
    EXPECT_EQ(ed().history.position, 1u);
    EXPECT_EQ(ed().editOps.state, 1);
    driver.hold(keys::Shift);
    driver.tap('Z');
    driver.frame();
    EXPECT_EQ(ed().history.position, 1u);
}

// The request takes two frames. The first notes the choice and stops before F2. The second clears
// the note, finds no runtime to show a dialog with, drops the continuation and stops as well. The
// third is an ordinary frame, in which F2 acts again.
TEST_F(EditorTest, CtrlF1EndsItsFrameAndTheNextAndNeedsTheDialog) {
    driver.hold(keys::Control);
    driver.tap(keys::F1);
    driver.tap(keys::F2);
    driver.frame();
    EXPECT_TRUE(ed().pendingScriptChoice);
    EXPECT_FALSE(ed().smooth) << "F2 comes after F1 in the frame";
    driver.release(keys::Control);
    driver.tap(keys::F2);
    driver.frame();
    EXPECT_FALSE(ed().pendingScriptChoice);
    EXPECT_FALSE(static_cast<bool>(ed().pendingScriptContinuation));
    EXPECT_FALSE(ed().smooth) << "the frame that asks for the script ends there";
    EXPECT_EQ(ed().simulationMode, 0) << "no runtime: no dialog, no Lua simulation";
    driver.tap(keys::F2);
    driver.frame();
    EXPECT_TRUE(ed().smooth);
}

// The continuation is ready after the frame with Ctrl+F1. Calling it by hand stands in for the
// answer of the dialog and has the effects of entering mode 2: one build, and the old tool deleted
// at once.
TEST_F(EditorTest, TheScriptContinuationEntersLuaSimulation) {
    driver.hold(keys::Control);
    driver.tap(keys::F1);
    driver.frame();
    ASSERT_TRUE(static_cast<bool>(ed().pendingScriptContinuation));
    const std::uint32_t builds = ed().circuitIndex.generation;
    ed().pendingScriptContinuation();
    EXPECT_EQ(ed().simulationMode, 2);
    EXPECT_EQ(ed().requestedToolKind, static_cast<int>(ToolKind::LuaSim));
    EXPECT_EQ(ed().currentTool, nullptr);
    EXPECT_EQ(ed().circuitIndex.generation, builds + 1);
}

// Digit n flips bit n of the mask, so 0 changes it by 1 and 1 by 2. Keypad digits act alone and
// main digits need Ctrl. A digit without a layer changes nothing.
TEST_F(EditorTest, DigitKeysFlipLayerBitsOutsideSimulation) {
    const std::uint64_t start = ed().layerMask;
    ed().simulationMode = 1;
    driver.tap(keys::Keypad0 + 5);
    driver.tap(keys::Keypad0);
    driver.frame();
    EXPECT_EQ(ed().layerMask, start) << "ignored while simulating";

    ed().simulationMode = 0;
    driver.hold(keys::Control);
    driver.tap('0');
    driver.frame();
    EXPECT_EQ(ed().layerMask, start ^ 1u);
    driver.release(keys::Control);
    driver.tap('0');
    driver.frame();
    EXPECT_EQ(ed().layerMask, start ^ 1u) << "a main digit needs Ctrl";

    ASSERT_EQ(ed().addImageLayer("photo.png", core::Image(core::SizeT<int>{2, 2}), {0, 0}, 1.0f), 0u);
    // The mask is read again because adding a layer may have changed it. Image layer 0 answers to
    // digit 1, as bit 0 is there without any image.
    const std::uint64_t withImage = ed().layerMask;
    driver.tap(keys::Keypad0 + 1);
    driver.frame();
    EXPECT_EQ(ed().layerMask, withImage ^ 2u);
    driver.tap(keys::Keypad0 + 3);
    driver.frame();
    EXPECT_EQ(ed().layerMask, withImage ^ 2u) << "no layer for digit 3";
}

TEST_F(EditorTest, FlagKeysFlipTheirFlags) {
    driver.tap('H');
    driver.tap(keys::F2);
    driver.tap(keys::KeypadDecimal);
    driver.tap(keys::KeypadMultiply);
    driver.frame();
    EXPECT_TRUE(ed().hide_other_colors);
    EXPECT_TRUE(ed().smooth);
    EXPECT_TRUE(ed().showComponentText);
    EXPECT_TRUE(ed().showComponentIds);
    // The second round shows that the keys toggle: a key that merely set its flag would pass the
    // first round and fail here.
    driver.tap('H');
    driver.tap(keys::F2);
    driver.tap(keys::KeypadDecimal);
    driver.tap(keys::KeypadMultiply);
    driver.frame();
    EXPECT_FALSE(ed().hide_other_colors);
    EXPECT_FALSE(ed().smooth);
    EXPECT_FALSE(ed().showComponentText);
    EXPECT_FALSE(ed().showComponentIds);
}

// fitToView starts a camera movement that is still running after one frame. W and F2 have no
// effect during it, while undo is handled ahead of that block.
TEST_F(EditorTest, WhileTheCameraAnimatesOnlyUndoActs) {
    drawWire({0, 0}, {100, 50});
    ed().fitToView();
    driver.tap('W');
    driver.tap(keys::F2);
    driver.frame();
    EXPECT_EQ(ed().editTool, 0);
    EXPECT_FALSE(ed().smooth);
    EXPECT_TRUE(ed().cameraAnimating);
    driver.hold(keys::Control);
    driver.tap('Z');
    driver.frame();
    EXPECT_EQ(ed().history.position, 0u);
}

// Export runs before import within a frame, so F8 reads the picture F7 has just written. No bitmap
// exists before that.
TEST_F(EditorTest, F7AndF8InOneFrameExportThenImportAsOneUndoStep) {
    drawWire({0, 0}, {96, 0});
    const std::size_t vertices = ed().current->vertices.size();
    const std::size_t segments = ed().current->segments.size();
    driver.tap(keys::F7);
    driver.tap(keys::F8);
    driver.frame();
    ASSERT_TRUE(bitmapExists());
    ASSERT_GT(ed().current->segments.size(), segments) << "the wire came back from the picture";
    // The position counts the steps done, so the latest one has the index below it.
    EXPECT_EQ(ed().history.entryName(ed().history.position - 1), "import bitmap");

    driver.hold(keys::Control);
    driver.tap('Z');
    driver.frame();
    EXPECT_EQ(ed().current->vertices.size(), vertices) << "one undo removes the import";
    EXPECT_EQ(ed().current->segments.size(), segments);
    // Control is still held, so each further tap of Z is one more step. The first undo took back
    // the import and this one takes back the drawn wire.
    driver.tap('Z');
    driver.frame();
    EXPECT_TRUE(ed().current->segments.empty()) << "a second undo removes the step before";
    driver.hold(keys::Shift);
    driver.tap('Z');
    driver.frame();
    driver.tap('Z');
    driver.frame();
    EXPECT_GT(ed().current->segments.size(), segments) << "both redone";
}

// Without a bitmap to read, F8 must not leave an empty step in the history, which would cost the
// user an undo that does nothing.
TEST_F(EditorTest, F8WithoutAFileImportsNothingAndRecordsNothing) {
    driver.tap(keys::F8);
    driver.frame();
    EXPECT_TRUE(ed().current->vertices.empty());
    EXPECT_EQ(ed().history.entries.size(), 0u);
}

TEST_F(EditorTest, F7OnAContextTooLargeForAPictureWritesNothingAndLogsAnError) {
    // The wire makes the drawing a thousand million units wide. The export has to turn that into a
    // logged error, since an exception leaving the frame would stop the editor.
    drawWire({0, 0}, {1e9f, 0});
    driver.tap(keys::F7);
    EXPECT_NO_THROW(driver.frame());
    EXPECT_FALSE(bitmapExists());
    ASSERT_EQ(driver.log.errors.size(), 1u);
    EXPECT_NE(driver.log.errors[0].find("bitmap"), std::string::npos) << driver.log.errors[0];
}

// --- Wheel and drag pan --------------------------------------------------------------------------

TEST_F(EditorTest, WheelZoomsAboutTheCursorOneFactorPerFrame) {
    driver.wheel(1.0, {100, 50});
    driver.frame();
    EXPECT_FLOAT_EQ(ed().zoom, 1.1f);
    EXPECT_NEAR(ed().pos.x, -9.0909f, 1e-4);
    EXPECT_NEAR(ed().pos.y, -4.5455f, 1e-4);
    // Three notches back still divide by 1.1 once, because the direction counts and not the
    // amount. That is why the camera is back where it started.
    driver.wheel(-3.0, {100, 50});
    driver.frame();
    EXPECT_NEAR(ed().zoom, 1.0f, 1e-6);
    EXPECT_NEAR(ed().pos.x, 0.0f, 1e-4);

    ed().zoom = 256.0f;
    // A position other than zero makes it visible if the camera shifts at a limit although the
    // zoom cannot change.
    ed().pos = {3, 4};
    driver.wheel(1.0, {100, 50});
    driver.frame();
    EXPECT_EQ(ed().zoom, 256.0f) << "at the limit the camera does not move";
    EXPECT_EQ(ed().pos, core::Vec2(3, 4));
    // The lower limit of the zoom, with the same rule as the upper one.
    ed().zoom = 1.0f / 1024.0f;
    driver.wheel(-1.0, {100, 50});
    driver.frame();
    EXPECT_EQ(ed().zoom, 1.0f / 1024.0f);
    EXPECT_EQ(ed().pos, core::Vec2(3, 4));
}

// At zoom 2 the press at (100, 50) anchors the world point (50, 25). With the cursor at (150, 80),
// pos has to be (75, 40) - (50, 25) = (25, 15) to keep that point under it.
TEST_F(EditorTest, DragPanKeepsThePressedWorldPointUnderTheCursor) {
    struct Case {
        const char* what;
        int button;
        bool space;
    };
    for (const Case& c : {Case{"Space and left", kLeft, true}, Case{"middle", kMiddle, false}}) {
        SCOPED_TRACE(c.what);
        // Declared before the driver so that it is destroyed after it, as the driver's editor
        // deletes the probe, which writes to this log. Each case has its own driver, so held keys
        // and the camera do not carry over.
        ProbeLog log;
        EditorDriver d;
        d.ed().zoom = 2.0f;
        d.ed().currentTool = std::make_unique<ProbeTool>(d.ed(), ToolKind::EditMode, log);
        if (c.space) d.hold(keys::Space);
        d.holdButton(c.button, {100, 50});
        d.frame();
        EXPECT_EQ(d.ed().panAnchor, core::Vec2(50, 25));
        d.moveTo({150, 80});
        d.frame();
        EXPECT_EQ(d.ed().pos, core::Vec2(25, 15));
        EXPECT_EQ(log.updates, 0) << "the tool sees no frame of the pan";
        d.releaseButton(c.button, {150, 80});
        d.frame();
        // Space has not been released here, so it is the button that ends the pan and gives the
        // frame back to the tool.
        EXPECT_EQ(log.updates, 1);
    }
}

TEST_F(EditorTest, AnImageBeingPlacedTakesTheFrameExceptForPanning) {
    install(ToolKind::EditMode);
    ASSERT_EQ(ed().addImageLayer("a.png", core::Image({4, 4}, 0u), {0, 0}, 1.0f), 0u);
    // A selected image is what marks a placement in progress. From here on the frame belongs to
    // it, so neither the probe nor F2 gets a turn.
    ed().imageTransform.selected = 0;
    driver.tap(keys::F2);
    driver.frame();
    EXPECT_EQ(probes.updates, 0);
    EXPECT_FALSE(ed().smooth);
    driver.holdButton(kMiddle, {10, 10});
    driver.frame();
    driver.moveTo({20, 10});
    driver.frame();
    // At zoom 1 a cursor movement of 10 to the right shifts the camera by exactly 10.
    EXPECT_EQ(ed().pos, core::Vec2(10, 0)) << "the middle button still pans";
    driver.releaseButton(kMiddle, {20, 10});
    ed().imageTransform.selected = InvalidIndex;
    // Nothing is selected any more, but the pending release alone still keeps the frame from the
    // tool.
    ed().imageTransform.awaitRightRelease = true;
    driver.frame();
    EXPECT_EQ(probes.updates, 0) << "a release awaited is part of the placement";
    ed().imageTransform.awaitRightRelease = false;
    ed().simulationMode = 1;
    ed().imageTransform.selected = 0;
    // The probe has the kind that mode 1 asks for, so the frame keeps it. The count was 0 until
    // now, so 1 means this probe was updated.
    install(ToolKind::Simulation);
    driver.frame();
    EXPECT_EQ(probes.updates, 1) << "placement runs in edit mode only";
}

// --- Notifications and the toolkit --------------------------------------------------------------

TEST_F(EditorTest, NotifyLogsAnEventAndShowsTheStatusMessage) {
    driver.time = 12.5;
    ed().notify("x");
    EXPECT_EQ(driver.log.events, std::vector<std::string>{"x"});
    EXPECT_EQ(ed().statusMessage.text, "x");
    EXPECT_EQ(ed().statusMessage.startTime, 12.5);
    EXPECT_TRUE(ed().statusMessage.shown);

    // An editor with null pointers in place of its collaborators must still show its message.
    Editor silent(driver.router, nullptr, driver.base(), AppSettings{}, nullptr);
    silent.clock = [] { return 3.0; };
    silent.notify("y");
    EXPECT_EQ(silent.statusMessage.text, "y");
    EXPECT_EQ(silent.statusMessage.startTime, 3.0);
    // An empty text takes the message off the screen instead of showing a blank one.
    silent.statusMessage.show("", 4.0);
    EXPECT_FALSE(silent.statusMessage.shown);
}

TEST_F(EditorTest, SecondsSinceStartRunsForward) {
    const double a = editor::secondsSinceStart();
    const double b = editor::secondsSinceStart();
    EXPECT_GE(a, 0.0);
    // Two calls may read the same instant, so equality has to pass.
    EXPECT_GE(b, a);
}

// The runtime pointer is null in this fixture, so each query has to check it before asking the
// toolkit.
TEST_F(EditorTest, ToolkitQueriesAnswerFalseWithoutARuntime) {
    EXPECT_EQ(ed().uiRuntime, nullptr);
    EXPECT_FALSE(ed().modalDialogOpen());
    EXPECT_FALSE(ed().cursorOverUi());
    EXPECT_FALSE(ed().uiTakesInput());
}

// The toolkit's root with a panel over window x 0 to 199, and its input layer.
struct Toolkit {
    // The layer is built from the router and the root, so both have to be declared before it.
    input::Router router;
    wy::ui::UiRoot root;
    uikit::WyuiInputLayer layer{router, &root};

    Toolkit() {
        // The container fills the window but does not count as interface: a cursor at window x 300
        // is over it and the expected answer is still false.
        auto top = std::make_shared<wy::test::ProbeContainer>("top");
        top->size = {800, 600};
        auto panel = std::make_shared<wy::test::ProbeWidget>("panel");
        // This makes the probe count as part of the interface, so the answer changes at its right
        // edge at x 200.
        panel->panelAnswer = true;
        panel->pos = {0, 0};
        panel->size = {200, 600};
        top->addChild(panel);
        root.setRoot(top);
        root.setSize(800, 600);
    }
};

TEST(EditorToolkitQueries, TheCursorIsScaledToWindowCoordinates) {
    Toolkit kit;
    struct Case {
        core::Vec2 cursor;
        float viewScale;
        bool expected;
    };
    // The cursor is multiplied by the scale and truncated to whole window pixels. Converting NaN
    // or a value beyond the range of int is undefined in C++, so such values must be handled
    // before the conversion. NaN has to end up on the panel and 1e30 past it.
    const Case cases[] = {
        {{50, 10}, 2.0f, true},      // window x 100
        {{150, 10}, 2.0f, false},    // window x 300: past the panel
        {{150, 10}, 1.0f, true},     // window x 150
        {{99.9f, 10}, 2.0f, true},   // 199.8 truncates to 199
        {{100.5f, 10}, 2.0f, false}, // window x 201: past the panel's right edge
        {{150, 10}, 0.0f, true},     // no usable scale counts as 1
        {{std::numeric_limits<float>::quiet_NaN(), 10}, 2.0f, true},
        {{1e30f, 10}, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "(" << c.cursor.x << ", " << c.cursor.y << ") at scale " << c.viewScale);
        EXPECT_EQ(editor::cursorOverInterface(kit.layer, c.cursor, c.viewScale), c.expected);
    }
}

// The two questions differ. A popup takes input without being modal, while a modal dialog answers
// yes to both.
TEST(EditorToolkitQueries, ModalItemsAndInputTakingItems) {
    Toolkit kit;
    EXPECT_FALSE(editor::anyModalItem(kit.root));
    EXPECT_FALSE(editor::rootTakesInput(kit.root));
    auto popup = std::make_shared<wy::test::ProbeWidget>("popup");
    kit.root.showPopup(popup, nullptr, wy::Rect{300, 300, 0, 0});
    EXPECT_FALSE(editor::anyModalItem(kit.root));
    EXPECT_TRUE(editor::rootTakesInput(kit.root));
    // The popup is closed first, so the answers below are owed to the dialog alone.
    kit.root.closeTopPopup();
    auto dialog = std::make_shared<wy::ui::Dialog>("Modal");
    kit.root.addWindow(dialog, true);
    EXPECT_TRUE(editor::anyModalItem(kit.root));
    EXPECT_TRUE(editor::rootTakesInput(kit.root));
}

// The editor asking a real, window-less toolkit runtime, as the program sets it after start-up.
class EditorWithRuntime : public ::testing::Test {
protected:
    EditorWithRuntime() {
        skin.loadStyledSkin("", "");
        // The runtime is built on the driver's router, the renderer and the skin, so all three
        // have to exist first. The editor receives a plain pointer and does not own the runtime.
        runtime = std::make_unique<uikit::WyuiRuntime>(driver.router, renderer, skin, 800, 600);
        ed().uiRuntime = runtime.get();
    }
    // The runtime is the last member and so is destroyed first, while the editor is still alive.
    // Clearing the pointer here keeps the editor from holding one to a deleted runtime.
    ~EditorWithRuntime() override { ed().uiRuntime = nullptr; }
    Editor& ed() { return driver.ed(); }
    // A panel over window x 0 to 199 under the runtime's toolkit root.
    void addPanel() {
        auto top = std::make_shared<wy::test::ProbeContainer>("top");
        top->size = {800, 600};
        auto panel = std::make_shared<wy::test::ProbeWidget>("panel");
        panel->panelAnswer = true;
        panel->pos = {0, 0};
        panel->size = {200, 600};
        top->addChild(panel);
        // Replaces the root of the runtime's own toolkit, so tests call this before they ask about
        // the cursor.
        runtime->uiRoot().setRoot(top);
    }

    EditorDriver driver;
    wy::test::RecordingRenderer renderer; // before the skin, which hands its textures back to it
    wy::ui::Skin skin;
    // Declared last so that it goes away before the renderer, the skin and the router it was built
    // on.
    std::unique_ptr<uikit::WyuiRuntime> runtime;
};

// The same key is tried with the popup open and closed. The second half shows that Left does move
// the view, so the zero before it is the popup's doing.
TEST_F(EditorWithRuntime, AnOpenPopupKeepsArrowsAndKeypadFromTheView) {
    auto popup = std::make_shared<wy::test::ProbeWidget>("popup");
    runtime->uiRoot().showPopup(popup, nullptr, wy::Rect{300, 300, 0, 0});
    driver.hold(keys::Left);
    driver.hold(keys::KeypadAdd);
    driver.frame();
    EXPECT_FLOAT_EQ(ed().pos.x, 0.0f);
    EXPECT_FLOAT_EQ(ed().zoom, 1.0f);
    // The keys are released and a frame is run so that Left is pressed afresh once the popup is
    // closed.
    driver.release(keys::Left);
    driver.release(keys::KeypadAdd);
    driver.frame();

    runtime->uiRoot().closeTopPopup();
    driver.hold(keys::Left);
    driver.frame();
    EXPECT_NEAR(ed().pos.x, 37.5f, 1e-3);
}

TEST_F(EditorWithRuntime, AModalDialogIsSeenThroughTheRuntime) {
    EXPECT_FALSE(ed().modalDialogOpen());
    runtime->uiRoot().addWindow(std::make_shared<wy::ui::Dialog>("Modal"), true);
    EXPECT_TRUE(ed().modalDialogOpen());
    EXPECT_TRUE(ed().uiTakesInput());
}

// The editor has to pass its own view_scale along with the screen position. If it left the scale
// out, x 150 would wrongly fall on the panel, which ends at 200.
TEST_F(EditorWithRuntime, TheCursorOverThePanelIsMeasuredInWindowCoordinates) {
    addPanel();
    ed().settings.view_scale = 2.0f;
    ed().cursor_pos_screen = {50, 10}; // window x 100: on the panel
    EXPECT_TRUE(ed().cursorOverUi());
    ed().cursor_pos_screen = {150, 10}; // window x 300: past it, though view x 150 would be on it
    EXPECT_FALSE(ed().cursorOverUi());
}

} // namespace
