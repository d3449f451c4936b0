// Random use of the component and wire tools, the edit operations, the edit-mode tool, the Select
// menus' commands, groups with ports added and deleted inside, and the image placement with undo and
// redo: the document stays consistent and passes the check a load applies, every group shows the ports
// of its contents, every history position gives back its saved text, and every saved text opens
// again. The selection commands also give back their selection flags on undo and redo.
//
// The seeds and the step count come from the environment for longer runs:
//   QUORREL_RANDOM_SEEDS=100-139   first and last seed (default: a handful)
//   QUORREL_RANDOM_STEPS=500       steps per run (default 250)
//   QUORREL_RANDOM_TRACE=1         each step and history position on standard error
// e.g. QUORREL_RANDOM_SEEDS=100-139 QUORREL_RANDOM_STEPS=500 build/src/quorrel/quorrel_tests
//          --gtest_filter='Seeds/RandomToolRunTest.*'
#include "quorrel_test/random_tool_run.h"

#include "edit_mode_tool.h"

#include "editor/app_settings.h"
#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"

#include "editor/selection_records.h"
#include "platform/key_codes.h"

#include "core/image.h"
#include "quorrel_test/memory_clipboard.h"
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace keys = input::keys;
constexpr int kLeft = 0;

AppSettings unlimitedUndo() {
    AppSettings settings;
    settings.undo_history_limit = 0;
    settings.undo_memory_limit_mb = 0;
    return settings;
}

class RandomToolRunTest : public ::testing::TestWithParam<std::uint32_t> {};

// The seeds of QUORREL_RANDOM_SEEDS ("first-last" or one number), else the default handful.
std::vector<std::uint32_t> seeds() {
    const char* range = std::getenv("QUORREL_RANDOM_SEEDS");
    if (range == nullptr || *range == '\0') return {1u, 2u, 3u, 4u, 5u, 6u, 103u, 106u, 111u};
    // A range that is not one, or a seed that does not fit, is refused rather than run as other seeds.
    const std::string text = range;
    const std::size_t dash = text.find('-');
    const std::uint32_t first = test_support::wholeNumber("QUORREL_RANDOM_SEEDS", text.substr(0, dash));
    const std::uint32_t last = dash == std::string::npos
                                   ? first
                                   : test_support::wholeNumber("QUORREL_RANDOM_SEEDS", text.substr(dash + 1));
    if (last < first || last - first == std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("QUORREL_RANDOM_SEEDS=" + text +
                                    ": not a range of 1 to 4294967295 seeds");
    const test_support::Seeds chosen(first, last - first + 1);
    return {chosen.begin(), chosen.end()};
}

int steps() {
    constexpr int kDefaultSteps = 250;
    const char* text = std::getenv("QUORREL_RANDOM_STEPS");
    const int n = text == nullptr ? 0 : std::atoi(text);
    return n > 0 ? n : kDefaultSteps;
}

using quorrel_test::MemoryClipboard;

bool sameFlags(const editor::SelectionSnapshot& a, const editor::SelectionSnapshot& b) {
    return a.vertexSelected == b.vertexSelected && a.vertexComponentSelected == b.vertexComponentSelected &&
           a.componentSelected == b.componentSelected;
}

bool isSelectionStep(const std::string& name) {
    return name == "select" || name == "deselect" || name == "toggle selection" || name == "select all" ||
           name == "select none" || name == "invert selection";
}

// The edit-mode tool made current (B) when another tool is, after a grab in flight is cancelled; null
// when no edit-mode tool could be made.
editor::ToolEditMode* editMode(quorrel_test::RandomToolRun& r) {
    editor::Editor& ed = r.driver.ed();
    if (ed.editOps.state != 0) {
        // A grab left running: Escape puts it back, as the user would before using the canvas.
        r.driver.tap(keys::Escape);
        r.frame();
        if (ed.editOps.state != 0) return nullptr;
    }
    if (dynamic_cast<editor::ToolEditMode*>(ed.currentTool.get()) == nullptr) {
        r.driver.tap('B');
        r.frame();
    }
    return dynamic_cast<editor::ToolEditMode*>(ed.currentTool.get());
}

constexpr std::uint32_t kGroupEntry = 9; // the palette's Group

// A group placed from the palette at `at` with the component tool, as the user does it.
void placeGroup(quorrel_test::RandomToolRun& r, core::Vec2 at) {
    r.driver.ed().paletteIndex = kGroupEntry;
    r.driver.tap('C');
    r.frame();
    r.driver.click(kLeft, at);
    r.frame();
}

// Ctrl+Z, typed.
void undoByKey(quorrel_test::RandomToolRun& r) {
    r.driver.hold(keys::Control);
    r.driver.tap('Z');
    r.frame(true);
    r.driver.release(keys::Control);
}

void holdAll(quorrel_test::RandomToolRun& r, int modifiers) {
    if ((modifiers & 1) != 0) r.driver.hold(keys::Shift);
    if ((modifiers & 2) != 0) r.driver.hold(keys::Control);
}

void releaseAll(quorrel_test::RandomToolRun& r, int modifiers) {
    if ((modifiers & 1) != 0) r.driver.release(keys::Shift);
    if ((modifiers & 2) != 0) r.driver.release(keys::Control);
}

// Clicks, double clicks and boxes with their modifiers, the keys of the edit-mode tool, and the menu's
// operations called directly. A click or box that leaves a selection step is undone and redone at
// once: each must give back exactly the selection flags it started from and ended with.
struct SelectionCheck {
    std::string failure; // the first mismatch
    int steps = 0;       // selection steps undone and redone
};

// Runs the gesture; when it leaves only selection steps (a double click with Shift toggles twice),
// undoes and redoes them all, each time comparing the flags with those before and after it.
void checkSelectionSteps(quorrel_test::RandomToolRun& r, SelectionCheck& check,
                         const std::function<void()>& gesture, const std::string& what = "a gesture") {
    std::string& failure = check.failure;
    editor::Editor& ed = r.driver.ed();
    if (editMode(r) == nullptr) return;
    const editor::Context* context = ed.current;
    // The gesture's steps begin at the position: a redo part above it is cut by the first of them.
    const std::uint32_t start = ed.history.position;
    const editor::SelectionSnapshot before = editor::snapshotSelection(*ed.current);
    gesture();
    if (ed.current != context || ed.editOps.state != 0 || ed.history.open) return;
    if (ed.history.position <= start || ed.history.position != ed.history.entries.size()) return;
    for (std::uint32_t i = start; i < ed.history.position; ++i)
        if (!isSelectionStep(ed.history.entryName(i))) return;
    const editor::SelectionSnapshot after = editor::snapshotSelection(*ed.current);
    const std::uint32_t end = ed.history.position;
    ++check.steps;
    r.driver.hold(keys::Control);
    while (ed.history.position > start) {
        const std::uint32_t at = ed.history.position;
        r.driver.tap('Z');
        r.frame(true);
        if (ed.history.position == at) break;
    }
    if (failure.empty() && !sameFlags(editor::snapshotSelection(*ed.current), before))
        failure = "undo of a selection step (" + what + ") did not give back the flags before it";
    r.driver.hold(keys::Shift);
    while (ed.history.position < end) {
        const std::uint32_t at = ed.history.position;
        r.driver.tap('Z');
        r.frame(true);
        if (ed.history.position == at) break;
    }
    r.driver.release(keys::Shift);
    r.driver.release(keys::Control);
    if (failure.empty() && !sameFlags(editor::snapshotSelection(*ed.current), after))
        failure = "redo of a selection step (" + what + ") did not give back the flags after it";
}

void addEditModeActions(quorrel_test::RandomToolRun& run, SelectionCheck& check) {
    auto checked = [&check](quorrel_test::RandomToolRun& r, const std::function<void()>& gesture,
                            const std::string& what = "a gesture") {
        checkSelectionSteps(r, check, gesture, what);
    };
    run.add("edit click", 4, [checked](quorrel_test::RandomToolRun& r) {
        const int modifiers = r.uniform(0, 3);
        const core::Vec2 p = r.point();
        checked(r, [&r, modifiers, p] {
            holdAll(r, modifiers);
            r.driver.click(kLeft, p);
            r.frame();
            releaseAll(r, modifiers);
        });
    });
    run.add("edit double click", 2, [checked](quorrel_test::RandomToolRun& r) {
        const int modifiers = r.uniform(0, 1);
        const core::Vec2 p = r.point();
        checked(r, [&r, modifiers, p] {
            holdAll(r, modifiers);
            r.driver.click(kLeft, p);
            r.frame();
            r.driver.time += 0.1;
            r.driver.click(kLeft, p);
            r.frame();
            r.driver.time += 1.0;
            releaseAll(r, modifiers);
        });
    });
    run.add("edit box", 4, [checked](quorrel_test::RandomToolRun& r) {
        const int modifiers = r.uniform(0, 3);
        const core::Vec2 from = r.point();
        const core::Vec2 to = r.point();
        const bool space = r.uniform(0, 5) == 0;
        checked(r, [&r, modifiers, from, to, space] {
            holdAll(r, modifiers);
            r.driver.holdButton(kLeft, from);
            r.frame();
            r.driver.moveTo(to);
            if (space) r.driver.hold(keys::Space);
            r.frame();
            if (space) r.driver.release(keys::Space);
            r.driver.releaseButton(kLeft, to);
            r.frame();
            releaseAll(r, modifiers);
        });
    });
    run.add("edit keys", 4, [](quorrel_test::RandomToolRun& r) {
        if (editMode(r) == nullptr) return;
        static constexpr int kKeys[] = {keys::Backspace, keys::Delete, 'N', '1', '2', '3', '4'};
        r.driver.moveTo(r.point());
        const int modifiers = r.uniform(0, 3) == 0 ? 1 : 0;
        holdAll(r, modifiers);
        r.driver.tap(kKeys[r.uniform(0, static_cast<int>(std::size(kKeys)) - 1)]);
        r.frame();
        releaseAll(r, modifiers);
    });
    run.add("copy or paste", 2, [](quorrel_test::RandomToolRun& r) {
        if (editMode(r) == nullptr) return;
        r.driver.moveTo(r.point());
        r.driver.hold(keys::Control);
        r.driver.tap(r.uniform(0, 1) == 0 ? 'C' : 'V');
        r.frame();
        r.driver.release(keys::Control);
        r.driver.moveTo(r.point());
        r.frame();
        if (r.uniform(0, 2) != 0) {
            r.driver.click(kLeft, r.point());
            r.frame();
        }
    });
    // The Select menus' commands, each undone and redone at once like a click.
    run.add("select command", 4, [checked](quorrel_test::RandomToolRun& r) {
        editor::ToolEditMode* tool = editMode(r);
        if (tool == nullptr) return;
        editor::Editor& ed = r.driver.ed();
        const auto components = static_cast<int>(ed.current->components.size());
        const auto vertices = static_cast<int>(ed.current->vertices.size());
        const std::uint32_t c =
            components > 0 ? static_cast<std::uint32_t>(r.uniform(0, components - 1)) : InvalidIndex;
        const std::uint32_t v =
            vertices > 0 ? static_cast<std::uint32_t>(r.uniform(0, vertices - 1)) : InvalidIndex;
        const bool live = c != InvalidIndex && ed.current->components[c].valid();
        const int which = r.uniform(0, 8);
        checked(
            r,
            [&r, tool, &ed, c, v, live, which] {
                switch (which) {
                case 0:
                    tool->selectAll();
                    break;
                case 1:
                    tool->selectNone();
                    break;
                case 2:
                    tool->invertSelection();
                    break;
                case 3:
                    if (live) tool->selectConnected(c);
                    break;
                case 4:
                    tool->selectUnnamedGroups();
                    break;
                case 5:
                    tool->selectSameNamedGroups(c);
                    break;
                case 6:
                    tool->selectIdenticalGroups(c);
                    break;
                case 7:
                    ed.editOps.selectLinked(v, r.uniform(0, 1) == 0 ? c : InvalidIndex);
                    break;
                default:
                    ed.editOps.selectLinkedWire();
                    break;
                }
                r.frame();
            },
            "select command " + std::to_string(which));
    });
    run.add("menu operation", 5, [](quorrel_test::RandomToolRun& r) {
        editor::ToolEditMode* tool = editMode(r);
        if (tool == nullptr) return;
        editor::Editor& ed = r.driver.ed();
        const auto components = static_cast<int>(ed.current->components.size());
        // A live component, InvalidIndex when there is none.
        std::uint32_t live = InvalidIndex;
        if (components > 0) {
            const auto c = static_cast<std::uint32_t>(r.uniform(0, components - 1));
            if (ed.current->components[c].valid()) live = c;
        }
        tool->menuAnchor = r.point();
        const auto layer = static_cast<std::uint32_t>(r.uniform(0, 3));
        switch (r.uniform(0, 17)) {
        case 0:
            tool->selectAll();
            break;
        case 1:
            tool->selectNone();
            break;
        case 2:
            tool->invertSelection();
            break;
        case 3:
            tool->mergeVertices();
            break;
        case 4:
            tool->dissolveVertices();
            break;
        case 5:
            tool->deleteSelection();
            break;
        case 6:
            tool->moveSelectionToLayer(layer);
            break;
        case 7:
            tool->setComponentLayer(live, layer);
            break;
        case 8:
            tool->flipHorizontal();
            break;
        case 9:
            tool->flipVertical();
            break;
        case 10:
            tool->rotateCcw();
            break;
        case 11:
            tool->rotateCw();
            break;
        case 12:
            if (live != InvalidIndex) tool->selectConnected(live);
            break;
        case 13:
            tool->selectUnnamedGroups();
            break;
        case 14:
            tool->selectSameNamedGroups(live);
            break;
        case 15:
            tool->selectIdenticalGroups(live);
            break;
        case 16:
            tool->groupSelection();
            break;
        default:
            tool->enterGroup(live);
            break;
        }
        r.frame();
    });
}

// Groups placed from the palette, entered, left, deleted and made from the selection, through the
// keys and clicks of the edit-mode tool.
void addGroupActions(quorrel_test::RandomToolRun& run) {
    // A live group placement of the current context, InvalidIndex when there is none.
    const auto anyGroup = [](quorrel_test::RandomToolRun& r) {
        const editor::Context& ctx = *r.driver.ed().current;
        std::vector<std::uint32_t> groups;
        for (const editor::Component& c : ctx.components)
            if (c.valid() && c.type == editor::ComponentType::Group) groups.push_back(c._index);
        if (groups.empty()) return InvalidIndex;
        return groups[static_cast<std::size_t>(r.uniform(0, static_cast<int>(groups.size()) - 1))];
    };
    run.add("place group", 2, [](quorrel_test::RandomToolRun& r) {
        if (editMode(r) == nullptr) return;
        placeGroup(r, r.point());
    });
    run.add("enter group", 2, [anyGroup](quorrel_test::RandomToolRun& r) {
        editor::ToolEditMode* tool = editMode(r);
        if (tool == nullptr) return;
        const std::uint32_t g = anyGroup(r);
        if (g == InvalidIndex) return;
        tool->enterGroup(g);
        r.frame();
    });
    run.add("leave group", 2, [](quorrel_test::RandomToolRun& r) {
        if (editMode(r) == nullptr) return;
        r.driver.tap(keys::Backspace);
        r.frame();
    });
    run.add("delete group", 2, [anyGroup](quorrel_test::RandomToolRun& r) {
        editor::ToolEditMode* tool = editMode(r);
        if (tool == nullptr) return;
        const std::uint32_t g = anyGroup(r);
        if (g == InvalidIndex) return;
        tool->selectNone();
        r.frame();
        editor::Context& ctx = *r.driver.ed().current;
        ctx.selectComponent(ctx.components[g], true);
        r.driver.tap(keys::Delete);
        r.frame();
    });
    // Ports added and deleted inside an entered group (a group is entered first when the level is the
    // root): every placement of it follows in the same step.
    const auto insideAGroup = [anyGroup](quorrel_test::RandomToolRun& r) {
        editor::ToolEditMode* tool = editMode(r);
        if (tool == nullptr) return false;
        if (r.driver.ed().current->parent != InvalidIndex) return true;
        const std::uint32_t g = anyGroup(r);
        if (g == InvalidIndex || !tool->enterGroup(g)) return false;
        r.frame();
        return true;
    };
    run.add("add port", 2, [insideAGroup](quorrel_test::RandomToolRun& r) {
        if (!insideAGroup(r)) return;
        constexpr std::uint32_t kFirstPort = 6; // the palette's Input, Output and IO
        r.driver.ed().paletteIndex = kFirstPort + static_cast<std::uint32_t>(r.uniform(0, 2));
        r.driver.tap('C');
        r.frame();
        // Turned by the wheel now and then: a port on another side.
        if (r.uniform(0, 2) == 0) {
            r.driver.wheel(1.0, r.point());
            r.frame();
        }
        r.driver.click(kLeft, r.point());
        r.frame();
    });
    run.add("delete port", 2, [insideAGroup](quorrel_test::RandomToolRun& r) {
        if (!insideAGroup(r)) return;
        editor::ToolEditMode* tool = editMode(r);
        if (tool == nullptr) return;
        editor::Context& ctx = *r.driver.ed().current;
        std::vector<std::uint32_t> ports;
        for (const editor::Component& c : ctx.components) {
            const bool port = c.type == editor::ComponentType::Input ||
                              c.type == editor::ComponentType::Output || c.type == editor::ComponentType::IO;
            if (c.valid() && port) ports.push_back(c._index);
        }
        if (ports.empty()) return;
        const std::uint32_t port =
            ports[static_cast<std::size_t>(r.uniform(0, static_cast<int>(ports.size()) - 1))];
        tool->selectNone();
        r.frame();
        tool->toggleComponent(port);
        r.frame();
        r.driver.tap(keys::Delete);
        r.frame();
    });
    run.add("group selection", 2, [](quorrel_test::RandomToolRun& r) {
        if (editMode(r) == nullptr) return;
        if (r.uniform(0, 1) == 0) {
            r.driver.holdButton(kLeft, r.point());
            r.frame();
            r.driver.moveTo(r.point());
            r.frame();
            r.driver.releaseButton(kLeft, r.point());
            r.frame();
        }
        r.driver.moveTo(r.point());
        r.driver.tap('N');
        r.frame();
    });
}

TEST_P(RandomToolRunTest, ComponentAndWireToolsWithUndoAndRedo) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    editor::Editor& ed = driver.ed();
    // Three layers, the second locked: starts on it are refused, wires on it are not picked.
    ed.addTraceLayer("", 0xff0080ffu);
    ed.addTraceLayer("locked", 0xff808080u);
    ed.addTraceLayer("metal", 0xffffff00u);
    ed.trace_layers[1].locked = true;

    quorrel_test::RandomToolRun run(driver, GetParam());
    run.addComponentToolActions();
    run.addWireToolActions();
    run.addHistoryActions();
    EXPECT_TRUE(run.run(steps()));
}

TEST_P(RandomToolRunTest, DrawingAndSimulatingWithUndoAndRedo) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    // A file without layers gains one on loading: with one, every save loads back as it was.
    driver.ed().addTraceLayer("", 0xff0080ffu);
    lua::registerCoreBindings(driver.ed().lua.state());
    lua::registerEditorBindings(driver.ed().lua.state());
    quorrel_test::RandomToolRun run(driver, GetParam());
    run.addComponentToolActions();
    run.addWireToolActions();
    run.addHistoryActions();
    run.addSimulationActions();
    EXPECT_TRUE(run.run(steps()));
}

TEST_P(RandomToolRunTest, EditOperationsWithTheToolsAndUndoAndRedo) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    editor::Editor& ed = driver.ed();
    ed.addTraceLayer("", 0xff0080ffu);
    ed.addTraceLayer("locked", 0xff808080u);
    ed.trace_layers[1].locked = true;
    ed.addImageLayer("die.png", core::Image({96, 64}, 0xff404040u), {8, 8}, 1.0f);

    quorrel_test::RandomToolRun run(driver, GetParam());
    run.addComponentToolActions();
    run.addWireToolActions();
    run.addHistoryActions();
    run.addEditOpsActions();
    run.addImagePlacementActions();
    addGroupActions(run);
    EXPECT_TRUE(run.run(steps()));
}

TEST_P(RandomToolRunTest, EditModeToolWithTheOtherToolsAndUndoAndRedo) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    editor::Editor& ed = driver.ed();
    MemoryClipboard clipboard;
    ed.clipboard = &clipboard;
    ed.addTraceLayer("", 0xff0080ffu);
    ed.addTraceLayer("locked", 0xff808080u);
    ed.addTraceLayer("metal", 0xffffff00u);
    ed.trace_layers[1].locked = true;

    SelectionCheck check;
    quorrel_test::RandomToolRun run(driver, GetParam());
    run.addComponentToolActions();
    run.addWireToolActions();
    run.addHistoryActions();
    run.addEditOpsActions();
    addEditModeActions(run, check);
    addGroupActions(run);
    EXPECT_TRUE(run.run(steps()));
    EXPECT_EQ(check.failure, "") << "seed " << GetParam();
    RecordProperty("selectionStepsChecked", check.steps);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomToolRunTest, ::testing::ValuesIn(seeds()));

// Reduced from seeds 105, 124, 125 and 129 of the edit-operations suite: a deletion undone leaves its
// text at the position the duplicate then takes, and the duplicate and its grab pass that position
// within one action. The run takes the duplicate's text, not the undone deletion's, for that position;
// the undo and redo through it must give it back.
TEST(RandomToolRunCheck, TheDuplicateBeforeItsGrabIsComparedWithItsOwnTextNotAnUndoneOne) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    editor::Editor& ed = driver.ed();
    ed.addTraceLayer("", 0xff0080ffu);
    const core::Vec2 at(48, 48);
    std::vector<std::string> names;
    std::size_t placements = 0;
    bool done = false;
    quorrel_test::RandomToolRun run(driver, 1);
    run.add("the reduced sequence", 1, [&](quorrel_test::RandomToolRun& r) {
        if (done) return;
        done = true;
        ASSERT_NE(editMode(r), nullptr);
        placeGroup(r, at);
        ASSERT_NE(editMode(r), nullptr);
        editor::Context& root = *ed.current;
        ASSERT_EQ(root.components.size(), 1u);
        root.selectComponent(root.components[0], true);
        r.driver.moveTo(at);
        r.driver.tap(keys::Delete);
        r.frame();
        undoByKey(r);
        // Shift+D, a move and the click that commits it.
        r.driver.moveTo(at);
        r.driver.hold(keys::Shift);
        r.driver.tap('D');
        r.frame();
        r.driver.release(keys::Shift);
        r.driver.moveTo(at + core::Vec2(32, 16));
        r.frame();
        r.driver.click(kLeft, at + core::Vec2(32, 16));
        r.frame();
        for (std::uint32_t i = 0; i < ed.history.entries.size(); ++i)
            names.push_back(ed.history.entryName(i));
        // Back to the duplicate: the copy stays, on top of the placement it was made from.
        undoByKey(r);
        for (const editor::Component& c : ed.current->components)
            if (c.valid() && c.type == editor::ComponentType::Group) ++placements;
    });
    EXPECT_TRUE(run.run(1));
    EXPECT_EQ(names, (std::vector<std::string>{"place component", "duplicate selection", "move"}));
    EXPECT_EQ(placements, 2u);
}

// Reduced from seed 107 of the edit-mode suite: after an undo, a double click with Shift cuts the redo
// part and toggles twice. Both toggles are undone from the position the gesture began at, not from the
// entry count it found (which still held the redo part), and give back the flags before them.
TEST(RandomToolRunCheck, SelectionStepsAfterAnUndoAreCheckedFromThePositionTheyBeganAt) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    editor::Editor& ed = driver.ed();
    ed.addTraceLayer("", 0xff0080ffu);
    const core::Vec2 at(48, 48);
    SelectionCheck check;
    bool done = false;
    quorrel_test::RandomToolRun run(driver, 1);
    run.add("the reduced sequence", 1, [&](quorrel_test::RandomToolRun& r) {
        if (done) return;
        done = true;
        ASSERT_NE(editMode(r), nullptr);
        placeGroup(r, at);
        ASSERT_NE(editMode(r), nullptr);
        r.driver.click(kLeft, at);
        r.frame();
        r.driver.time += 1.0;
        undoByKey(r);
        ASSERT_LT(ed.history.position, ed.history.entries.size());
        checkSelectionSteps(r, check, [&r, at] {
            r.driver.hold(keys::Shift);
            r.driver.click(kLeft, at);
            r.frame();
            r.driver.time += 0.1;
            r.driver.click(kLeft, at);
            r.frame();
            r.driver.time += 1.0;
            r.driver.release(keys::Shift);
        });
    });
    EXPECT_TRUE(run.run(1));
    EXPECT_EQ(check.failure, "");
    EXPECT_EQ(check.steps, 1);
}

// Reduced from seed 1029 of the simulating suite at 1,500 steps: a drawing with more than 32 Outputs,
// simulated with F1, asks for a truth table, which is refused; the circuit is simulated without it. The
// run takes that refusal, and only it, as what the program does; any other error fails the step.
TEST(RandomToolRunCheck, OnlyTheRefusedTruthTableOfMoreThan32OutputsIsAnErrorTheSimulatingRunTakes) {
    struct Case {
        const char* name;
        int inputs;
        int outputs;
        int modifier;      // held with F1: Shift enters Lua simulation, which asks for no table
        const char* error; // logged by the sequence itself; null for none
        bool refused;      // the log holds the table's refusal
        bool passes;       // the run passes
    };
    const Case cases[] = {
        {"33 outputs", 0, 33, 0, nullptr, true, true},
        {"33 outputs, 4 inputs", 4, 33, 0, nullptr, true, true},
        {"32 outputs, 4 inputs: a table", 4, 32, 0, nullptr, false, true},
        {"33 outputs, 5 inputs: no table asked", 5, 33, 0, nullptr, false, true},
        {"33 outputs in Lua simulation: no table asked", 0, 33, keys::Shift, nullptr, false, true},
        {"33 outputs and another error", 0, 33, 0, "something else went wrong", true, false},
        {"another error", 1, 1, 0, "something else went wrong", false, false},
    };
    constexpr std::uint32_t kInput = 6; // the palette's Input and Output
    constexpr std::uint32_t kOutput = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quorrel_test::EditorDriver driver(unlimitedUndo());
        editor::Editor& ed = driver.ed();
        ed.addTraceLayer("", 0xff0080ffu);
        lua::registerCoreBindings(ed.lua.state());
        lua::registerEditorBindings(ed.lua.state());
        quorrel_test::RandomToolRun run(driver, 1);
        bool done = false;
        // Weighted far above the simulation's own actions, which the single step then never draws.
        run.add("the reduced sequence", 1'000'000, [&](quorrel_test::RandomToolRun& r) {
            done = true;
            r.driver.tap('C');
            r.frame();
            for (int k = 0; k < c.inputs + c.outputs; ++k) {
                ed.paletteIndex = k < c.inputs ? kInput : kOutput;
                r.driver.click(kLeft, core::Vec2(static_cast<float>(32 + 48 * (k % 8)),
                                                 static_cast<float>(32 + 48 * (k / 8))));
                r.frame();
            }
            if (c.modifier != 0) r.driver.hold(c.modifier);
            r.driver.tap(keys::F1);
            r.frame();
            if (c.modifier != 0) r.driver.release(c.modifier);
            if (c.error != nullptr) driver.log.error(c.error);
            r.frame();
        });
        run.addSimulationActions();
        const ::testing::AssertionResult result = run.run(1);
        ASSERT_TRUE(done);
        EXPECT_EQ(static_cast<bool>(result), c.passes) << result.message();
        if (c.error != nullptr) {
            EXPECT_NE(std::string(result.message()).find(c.error), std::string::npos);
        }
        EXPECT_EQ(ed.simulationMode, c.modifier == 0 ? 1 : 2);
        EXPECT_EQ(ed.circuit.inputs.size(), static_cast<std::size_t>(c.inputs));
        EXPECT_EQ(ed.circuit.outputs.size(), static_cast<std::size_t>(c.outputs));
        const std::vector<std::string>& errors = driver.log.errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(),
                             "truth table not computed: ThruthTable is limited to 32 outputs"),
                  c.refused ? 1 : 0);
        EXPECT_EQ(errors.size(), (c.refused ? 1u : 0u) + (c.error != nullptr ? 1u : 0u));
        EXPECT_EQ(ed.truthTable.empty(), c.refused || c.inputs > 4 || c.modifier != 0);
    }
}

// The log is checked after every frame in every run, not only in a simulating one: an error the edit
// tools log fails the run at the step it comes in, naming it.
TEST(RandomToolRunCheck, AnErrorLoggedInARunThatDoesNotSimulateFailsIt) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    driver.ed().addTraceLayer("", 0xff0080ffu);
    quorrel_test::RandomToolRun run(driver, 1);
    int step = 0;
    run.add("a frame", 1, [&step, &driver](quorrel_test::RandomToolRun& r) {
        if (++step == 2) driver.log.error("edit: something went wrong");
        r.frame();
    });
    const ::testing::AssertionResult result = run.run(3);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message())
                  .find("step 1 (a frame): the log has an error: edit: something went wrong"),
              std::string::npos)
        << result.message();
}

// Seed 1000 of the edit-mode suite pastes before anything was copied: the empty clipboard holds no
// export and the paste is refused, which the run takes; the same refusal of a text that is there, or a
// text that is not JSON, fails it.
TEST(RandomToolRunCheck, OnlyThePasteOfAnEmptyClipboardIsARefusalTheRunTakes) {
    struct Case {
        const char* clipboard;
        bool passes;
    };
    const Case cases[] = {{"", true}, {"{}", false}, {"not json", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        quorrel_test::EditorDriver driver(unlimitedUndo());
        editor::Editor& ed = driver.ed();
        MemoryClipboard clipboard;
        clipboard.text = c.clipboard;
        ed.clipboard = &clipboard;
        ed.addTraceLayer("", 0xff0080ffu);
        quorrel_test::RandomToolRun run(driver, 1);
        bool done = false;
        run.add("paste", 1, [&done](quorrel_test::RandomToolRun& r) {
            if (done) return;
            done = true;
            ASSERT_NE(editMode(r), nullptr);
            r.driver.moveTo(core::Vec2(48, 48));
            r.driver.hold(keys::Control);
            r.driver.tap('V');
            r.frame();
            r.driver.release(keys::Control);
        });
        const ::testing::AssertionResult result = run.run(1);
        ASSERT_TRUE(done);
        EXPECT_EQ(static_cast<bool>(result), c.passes) << result.message();
        ASSERT_EQ(driver.log.errors.size(), 1u);
        EXPECT_EQ(driver.log.errors[0].rfind("cannot paste: ", 0), 0u) << driver.log.errors[0];
        if (!c.passes) {
            EXPECT_NE(std::string(result.message()).find(driver.log.errors[0]), std::string::npos)
                << result.message();
        }
    }
}

// Seed 1035 failed once in a long run when, by all signs, the shared disk was full: the file each step's
// saved text is loaded back from was cut short at 16 or 32 KiB, and the run blamed the loader. A save
// that cannot be written is named as such.
TEST(RandomToolRunCheck, ASavedTextThatCannotBeWrittenIsNotReportedAsOneThatDoesNotLoad) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    driver.ed().addTraceLayer("", 0xff0080ffu);
    // A folder where the run writes its file: nothing can be written there.
    std::filesystem::create_directory(driver.base() + "random-run-save.json");
    quorrel_test::RandomToolRun run(driver, 1);
    run.add("a frame", 1, [](quorrel_test::RandomToolRun& r) { r.frame(); });
    const ::testing::AssertionResult result = run.run(1);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("the saved text could not be written to"), std::string::npos)
        << result.message();
}

} // namespace
