// The edit-mode tool driven through the editor's frame: clicks and boxes with their modifiers and
// history steps, double clicks into groups, Backspace and Space, the pointer over the interface, the
// status-line descriptions, the keys, the selection, layer and geometry operations, and one session of
// drawing and arranging by input events alone.
#include "tool_fixture.h"

#include "edit_mode_tool.h"

#include "core/files.h"

#include "editor/selection_records.h"
#include "lua/imgui_headless.h"
#include "quorrel_test/consistency.h"
#include "quorrel_test/memory_clipboard.h"
#include "quorrel_test/panel_kit.h"
#include "test_support/temp_dir.h"
#include "wyui/dialog.h"

#include <imgui.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tool_test;
using editor::ComponentType;
using editor::ToolEditMode;
using Indices = std::vector<std::uint32_t>;

using quorrel_test::MemoryClipboard;

// Geometry is built through the helpers that write straight into the context or editor and leave
// no history record, so a test can count records from zero. The mouse and key helpers go through
// the driver, and the tool sees their input when a frame runs. Indices rather than references are
// passed around, and tests look the element up again when they need it.
class EditModeTest : public ToolTest {
protected:
    // Looked up on each call instead of kept, since tests switch tools with choose() and load
    // documents. Edit mode has to be the current tool when this is called.
    ToolEditMode& em() {
        ToolEditMode* t = tool<ToolEditMode>();
        EXPECT_NE(t, nullptr);
        return *t;
    }
    std::uint32_t vertexAt(core::Vec2 p) {
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = p;
        return v;
    }
    // C++ leaves the order in which the two arguments are evaluated open, so either end may get
    // the lower vertex index. Tests therefore reach the ends through the segment's a and b instead
    // of counting on vertex numbers.
    std::uint32_t wire(core::Vec2 a, core::Vec2 b) { return ctx().connectVertices(vertexAt(a), vertexAt(b)); }
    std::uint32_t component(ComponentType type, core::Vec2 p) { return ed().addComponent(type, p, 0); }
    // A placement of a new group made of one component of that type at p; the selection is left empty.
    std::uint32_t groupOf(ComponentType type, core::Vec2 p) {
        const std::uint32_t c = component(type, p);
        ctx().selectComponent(ctx().components[c], true);
        const std::uint32_t g = ed().groupFromSelection();
        // Grouping works on the selection, so flags are dropped on vertices and components alike
        // before the index is handed back. Otherwise a leftover flag would mix with what the test
        // selects next.
        ctx().verticesSelectAll(false);
        ctx().componentsSelectAll(false);
        return g;
    }
    bool vSel(std::uint32_t v) { return ctx().vertices[v].selected; }
    bool cSel(std::uint32_t c) { return ctx().components[c].selected; }
    // Oldest first. Records that are undone but can still be redone are listed too, and records
    // joined into one step appear one by one: replacing a selection shows as "select none"
    // followed by "select".
    std::vector<std::string> entryNames() {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < entries(); ++i) names.push_back(ed().history.entryName(i));
        return names;
    }
    // Moving the cursor alone changes nothing in the tool; the frame is what makes it read the new
    // position and update its hover.
    void at(core::Vec2 p) {
        driver.moveTo(p);
        driver.frame();
    }
    // Press and release reach the tool in the same frame, so this is a click without a held frame.
    // The modifier, 0 for none, is let go after that frame, because the tool must still see it
    // down while it handles the click.
    void clickWith(int modifier, core::Vec2 p) {
        if (modifier != 0) driver.hold(modifier);
        driver.click(kLeft, p);
        driver.frame();
        if (modifier != 0) driver.release(modifier);
    }
    // Press, one frame held at `held`, release there; the modifiers are held throughout.
    void dragWith(std::vector<int> modifiers, core::Vec2 from, core::Vec2 held) {
        for (int m : modifiers) driver.hold(m);
        driver.holdButton(kLeft, from);
        // The press gets a frame of its own, so the box starts at `from`. The move that follows
        // gets the next frame, and the distance held there decides between click and box. Folding
        // these frames together would turn the drag into a plain click.
        driver.frame();
        at(held);
        driver.releaseButton(kLeft, held);
        driver.frame();
        for (int m : modifiers) driver.release(m);
    }
    // Ctrl+Shift+Z: Shift is held around the tap so that it is down together with Control when the
    // key is handled.
    void redo() {
        driver.hold(keys::Shift);
        tapWith(keys::Control, 'Z');
        driver.release(keys::Shift);
    }
    // Without names, layers are called by number in messages, counted from 1: index 1 reads "layer
    // 2". A named layer would be called by its name there.
    void twoUnnamedLayers() {
        ed().addTraceLayer("", 0xff0080ffu);
        ed().addTraceLayer("", 0xffffff00u);
    }
    // A pin carries selected_component, a flag apart from its own selected flag, while its
    // component is selected. The check runs from selected components to their pins; it does not
    // look for marks left on the pins of unselected ones.
    void expectPinsMarked() {
        for (const editor::Component& c : ctx().components) {
            // Removed components stay in the array as invalid slots, so a walk over the array has
            // to skip them.
            if (c.invalid() || !c.selected) continue;
            for (std::uint32_t pin : c.connected)
                EXPECT_TRUE(ctx().vertices[pin].selected_component) << "pin " << pin;
        }
    }
};

// --- Click or box --------------------------------------------------------------------------------------

TEST_F(EditModeTest, ClickOrBoxIsDecidedByTheDistanceHeldInTheFrameBefore) {
    struct Case {
        const char* what;
        core::Vec2 held; // the cursor in the one frame between press and release
        // Whether the gesture is expected to count as a click, and so whether the nearby vertex
        // gets selected.
        bool click;
    };
    // The limit is inclusive: 8 units held is still a click, and a box begins beyond that. The
    // cases sit on both sides of the limit and exactly on it.
    const Case cases[] = {
        {"7 units: a click", {7, 0}, true},
        {"8 units exactly: a click", {8, 0}, true},
        {"9 units: a box", {9, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty document, and a frame runs on it before the first press,
        // so nothing of the previous gesture carries over.
        ed().clear();
        driver.frame();
        // Near the release point but outside the flat box from (0, 0): a click takes it, a box does not.
        const std::uint32_t near = vertexAt({3, 4});
        // The vertex at (3, 4) is about 5.7 units from (7, 0) and 6.4 from (8, 0), near enough for
        // a click to pick it. Dragged to (9, 0), the box spans y = 0 alone, so the vertex at y = 4
        // stays outside it.
        dragWith({}, {0, 0}, c.held);
        EXPECT_FALSE(em().boxActive);
        EXPECT_EQ(vSel(near), c.click);
    }

    ed().clear();
    driver.frame();
    const std::uint32_t v = vertexAt({3, 4});
    // No frame runs with the button down, so there is no held distance to measure. A box from (3,
    // 0) to (3, 0) would miss the vertex 4 units away, while a click there takes it.
    driver.click(kLeft, {3, 0});
    driver.frame();
    EXPECT_TRUE(vSel(v)) << "a press and release in one frame is a click, not a box of no size";
}

TEST_F(EditModeTest, AClickOnEmptyCanvasClearsTheSelectionUnlessShiftIsHeld) {
    const std::uint32_t v = vertexAt({100, 100});
    // Setting the flag through the context leaves no record, so the entries checked below come
    // from the clicks alone.
    ctx().selectVertex(ctx().vertices[v], true);
    clickWith(keys::Shift, {0, 0});
    EXPECT_TRUE(vSel(v));
    // With Shift on empty canvas there is nothing to toggle, and the gesture must not leave an
    // empty step behind.
    EXPECT_EQ(entries(), 0u);
    clickWith(0, {0, 0});
    EXPECT_FALSE(vSel(v));
    EXPECT_EQ(entryNames(), std::vector<std::string>{"select none"});
}

TEST_F(EditModeTest, ShiftClickTogglesAndAComponentWinsOverAVertex) {
    const std::uint32_t n = component(ComponentType::Nmos, {64, 64});
    // Two units from the centre of the nmos, so one click at (64, 64) has both in reach and the
    // tool must choose.
    const std::uint32_t inside = vertexAt({66, 64}); // under the cursor together with the nmos
    const std::uint32_t lone = vertexAt({200, 0});
    ctx().selectComponent(ctx().components[n], true);

    // The nmos starts selected, so the clicks run through off, then another element on, then on
    // again. Each of them is one "toggle selection" record, whichever way the flag went.
    clickWith(keys::Shift, {64, 64});
    EXPECT_FALSE(cSel(n)) << "a selected component is toggled off";
    EXPECT_FALSE(vSel(inside)) << "the component under the cursor wins";
    clickWith(keys::Shift, {200, 0});
    EXPECT_TRUE(vSel(lone));
    clickWith(keys::Shift, {64, 64});
    EXPECT_TRUE(cSel(n));
    EXPECT_TRUE(vSel(lone)) << "Shift adds";
    // Toggling back on has to restore the pin flags as well as the component's own flag, since the
    // earlier toggle took the component out of the selection.
    expectPinsMarked();
    EXPECT_EQ(entryNames(),
              (std::vector<std::string>{"toggle selection", "toggle selection", "toggle selection"}));

    // The nmos is selected already and ends up selected again, but the click still replaces the
    // whole selection, so the lone vertex added with Shift is dropped.
    clickWith(0, {64, 64});
    EXPECT_TRUE(cSel(n));
    EXPECT_FALSE(vSel(lone)) << "a plain click selects only what it hits";
    EXPECT_FALSE(vSel(inside));
}

TEST_F(EditModeTest, BoxesReplaceAddAndRemoveByModifier) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({32, 0});
    const std::uint32_t n = component(ComponentType::Nmos, {96, 96});
    const std::uint32_t far = vertexAt({300, 300});

    // The box spans x from -8 to 40 and y from -8 to 8: both vertices on y = 0 are inside, the
    // nmos at (96, 96) is not.
    dragWith({}, {-8, -8}, {40, 8});
    EXPECT_TRUE(vSel(a));
    EXPECT_TRUE(vSel(b));
    EXPECT_FALSE(cSel(n));
    dragWith({keys::Shift}, {80, 80}, {110, 110});
    EXPECT_TRUE(cSel(n));
    EXPECT_TRUE(vSel(a)) << "Shift adds";
    expectPinsMarked();
    // This small box holds the vertex at (0, 0) alone, so taking it away must leave the vertex at
    // (32, 0) and the nmos as they were.
    dragWith({keys::Control}, {-8, -8}, {8, 8});
    EXPECT_FALSE(vSel(a)) << "Ctrl removes";
    EXPECT_TRUE(vSel(b));
    EXPECT_TRUE(cSel(n));
    // The same box as before with both keys down. If Ctrl won, the vertex would stay deselected.
    dragWith({keys::Shift, keys::Control}, {-8, -8}, {8, 8});
    EXPECT_TRUE(vSel(a)) << "Shift wins over Ctrl";
    // The last two records tell the two gestures apart: the Ctrl box left "deselect", the Shift
    // and Ctrl box after it "select".
    EXPECT_EQ(ed().history.entryName(entries() - 2), "deselect");
    EXPECT_EQ(lastEntryName(), "select");

    dragWith({}, {290, 290}, {310, 310});
    EXPECT_TRUE(vSel(far));
    EXPECT_FALSE(vSel(a)) << "a plain box replaces the selection";
    EXPECT_FALSE(cSel(n));
    expectPinsMarked();
}

// --- Steps ---------------------------------------------------------------------------------------------

TEST_F(EditModeTest, ASecondClickJoinsItsSelectNoneAndSelectIntoOneStep) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({64, 0});
    clickWith(0, {0, 0});
    // A plain click first clears and then selects, and a clearing that changes no flag leaves no
    // record. On an untouched document that makes one entry, not two.
    EXPECT_EQ(entryNames(), std::vector<std::string>{"select"}) << "nothing to deselect: no select none";
    clickWith(0, {64, 0});
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"select", "select none", "select"}));
    // Asks whether record 2, the "select", belongs to the step of the record before it, the
    // "select none".
    EXPECT_TRUE(ed().history.isJoined(2));
    EXPECT_FALSE(vSel(a));
    EXPECT_TRUE(vSel(b));
    undo();
    EXPECT_TRUE(vSel(a));
    EXPECT_FALSE(vSel(b));
    // One undo went back over two records, from position 3 to 1, and so landed on the first
    // click's selection instead of on the empty state between them.
    EXPECT_EQ(ed().history.position, 1u);
}

TEST_F(EditModeTest, ToggleOnALockedLayerAndARedundantShiftBox) {
    ed().addTraceLayer("", 0xff0080ffu);
    ed().addTraceLayer("locked", 0xff808080u);
    const std::uint32_t s = wire({0, 0}, {32, 0});
    // Layers count from 0 here, so this puts the wire on the layer named "locked", which is then
    // locked. The vertex under test has no other wire.
    ctx().segments[s].layer = 1;
    ed().trace_layers[1].locked = true;
    const std::uint32_t v = ctx().segments[s].a;
    em().toggleVertex(v);
    EXPECT_FALSE(vSel(v));
    // The locked layer keeps the vertex from being selected, yet the call still leaves its record.
    // The count of 1 is the base for the check after the box below.
    EXPECT_EQ(entryNames(), std::vector<std::string>{"toggle selection"});

    const std::uint32_t free1 = vertexAt({100, 0});
    const std::uint32_t free2 = vertexAt({116, 0});
    ctx().selectVertices({free1, free2}, true);
    // Both free vertices, at x = 100 and 116, lie inside the box and are selected already, so no
    // flag changes.
    dragWith({keys::Shift}, {90, -8}, {130, 8});
    EXPECT_EQ(entries(), 1u) << "adding what is already selected leaves no step";
}

// --- Double click --------------------------------------------------------------------------------------

TEST_F(EditModeTest, ADoubleClickEntersAGroupOnlyWithoutShift) {
    const std::uint32_t g = groupOf(ComponentType::Nmos, {64, 64});
    // Taken from the placement itself, since grouping decides where it goes; the assertion then
    // makes sure that a click there would hit it.
    const core::Vec2 p = ctx().components[g].pos;
    ASSERT_EQ(ed().componentAt(p), g);
    // Kept to tell later whether the editor went into the group. Entering changes which context is
    // current, and ctx() then refers to the group's contents.
    editor::Context* root = ed().current;

    driver.hold(keys::Shift);
    driver.click(kLeft, p);
    driver.frame();
    // The driver's clock is set by hand. 0.3 seconds and 5 units apart still count as a double
    // click, as the second half of the test shows.
    driver.time += 0.3;
    driver.click(kLeft, p + core::Vec2(5, 0));
    driver.frame();
    driver.release(keys::Shift);
    EXPECT_EQ(ed().current, root) << "with Shift a double click only toggles";
    // The first click selected the placement and the second took it off again, so two toggles
    // cancel out.
    EXPECT_FALSE(cSel(g));

    // A pause of a second keeps the next click from pairing with the last one, which would enter
    // the group one click too early.
    driver.time += 1.0;
    clickWith(0, p);
    driver.time += 0.3;
    driver.click(kLeft, p + core::Vec2(5, 0));
    driver.frame();
    EXPECT_NE(ed().current, root);
    // The hover held indices into the parent context. Inside the group the same numbers would
    // point at other elements or past the end, so they are reset on the way in.
    EXPECT_EQ(em().hoverComponent, InvalidIndex);
    EXPECT_EQ(em().hoverVertex, InvalidIndex);
    // Read through the saved pointer, because cSel() would now look in the group's own contents.
    EXPECT_TRUE(root->components[g].selected) << "the first click selected the placement";
}

TEST_F(EditModeTest, ADoubleClickOnATransistorOnlySelects) {
    const std::uint32_t n = component(ComponentType::Nmos, {64, 64});
    editor::Context* root = ed().current;
    clickWith(0, {64, 64});
    driver.time += 0.3;
    // Soon enough and near enough for a double click, but a transistor has no contents to enter,
    // so the second click is handled like a first one.
    clickWith(0, {66, 64});
    EXPECT_EQ(ed().current, root);
    EXPECT_TRUE(cSel(n));
}

// --- Backspace, Space, grabs ---------------------------------------------------------------------------

TEST_F(EditModeTest, BackspaceLeavesAGroupButNotTheRootNorDuringABox) {
    const std::uint32_t v = vertexAt({200, 200});
    ctx().selectVertex(ctx().vertices[v], true);
    at({0, 0});
    // Both keys fall into the same frame. If Backspace ended the tool's frame at the root, the
    // Delete beside it would be lost and the vertex would survive.
    driver.tap(keys::Backspace);
    driver.tap(keys::Delete);
    driver.frame();
    EXPECT_TRUE(ctx().vertices[v].invalid()) << "at the root the frame goes on to the keys";

    const std::uint32_t g = groupOf(ComponentType::Nmos, {64, 64});
    editor::Context* root = ed().current;
    ASSERT_TRUE(em().enterGroup(g));
    driver.frame(); // the right button is waited for
    driver.holdButton(kLeft, {0, 0});
    driver.frame();
    at({100, 100});
    // The left button is still down and the cursor far from the press, so a box is in progress.
    // Leaving now would strand a box begun in one context inside another.
    driver.tap(keys::Backspace);
    driver.frame();
    EXPECT_NE(ed().current, root) << "ignored while a box is dragged";
    driver.releaseButton(kLeft, {100, 100});
    driver.frame();
    // The same key in the same group, now with the button up: the box was what held it back.
    driver.tap(keys::Backspace);
    driver.frame();
    EXPECT_EQ(ed().current, root);
}

TEST_F(EditModeTest, SpaceDropsABoxAndTheGrabClickKeepsTheSelection) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({64, 0});
    ctx().selectVertex(ctx().vertices[a], true);
    driver.holdButton(kLeft, {-8, -8});
    driver.frame();
    // The box now reaches over both vertices. Had it been applied instead of dropped, b would be
    // selected and a record would exist, which the checks below rule out.
    at({100, 8});
    EXPECT_TRUE(em().boxActive);
    // Space with the left button held pans the view; the tool sees Space when the button goes up.
    driver.hold(keys::Space);
    driver.frame();
    driver.releaseButton(kLeft, {100, 8});
    driver.frame();
    EXPECT_FALSE(em().boxActive);
    driver.release(keys::Space);
    driver.frame();
    // The pan may have moved the view, so it goes back to the origin and the coordinates given to
    // the driver mean the same canvas points as before.
    ed().pos = {0, 0};
    EXPECT_TRUE(vSel(a));
    EXPECT_FALSE(vSel(b));
    EXPECT_EQ(entries(), 0u);

    at({0, 0});
    driver.tap('G');
    driver.frame();
    at({32, 0});
    // This click ends the move at the very spot where the moved vertex now lies. It belongs to the
    // grab, and the tool must not treat it as a selection click as well.
    driver.click(kLeft, {32, 0});
    driver.frame();
    // One frame more than the commit needs, so that a click passed on to the tool a frame late
    // would show up in the entries.
    driver.frame();
    EXPECT_EQ(entryNames(), std::vector<std::string>{"move"});
    EXPECT_TRUE(vSel(a)) << "the committing click selects nothing";
    EXPECT_FALSE(vSel(b));
    // Grabbed with the cursor at (0, 0) and dropped at (32, 0), the vertex moves by (32, 0).
    EXPECT_EQ(ctx().vertices[a].pos, core::Vec2(32, 0));
}

// --- The pointer over the interface --------------------------------------------------------------------

TEST(EditModeBusy, AModalDialogTakesThePointer) {
    quorrel_test::PanelKit kit;
    editor::Editor& ed = kit.ed();
    const std::uint32_t v = ed.current->addVertex();
    // Placed exactly where the click goes, so the vertex would be hovered and selected if the
    // dialog let the pointer through.
    ed.current->vertices[v].pos = {0, 0};
    kit.ui().uiRoot().addWindow(std::make_shared<wy::ui::Dialog>("Modal"), true);
    kit.driver.click(0, {0, 0});
    kit.driver.frame();
    // These tests use a driver of their own without the fixture's tool lookup, so the current tool
    // is cast here and checked before use.
    auto* tool = dynamic_cast<ToolEditMode*>(ed.currentTool.get());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isBusy());
    EXPECT_EQ(tool->hoverVertex, InvalidIndex);
    EXPECT_FALSE(ed.current->vertices[v].selected);
}

TEST(EditModeBusy, AnImGuiWindowUnderTheMouseTakesThePointer) {
    quorrel_test::EditorDriver driver;
    editor::Editor& ed = driver.ed();
    const std::uint32_t v = ed.current->addVertex();
    ed.current->vertices[v].pos = {50, 50};
    lua::HeadlessImGui imgui;
    // Two frames: ImGui finds the hovered window from the windows of the frame before.
    for (int i = 0; i < 2; ++i) {
        // Inside the 200 by 200 window at the origin and on top of the vertex, so the window and
        // the canvas both have a claim on the pointer.
        imgui.io().MousePos = ImVec2(50, 50);
        imgui.beginFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(200, 200));
        ImGui::Begin("panel");
        ImGui::End();
        imgui.endFrame();
    }
    imgui.io().MousePos = ImVec2(50, 50);
    // The editor's frame has to run inside an open ImGui frame: by then ImGui has worked out, from
    // the window of the frames before, that the mouse is over it.
    imgui.beginFrame();
    driver.click(0, {50, 50});
    driver.frame();
    imgui.endFrame();
    auto* tool = dynamic_cast<ToolEditMode*>(ed.currentTool.get());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isBusy());
    EXPECT_EQ(tool->hoverVertex, InvalidIndex);
    EXPECT_FALSE(ed.current->vertices[v].selected);
}

TEST(EditModeBusy, AReleaseWhosePressWentToTheInterfaceSelectsNothing) {
    quorrel_test::EditorDriver driver;
    editor::Editor& ed = driver.ed();
    editor::Context& ctx = *ed.current;
    // One vertex lies under the release and would be picked by a click. The other lies far off and
    // is selected beforehand, so a click treated as plain would also show by clearing it.
    const std::uint32_t under = ctx.addVertex();
    ctx.vertices[under].pos = {50, 50};
    const std::uint32_t kept = ctx.addVertex();
    ctx.vertices[kept].pos = {300, 300};
    ctx.selectVertex(ctx.vertices[kept], true);
    {
        // The inner scope ends ImGui's life before the release, so the press meets a window and
        // the release meets bare canvas.
        lua::HeadlessImGui imgui;
        for (int i = 0; i < 3; ++i) {
            imgui.io().MousePos = ImVec2(50, 50);
            imgui.beginFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(200, 200));
            ImGui::Begin("panel");
            ImGui::End();
            // The press waits for the third round, when ImGui knows the window from two frames
            // before and claims the mouse.
            if (i == 2) {
                driver.holdButton(0, {50, 50});
                driver.frame();
            }
            imgui.endFrame();
        }
    }
    // The window is gone: the release lands on the canvas, with no press of the canvas before it.
    driver.releaseButton(0, {50, 50});
    // Without a press that it took itself, the tool has no start point for a click or a box.
    // Treating the release as a click would clear one vertex, select the other and leave records.
    driver.frame();
    EXPECT_TRUE(ctx.vertices[kept].selected);
    EXPECT_FALSE(ctx.vertices[under].selected);
    EXPECT_TRUE(ed.history.entries.empty());
}

// --- Descriptions --------------------------------------------------------------------------------------

TEST_F(EditModeTest, DescriptionsOfVerticesAndComponents) {
    // Vertex 3 at (16, 32) with wires to vertices 4 and 2, in that order.
    for (int i = 0; i < 5; ++i) vertexAt({0, 0});
    ctx().vertices[3].pos = {16, 32};
    // Vertex 3 is the first end of one wire and the second end of the other. The text lists the
    // far end in both cases, in the order the wires were made: 4, then 2.
    ctx().connectVertices(3, 4);
    ctx().connectVertices(2, 3);
    em().describeVertex(3);
    EXPECT_EQ(driver.log.infos.back(), "vertex: 3 {4, 2} at (16,32)");
    // Whole coordinates were printed without decimals above; a fraction has to keep its digits.
    ctx().vertices[3].pos = {0.5f, -16};
    em().describeVertex(3);
    EXPECT_EQ(driver.log.infos.back(), "vertex: 3 {4, 2} at (0.5,-16)");

    // Components written directly: only their descriptions read them.
    auto& comps = ctx().components;
    // Six slots, of which 0, 2 and 5 are filled in below. The others keep their default state,
    // which stands for freed slots.
    comps.resize(6);
    // Setting _index to the slot's own number is part of making the slot a live component. The
    // pins are bare numbers that need no vertices behind them.
    auto place = [&](std::uint32_t i, ComponentType type, Indices pins) {
        comps[i]._index = i;
        comps[i].type = type;
        comps[i].connected = std::move(pins);
    };
    place(0, ComponentType::Nmos, {1, 2, 3});
    place(2, ComponentType::Input, {9});
    comps[2].name = "a";
    // The name shown for a placement is that of its definition, reached through group_index, so
    // the definition needs a name and a valid index of its own.
    const std::uint32_t def = ed().addGroupDef();
    ed().group_defs[def].index = def;
    ed().group_defs[def].name = "inv";
    place(5, ComponentType::Group, {7, 8});
    comps[5].group_index = def;
    struct Case {
        std::uint32_t component;
        const char* text;
    };
    // The form is type, then a name if there is one, then index and pins. The unnamed nmos goes
    // straight from type to index.
    const Case cases[] = {{0, "nmos: 0 {1, 2, 3}"}, {2, "input: a 2 {9}"}, {5, "group: inv 5 {7, 8}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        em().describeComponent(c.component);
        EXPECT_EQ(driver.log.infos.back(), c.text);
    }
    // A free slot, an index past the end and InvalidIndex must each be turned away without a
    // message, so the count has to stand still.
    const std::size_t count = driver.log.infos.size();
    em().describeComponent(1); // a free slot
    em().describeComponent(99);
    em().describeVertex(InvalidIndex);
    EXPECT_EQ(driver.log.infos.size(), count);
}

TEST_F(EditModeTest, HoverDescriptionsWaitThreeSecondsAfterAStatusMessage) {
    vertexAt({0, 0});
    driver.time = 10.0;
    ed().notify("saved");
    const std::size_t before = driver.log.infos.size();
    // The message came at 10.0, so 2.9 seconds have passed: the vertex is hovered, but its
    // description would overwrite the message too soon.
    driver.time = 12.9;
    at({1, 0});
    EXPECT_EQ(driver.log.infos.size(), before);
    // Exactly three seconds is enough, so the wait includes its end point.
    driver.time = 13.0;
    at({1, 0});
    ASSERT_EQ(driver.log.infos.size(), before + 1);
    EXPECT_EQ(driver.log.infos.back(), "vertex: 0 {} at (0,0)");
    at({1, 0});
    EXPECT_EQ(driver.log.infos.size(), before + 2) << "written every frame, changed or not";
}

TEST_F(EditModeTest, KeptHoverIndicesOutsideTheContextAreNone) {
    const std::uint32_t v = vertexAt({0, 0});
    const std::uint32_t n = component(ComponentType::Nmos, {64, 64});
    at({64, 64});
    EXPECT_EQ(em().hoverComponent, n);
    // Indices far beyond both arrays, as could be left from a larger context. Drawing must check
    // them against the sizes before it reads an element.
    em().hoverVertex = 1000;
    em().hoverComponent = 1000;
    ctx().removeVertex(v);
    em().drawOverlay(); // no GL context: the renderer only batches
    EXPECT_TRUE(driver.log.errors.empty());
}

// --- Keys ----------------------------------------------------------------------------------------------

class EditModeKeys : public EditModeTest {
protected:
    void SetUp() override {
        twoUnnamedLayers();
        segment = wire({0, 0}, {32, 0});
        // A wire has no selection flag of its own here; it counts as selected when both its ends
        // are, so both are set.
        ctx().selectVertex(ctx().vertices[ctx().segments[segment].a], true);
        ctx().selectVertex(ctx().vertices[ctx().segments[segment].b], true);
        nmos = component(ComponentType::Nmos, {96, 64});
        ctx().selectComponent(ctx().components[nmos], true);
        // Parks the cursor away from the wire and the nmos, so that no hover interferes, and runs
        // the first frame.
        at({200, 200});
    }
    // The key is tapped and handled in one frame while the modifier, 0 for none, is down. It is
    // let go afterwards so that the next call starts clean.
    void key(int modifier, int code) {
        if (modifier != 0) driver.hold(modifier);
        driver.tap(code);
        driver.frame();
        if (modifier != 0) driver.release(modifier);
    }
    std::uint32_t segment = 0;
    std::uint32_t nmos = 0;
};

TEST_F(EditModeKeys, DigitsMoveTheSelectionToALayer) {
    // Digits count layers from 1, so '1' means index 0, where the selection lies already. The
    // message explains the lack of effect and no step is left.
    key(0, '1');
    EXPECT_EQ(lastEvent(), "nothing moved to layer 1 (selection is empty or already there)");
    EXPECT_EQ(ed().currentLayer, 0u);
    EXPECT_EQ(entries(), 0u);

    // Comparing the number of messages shows that nothing was said at all; the last text alone
    // could be the one from before.
    const std::size_t events = driver.log.events.size();
    key(keys::Shift, '2');
    key(keys::Control, '2');
    EXPECT_EQ(driver.log.events.size(), events) << "digits with Shift or Ctrl are not this tool's";
    EXPECT_EQ(ed().currentLayer, 0u);

    // A move that does something also makes the target the current layer, takes wire and component
    // together in a single step and counts both in the message.
    key(0, '2');
    EXPECT_EQ(lastEvent(), "moved to layer 2: 1 wire, 1 component");
    EXPECT_EQ(entryNames(), std::vector<std::string>{"set layer"});
    EXPECT_EQ(ed().currentLayer, 1u);
    EXPECT_EQ(ctx().segments[segment].layer, 1u);
    EXPECT_EQ(ctx().components[nmos].layer, 1u);

    key(0, '3');
    EXPECT_EQ(ed().currentLayer, 1u) << "only as many digits as layers";
    EXPECT_EQ(entries(), 1u);
    undo();
    EXPECT_EQ(ctx().segments[segment].layer, 0u);
}

TEST_F(EditModeKeys, AWireMovesOnlyWithBothEndsInTheSelection) {
    // From the selected nmos's first pin to a free vertex: one end is a pin of a selected component.
    const std::uint32_t pin = ctx().components[nmos].connected[0];
    const std::uint32_t loose = vertexAt({200, 64});
    const std::uint32_t pinned = ctx().connectVertices(pin, loose);
    // This wire has one end selected and the other free. Together with the pinned wire it checks
    // that half a wire is not enough, whichever kind of end is the selected one.
    const std::uint32_t free = wire({0, 100}, {32, 100});
    ctx().selectVertex(ctx().vertices[ctx().segments[free].a], true);
    em().moveSelectionToLayer(1);
    // The one wire counted is the one from SetUp, whose two ends are both selected.
    EXPECT_EQ(lastEvent(), "moved to layer 2: 1 wire, 1 component");
    EXPECT_EQ(ctx().segments[pinned].layer, 0u);
    EXPECT_EQ(ctx().segments[free].layer, 0u);
    // Now the wire has one end selected as a pin of the nmos and the other in its own right, and
    // the two kinds count alike. The nmos and the first wire are on layer 2 already, so the
    // message counts one wire and no component.
    ctx().selectVertex(ctx().vertices[loose], true);
    em().moveSelectionToLayer(1);
    EXPECT_EQ(lastEvent(), "moved to layer 2: 1 wire, 0 components");
    EXPECT_EQ(ctx().segments[pinned].layer, 1u);
}

TEST_F(EditModeKeys, DeleteAndNActWithShiftHeld) {
    // The entry count shows that the modifier matters: Ctrl keeps the tool from grouping, while
    // Shift below does not.
    key(keys::Control, 'N');
    EXPECT_EQ(entries(), 0u) << "Ctrl+N belongs to the file commands";
    key(keys::Shift, 'N');
    EXPECT_EQ(lastEntryName(), "group selection");
    EXPECT_EQ(ctx().components[nmos].type, ComponentType::Group) << "moved into the group, whose slot it was";
    // Selected anew so that the deletion takes the placement, whatever the grouping left selected.
    // Afterwards no valid component may remain at the top level.
    ctx().componentsSelectAll(true);
    key(keys::Shift, keys::Delete);
    EXPECT_EQ(lastEntryName(), "delete selection");
    EXPECT_EQ(std::count_if(ctx().components.begin(), ctx().components.end(),
                            [](const editor::Component& c) { return c.valid(); }),
              0);
}

TEST_F(EditModeKeys, CopyThenPasteAndAClickLeavePasteAndMove) {
    MemoryClipboard clipboard;
    // An in-memory clipboard keeps the test away from the system's own. The editor holds a plain
    // pointer to this local object.
    ed().clipboard = &clipboard;
    // The copy's origin is the cursor snapped to the grid: (17, 1) becomes (16, 0). At the paste,
    // (49, 33) becomes (48, 32) in the same way, so the copy lands offset by (32, 32).
    at({17, 1});
    key(keys::Control, 'C');
    EXPECT_FALSE(clipboard.text.empty());
    EXPECT_EQ(entries(), 0u);

    at({49, 33});
    key(keys::Control, 'V');
    EXPECT_EQ(ed().editOps.state, 1) << "the pasted elements follow the cursor";
    // The copy's origin was (16, 0): the wire's end from (0, 0) lands at (48 - 16, 32).
    std::vector<core::Vec2> selected;
    for (const editor::Vertex& v : ctx().vertices)
        if (v.valid() && v.selected) selected.push_back(v.pos);
    // The elements that were copied lose their selection to the pasted ones. The pasted nmos's
    // pins do not count here, as they carry the component's flag instead of their own.
    EXPECT_EQ(selected.size(), 2u) << "only the pasted wire's ends";
    EXPECT_NE(std::find(selected.begin(), selected.end(), core::Vec2(32, 32)), selected.end());
    // 32 units further right. The pasted wire's other end, at (32, 0) in the original, was at (64,
    // 32) after the paste and so ends at (96, 32).
    at({81, 33});
    driver.click(kLeft, {81, 33});
    driver.frame();
    driver.frame();
    // Two records: the paste is one, and the move that the click settles is another. Nothing more
    // may come from the click itself.
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"paste", "move"}));
    EXPECT_NE(std::find_if(ctx().vertices.begin(), ctx().vertices.end(),
                           [](const editor::Vertex& v) { return v.valid() && v.pos == core::Vec2(96, 32); }),
              ctx().vertices.end());
}

// A refused paste changes nothing: the selection stays, nothing follows the cursor, and there is no
// step to undo. The console and standard error both say that the paste was refused, then why, for
// text that is no JSON as well.
TEST_F(EditModeKeys, ARefusedPasteLeavesTheSelectionAndNoStep) {
    struct Case {
        const char* what;
        const char* text;
        // The exact text expected in the error log and, followed by a newline, on standard error.
        const char* line;
    };
    // The cases fail at different depths: an unlisted vertex in otherwise readable data, text that
    // does not parse, and a number too big for its field. Cut down to eight bits, 259 would be 3,
    // so the range has to be checked before the value is narrowed.
    const Case cases[] = {
        {"a vertex nothing lists",
         R"({"indexes_contexts":[0],"contexts":[{"context":0,"vertices":[{"id":4}]}]})",
         "cannot paste: Document::import: context 0: vertex 4 is written but neither listed nor a pin"},
        {"plain text", "tr1 gate a", "cannot paste: invalid literal at line 1, column 1"},
        {"a kind past a byte",
         R"({"indexes_contexts":[0],"contexts":[{"context":0,"components":[{"id":0,"type":259}]}]})",
         "cannot paste: Document::import: context 0: component 0: \"type\" 259 is out of range"},
    };
    MemoryClipboard clipboard;
    ed().clipboard = &clipboard;
    // Gives the refusal a selection that could be lost. The flags are counted separately below
    // because the document text does not include the selection.
    ctx().verticesSelectAll(true);
    std::size_t selected = 0;
    for (const editor::Vertex& v : ctx().vertices) selected += v.valid() && v.selected;
    ASSERT_GT(selected, 0u);
    const std::string before = ed().documentText("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clipboard.text = c.text;
        // Counted anew for each case, so that exactly one line per refusal is demanded.
        const std::size_t errors = driver.log.errors.size();
        at({49, 33});
        ::testing::internal::CaptureStderr();
        key(keys::Control, 'V');
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(entries(), 0u);
        // State 0 means no move is under way, in contrast to the 1 that follows a successful
        // paste.
        EXPECT_EQ(ed().editOps.state, 0);
        std::size_t still = 0;
        for (const editor::Vertex& v : ctx().vertices) still += v.valid() && v.selected;
        EXPECT_EQ(still, selected);
        EXPECT_EQ(ed().documentText(""), before);
        ASSERT_EQ(driver.log.errors.size(), errors + 1);
        EXPECT_EQ(driver.log.errors.back(), c.line);
        EXPECT_EQ(err, std::string(c.line) + "\n");
    }
}

// --- Operations ----------------------------------------------------------------------------------------

TEST_F(EditModeTest, SetComponentLayerNamesTheComponentAndTheLayer) {
    // Five layers make index 4 the last valid one, shown as "layer 5", and index 5 the first that
    // does not exist.
    for (int i = 0; i < 5; ++i) ed().addTraceLayer("", 0xff0080ffu);
    ed().trace_layers[1].locked = true; // the move skips the editability test
    for (int i = 0; i < 8; ++i) component(ComponentType::Nmos, {64.0f * static_cast<float>(i), 0});
    em().setComponentLayer(7, 1);
    EXPECT_EQ(lastEvent(), "nmos #7 moved to layer 2");
    EXPECT_EQ(entryNames(), std::vector<std::string>{"set component layer"});
    EXPECT_EQ(ctx().components[7].layer, 1u);
    // Asking for the layer it is on gives a message but no record, so the entry count stays at 1.
    em().setComponentLayer(7, 1);
    EXPECT_EQ(lastEvent(), "already on layer 2");
    EXPECT_EQ(entries(), 1u);
    em().setComponentLayer(6, 4);
    EXPECT_EQ(lastEvent(), "nmos #6 moved to layer 5");

    const std::size_t events = driver.log.events.size();
    em().setComponentLayer(6, 5);  // no such layer
    em().setComponentLayer(99, 0); // no such component
    // A type value outside the named ones. The message begins with the type's name, so without one
    // the call must stop before it changes the layer.
    ctx().components[5].type = static_cast<ComponentType>(11);
    em().setComponentLayer(5, 2); // a type without a name
    EXPECT_EQ(driver.log.events.size(), events);
    EXPECT_EQ(entries(), 2u);
    EXPECT_EQ(ctx().components[5].layer, 0u);
    // Put back, so the document is left with a component type that has a name.
    ctx().components[5].type = ComponentType::Nmos;
}

TEST_F(EditModeTest, DeleteAndGroupingUndoAcrossDefinitions) {
    const std::uint32_t g = groupOf(ComponentType::Nmos, {64, 64});
    component(ComponentType::Pmos, {200, 64});
    ctx().selectComponent(ctx().components[g], true);
    // The whole document as text. Deleting a placement also affects its definition and its
    // contents, and comparing the text covers these where checking the placement alone would not.
    const std::string before = ed().documentText("");
    em().deleteSelection();
    EXPECT_EQ(lastEntryName(), "delete selection");
    EXPECT_TRUE(ctx().components[g].invalid());
    undo();
    EXPECT_EQ(ed().documentText(""), before);

    // The transistor and the placement are now grouped together, so undo has to unwind a group
    // that contains another group.
    ctx().componentsSelectAll(true);
    const std::string beforeGroup = ed().documentText("");
    at({300, 300});
    driver.tap('N');
    driver.frame();
    EXPECT_EQ(lastEntryName(), "group selection");
    EXPECT_NE(ed().documentText(""), beforeGroup);
    undo();
    EXPECT_EQ(ed().documentText(""), beforeGroup);
}

// Beside a wire on a locked layer, N and Delete are one step each that keeps the wire, and undo and
// redo give each state back whole; a grouping refused because the wire joins two selected points
// leaves no step.
TEST_F(EditModeTest, GroupingAndDeletingBesideALockedWireAreOneStepEach) {
    ed().addTraceLayer("poly", 0xff0080ffu);
    ed().addTraceLayer("metal", 0xffffff00u);
    const std::uint32_t t = component(ComponentType::Nmos, {64, 64});
    const std::uint32_t in = component(ComponentType::Input, {-96, 64});
    const std::uint32_t w =
        ctx().connectVertices(ctx().components[in].connected[0], ctx().components[t].connected[0]);
    ctx().segments[w].layer = 1;
    ed().trace_layers[1].locked = true;
    // A copy by value, so the comparison after each operation notices changes to its ends or layer
    // and not just its removal.
    const editor::Segment wire = ctx().segments[w];
    const std::string before = ed().documentText("");
    at({300, 300});
    for (const int key : {static_cast<int>('N'), keys::Delete}) {
        SCOPED_TRACE(key == 'N' ? "N" : "Delete");
        ctx().selectComponent(ctx().components[t], true);
        // Position and not entries(): the first round ends with its record undone but still
        // listed, and the second round's record then takes its place.
        const std::uint32_t position = ed().history.position;
        driver.tap(key);
        driver.frame();
        EXPECT_EQ(ed().history.position, position + 1);
        EXPECT_EQ(lastEntryName(), key == 'N' ? "group selection" : "delete selection");
        // Deleting frees the slot, while grouping may hand the same slot to the new placement, so
        // either outcome shows that the transistor has left.
        EXPECT_TRUE(ctx().components[t].invalid() || ctx().components[t].type != ComponentType::Nmos);
        EXPECT_TRUE(ctx().segments[w] == wire && ctx().segments[w].valid()) << "the locked wire stays";
        EXPECT_TRUE(quorrel_test::consistent(ed()));
        const std::string after = ed().documentText("");
        undo();
        EXPECT_EQ(ed().documentText(""), before);
        redo();
        EXPECT_EQ(ed().documentText(""), after);
        // Leaves the round at the starting state, which the next key and the refused grouping
        // below both rely on.
        undo();
    }
    // Now the input is selected too, so the locked wire would have to go into the group. With the
    // transistor alone it merely crossed the group's edge and could stay.
    ctx().componentsSelectAll(true);
    const std::uint32_t position = ed().history.position;
    driver.tap('N');
    driver.frame();
    EXPECT_EQ(ed().history.position, position);
    EXPECT_EQ(lastEvent(),
              "cannot group: a wire on metal, which is locked, joins two points of the selection");
    EXPECT_EQ(ed().documentText(""), before);
}

// Nested contents reusing a freed slot: deleting the outer group must take the inner contents along,
// or the save names a parent that no longer exists and cannot be opened.
TEST_F(EditModeTest, DeletingAGroupFreesItsNestedContentsAndTheSaveOpensAgain) {
    ed().addTraceLayer("", 0xff0080ffu);
    choose('B');
    // The local edit object records what happens during its lifetime, so it is created before the
    // component is added and closes the step when the lambda returns.
    const auto placeGroup = [&](core::Vec2 p) {
        editor::RecordedEdit edit(ed(), "place component", 1);
        return ed().addComponent(ComponentType::Group, p, 0);
    };
    // Clears the component selection first, so that the deletion takes this placement and no
    // other.
    const auto deletePlacement = [&](std::uint32_t g) {
        ctx().componentsSelectAll(false);
        ctx().selectComponent(ctx().components[g], true);
        em().deleteSelection();
    };
    const std::uint32_t p = placeGroup({64, 64});
    const std::uint32_t q = placeGroup({256, 64});
    // The slot in the editor's list of contexts that held the first group's contents. It is
    // remembered because the nested group is meant to get it next.
    const std::uint32_t freedSlot = ctx().components[p].context_index;
    deletePlacement(p);
    ASSERT_TRUE(em().enterGroup(q));
    const std::uint32_t inner = placeGroup({32, 32});
    ASSERT_EQ(ctx().components[inner].context_index, freedSlot) << "the inner contents reuse the slot";
    // Back at the level where the outer placement lives, since it can be selected and deleted only
    // from there.
    ASSERT_TRUE(em().leaveGroup());
    const std::string beforeDelete = ed().documentText("");
    deletePlacement(q);
    EXPECT_EQ(ed().contexts[freedSlot], nullptr) << "the nested contents went with their group";
    // Freed definitions keep their place in the list with an invalid index. With both the outer
    // and the inner group gone, no live one may be left.
    for (const editor::GroupDef& def : ed().group_defs) EXPECT_EQ(def.index, InvalidIndex);
    quorrel_test::expectConsistent(ed());
    undo();
    EXPECT_EQ(ed().documentText(""), beforeDelete) << "one step takes the nested contents back";
    redo();
    EXPECT_EQ(ed().contexts[freedSlot], nullptr);

    test_support::TempDir dir;
    const std::string path = dir.file("nested.json");
    ed().save(path);
    // Text from before the load, so that opening the file must neither throw nor alter anything,
    // as a repair would.
    const std::string saved = ed().documentText("");
    ASSERT_NO_THROW(ed().load(path));
    EXPECT_EQ(ed().documentText(""), saved);
}

// Selecting changes nothing the file holds: the title keeps no "*" and Quit asks nothing, however the
// selection is made, undone or redone; an edit marks the document and undoing it clears the mark.
TEST_F(EditModeTest, SelectingAloneLeavesTheDocumentAsSaved) {
    const std::uint32_t n = component(ComponentType::Nmos, {64, 64});
    wire({128, 0}, {128, 128});
    test_support::TempDir dir;
    ed().save(dir.file("open.json"));
    // Reading the file back makes the loaded document the saved state that isModified() is
    // measured against.
    ed().load(dir.file("open.json"));
    choose('B');
    // From here to the empty click the selection changes through clicks, a box and keys. The click
    // at (128, 64) hits the middle of the wire, so selecting by wire is covered as well.
    clickWith(0, {64, 64});
    ASSERT_TRUE(cSel(n));
    clickWith(keys::Shift, {128, 64});
    dragWith({}, {-40, -40}, {200, 200});
    at({64, 64});
    driver.tap('L');
    driver.frame();
    tapWith(keys::Control, 'I');
    driver.tap('A');
    driver.frame();
    tapWith(keys::Alt, 'A');
    clickWith(0, {500, 500});
    undo();
    undo();
    redo();
    // Makes sure that the gestures did leave records. With an empty history, being unmodified
    // would prove nothing.
    ASSERT_GT(entries(), 3u);
    EXPECT_FALSE(ed().isModified());

    clickWith(0, {64, 64});
    driver.tap(keys::Delete);
    driver.frame();
    EXPECT_TRUE(ed().isModified());
    undo();
    EXPECT_FALSE(ed().isModified());
    // Dropping selection steps above the saved state keeps it: the state there is the state here.
    ed().save(dir.file("open.json"));
    undo();
    EXPECT_FALSE(ed().isModified());
    // The undo went below the position that was saved, and the records made by these clicks
    // replace the undone ones. The saved position can then no longer be reached by redo, yet the
    // document's content is still what the file holds.
    clickWith(0, {500, 500});
    clickWith(0, {64, 64});
    EXPECT_FALSE(ed().isModified());
}

// Damaged files that load (repaired) give group selection a sound drawing: grouping everything either
// works, leaving a drawing that saves and opens again, or changes nothing.
TEST_F(EditModeTest, GroupSelectionOnRepairedFilesWorksOrChangesNothing) {
    // In the first text the segment's end b names vertex 1, which is missing. In the second
    // neither vertex lists the segment. In the third vertex 3 lists it twice, and vertex 1 does
    // not list the component that has it as a pin.
    const char* files[] = {
        R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":0,"y":0,"connected":[{"idx":0,"type":0}]},
            {"id":2,"x":64,"y":0}],"segments":[{"id":0,"a":0,"b":1}]}]})",
        R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":0,"y":0},{"id":1,"x":64,"y":0}],
            "segments":[{"id":0,"a":0,"b":1}]}]})",
        R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":32,"y":64,"connected":[{"idx":0,"type":4}]},
            {"id":1,"x":96,"y":96},{"id":2,"x":96,"y":32,"connected":[{"idx":0,"type":3},{"idx":0,"type":0}]},
            {"id":3,"x":160,"y":32,"connected":[{"idx":0,"type":0},{"idx":0,"type":0}]}],
            "segments":[{"id":0,"a":2,"b":3}],
            "components":[{"id":0,"x":64,"y":64,"type":3,"connected":[0,1,2]}]}]})",
    };
    test_support::TempDir dir;
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string path = dir.file("damaged.json");
        core::writeFile(path, std::string(file));
        ASSERT_NO_THROW(ed().load(path));
        // Taken after the load, so the baseline is the repaired drawing and not the damaged text.
        const std::string loaded = ed().documentText("");
        // A load can leave a tool other than edit mode current, and A and N would then not reach
        // the one under test.
        if (tool<ToolEditMode>() == nullptr) choose('B');
        driver.tap('A');
        driver.frame();
        at({300, 300});
        driver.tap('N');
        driver.frame();
        quorrel_test::expectConsistent(ed());
        const std::string grouped = ed().documentText("");
        // An unchanged document means that the grouping was refused, which is allowed. What must
        // not happen is a partial change, and a changed document has to pass the checks that
        // follow.
        if (grouped == loaded) continue;
        EXPECT_EQ(lastEntryName(), "group selection");
        ed().save(dir.file("grouped.json"));
        ASSERT_NO_THROW(ed().load(dir.file("grouped.json")));
        EXPECT_EQ(ed().documentText(""), grouped);
    }
}

TEST_F(EditModeTest, SelectingRelatedPlacements) {
    const std::uint32_t p1 = groupOf(ComponentType::Nmos, {0, 0});
    // Independent copies have equal contents but separate definitions, so finding them as
    // identical means comparing what the groups hold and not which definition they share.
    const std::uint32_t p2 = ctx().duplicateIndependent(p1, ctx());
    const std::uint32_t p3 = ctx().duplicateIndependent(p1, ctx());
    const std::uint32_t other = groupOf(ComponentType::Pmos, {300, 0});
    ASSERT_NE(p2, InvalidIndex);
    ASSERT_NE(p3, InvalidIndex);

    // Started from a copy and not from the first placement, to show that the match works from
    // whichever one is given and includes that one.
    em().selectIdenticalGroups(p2);
    EXPECT_TRUE(cSel(p1) && cSel(p2) && cSel(p3));
    EXPECT_FALSE(cSel(other));
    EXPECT_EQ(entryNames(), std::vector<std::string>{"select"});
    undo();
    EXPECT_FALSE(cSel(p1) || cSel(p2) || cSel(p3));

    // The pmos group differs in content but has an empty name like the rest, so by name it matches
    // where by content it did not.
    em().selectSameNamedGroups(other);
    EXPECT_TRUE(cSel(p1) && cSel(p2) && cSel(p3) && cSel(other)) << "unnamed definitions all match";
    ctx().componentsSelectAll(false);
    em().selectUnnamedGroups();
    EXPECT_TRUE(cSel(p1) && cSel(other));
    ctx().componentsSelectAll(false);

    // A placement whose group holds a group matches nothing, not even itself.
    const std::uint32_t beside = component(ComponentType::Nmos, {360, 0});
    // Groups an existing placement with a transistor, which yields a group that has a group
    // inside.
    ctx().selectComponent(ctx().components[other], true);
    ctx().selectComponent(ctx().components[beside], true);
    const std::uint32_t outer = ed().groupFromSelection();
    ASSERT_LT(outer, ctx().components.size());
    ctx().componentsSelectAll(false);
    const std::uint32_t steps = entries();
    em().selectIdenticalGroups(outer);
    EXPECT_EQ(entries(), steps);
    EXPECT_FALSE(cSel(outer));

    const std::uint32_t n = component(ComponentType::Nmos, {600, 0});
    // Calls with a transistor or with an index past the end must return without a selection
    // change, and therefore without a record.
    em().selectSameNamedGroups(n); // not a placement
    em().selectIdenticalGroups(999);
    EXPECT_EQ(entries(), steps);
}

TEST_F(EditModeTest, GeometryOperationsLeaveOneNamedStepEach) {
    struct Case {
        const char* name;
        // A member function pointer lets one loop run operations that take no arguments and rely
        // on the selection and menuAnchor alone.
        void (ToolEditMode::*op)();
    };
    const Case cases[] = {
        {"flip horizontal", &ToolEditMode::flipHorizontal},
        {"flip vertical", &ToolEditMode::flipVertical},
        {"rotate ccw", &ToolEditMode::rotateCcw},
        {"rotate cw", &ToolEditMode::rotateCw},
        {"merge vertices", &ToolEditMode::mergeVertices},
        {"dissolve vertices", &ToolEditMode::dissolveVertices},
        {"invert selection", &ToolEditMode::invertSelection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ed().clear();
        driver.frame();
        // A bent wire of three vertices, all selected; the menu anchor off the grid.
        const std::uint32_t s1 = wire({0, 0}, {32, 0});
        const std::uint32_t mid = ctx().segments[s1].b;
        const std::uint32_t end = vertexAt({32, 32});
        ctx().connectVertices(mid, end);
        ctx().verticesSelectAll(true);
        // (40, 8) is no multiple of the 16-unit grid, so operations that turn or mirror about it
        // have to cope with an anchor between grid points.
        em().menuAnchor = {40, 8};
        (em().*c.op)();
        // Exactly one entry, carrying the operation's own name, even though several vertices and
        // wires are touched.
        EXPECT_EQ(entryNames(), std::vector<std::string>{c.name});
        quorrel_test::expectConsistent(ed());
    }
}

TEST_F(EditModeTest, TurnsAndFlipsAreAboutTheMenuAnchor) {
    const std::uint32_t v = vertexAt({32, 0});
    ctx().selectVertex(ctx().vertices[v], true);
    // Pressing the right button is what sets the anchor. It stays put after the release, so the
    // calls below still use it.
    driver.holdButton(kRight, {16, 0});
    driver.frame();
    EXPECT_EQ(em().menuAnchor, core::Vec2(16, 0));
    driver.releaseButton(kRight, {16, 0});
    driver.frame();
    em().rotateCw();
    // The vertex is (16, 0) away from the anchor (16, 0). A clockwise turn makes that (0, 16),
    // since y grows downwards, which gives (16, 16).
    EXPECT_EQ(ctx().vertices[v].pos, core::Vec2(16, 16));
    em().flipVertical();
    // Mirrored across y = 0 through the anchor, 16 becomes -16. The horizontal flip after it
    // mirrors across x = 16, where the vertex lies, so it changes nothing.
    EXPECT_EQ(ctx().vertices[v].pos, core::Vec2(16, -16));
    em().flipHorizontal();
    EXPECT_EQ(ctx().vertices[v].pos, core::Vec2(16, -16));
}

TEST_F(EditModeTest, SelectConnectedRecordsFromTheSnapshot) {
    const std::uint32_t n = component(ComponentType::Nmos, {64, 64});
    const std::uint32_t pin = ctx().components[n].connected[1];
    const std::uint32_t far = vertexAt({200, 64});
    // Wires the transistor to a free vertex, so that the walk from the component has something
    // beyond its own pins to select.
    ctx().connectVertices(pin, far);
    em().selectConnected(n);
    EXPECT_TRUE(cSel(n));
    EXPECT_EQ(entryNames(), std::vector<std::string>{"select"});
    undo();
    EXPECT_FALSE(cSel(n));
    EXPECT_FALSE(vSel(far));
}

// Reduced from the report: an Input wired out, loose, and a transistor, all selected; Select
// connected circuit on the transistor trims the dangling wire end it did not list. The step holds
// that too: undo gives back all three, redo the two it left.
TEST_F(EditModeTest, SelectConnectedRecordsTheEndsItTrims) {
    const std::uint32_t s = wire({0, 0}, {64, 0});
    const std::uint32_t n = component(ComponentType::Nmos, {200, 64});
    em().selectAll();
    // Snapshots hold the flags of vertices, of pins through their component, and of components as
    // separate arrays, so each kind can be compared exactly.
    const editor::SelectionSnapshot all = editor::snapshotSelection(ctx());
    const std::uint32_t steps = entries();
    em().selectConnected(n);
    const editor::SelectionSnapshot left = editor::snapshotSelection(ctx());
    // Counts the ends still selected. Either end may be the trimmed one; that one stays and one
    // goes is what matters.
    const int trimmed = int(vSel(ctx().segments[s].a)) + int(vSel(ctx().segments[s].b));
    ASSERT_EQ(trimmed, 1) << "one end of the loose wire is trimmed";
    EXPECT_TRUE(cSel(n));
    EXPECT_EQ(entries(), steps + 1);
    // The transistor was selected already, so the step consists purely of flags taken away and
    // gets that name.
    EXPECT_EQ(lastEntryName(), "deselect");
    undo();
    EXPECT_EQ(editor::snapshotSelection(ctx()).vertexSelected, all.vertexSelected);
    EXPECT_EQ(editor::snapshotSelection(ctx()).componentSelected, all.componentSelected);
    redo();
    EXPECT_EQ(editor::snapshotSelection(ctx()).vertexSelected, left.vertexSelected);
    EXPECT_EQ(editor::snapshotSelection(ctx()).vertexComponentSelected, left.vertexComponentSelected);

    // Selecting and trimming at once is one step of two joined records.
    const std::uint32_t pin = ctx().components[n].connected[1];
    const std::uint32_t far = vertexAt({300, 64});
    ctx().connectVertices(pin, far);
    // This time the transistor starts unselected and the loose wire selected, so the command has
    // flags to add as well as flags to remove.
    em().selectNone();
    ctx().selectVertex(ctx().vertices[ctx().segments[s].a], true);
    ctx().selectVertex(ctx().vertices[ctx().segments[s].b], true);
    const editor::SelectionSnapshot wireOnly = editor::snapshotSelection(ctx());
    em().selectConnected(n);
    const editor::SelectionSnapshot after = editor::snapshotSelection(ctx());
    EXPECT_TRUE(cSel(n));
    EXPECT_EQ(lastEntryName(), "deselect");
    // The additions are recorded first and the removals are joined to them, so the single undo
    // below must bring back the wire and drop the transistor together.
    EXPECT_TRUE(ed().history.isJoined(entries() - 1));
    undo();
    EXPECT_EQ(editor::snapshotSelection(ctx()).vertexSelected, wireOnly.vertexSelected);
    EXPECT_FALSE(cSel(n));
    redo();
    EXPECT_EQ(editor::snapshotSelection(ctx()).vertexSelected, after.vertexSelected);
    EXPECT_EQ(editor::snapshotSelection(ctx()).vertexComponentSelected, after.vertexComponentSelected);
    EXPECT_TRUE(cSel(n));
}

// The Select menu's walks and the main keys leave exactly the flags their step gives back.
TEST_F(EditModeTest, SelectingCommandsUndoAndRedoToTheirExactFlags) {
    const std::uint32_t n = component(ComponentType::Nmos, {64, 64});
    const std::uint32_t g = component(ComponentType::Gnd, {64, 160});
    // One drawing that gives the walks something to follow: the transistor is wired to the ground
    // symbol by one pin and to a free wire by another, and a group placement stands apart for the
    // group commands.
    ctx().connectVertices(ctx().components[n].connected[1], ctx().components[g].connected[0]);
    const std::uint32_t s = wire({200, 0}, {264, 0});
    ctx().connectVertices(ctx().components[n].connected[2], ctx().segments[s].a);
    const std::uint32_t p = groupOf(ComponentType::Pmos, {400, 0});
    struct Case {
        const char* name;
        std::function<void()> command;
    };
    // The lambdas capture by reference and run while these locals are alive, so later cases work
    // on the same drawing as earlier ones.
    const Case cases[] = {
        {"select connected", [&] { em().selectConnected(n); }},
        {"select linked", [&] { ed().editOps.selectLinked(InvalidIndex, n); }},
        {"select linked wire", [&] { ed().editOps.selectLinkedWire(); }},
        {"same named groups", [&] { em().selectSameNamedGroups(p); }},
        {"unnamed groups", [&] { em().selectUnnamedGroups(); }},
        {"identical groups", [&] { em().selectIdenticalGroups(p); }},
        {"all", [&] { em().selectAll(); }},
        {"invert", [&] { em().invertSelection(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        em().selectNone();
        // A loose wire end selected, and a pin flag left over on an unselected transistor's pin.
        ctx().selectVertex(ctx().vertices[ctx().segments[s].b], true);
        const editor::SelectionSnapshot before = editor::snapshotSelection(ctx());
        // The undo loop stops at this position instead of at zero, since selectNone() and the
        // previous cases have records of their own below it.
        const std::uint32_t start = ed().history.position;
        c.command();
        const editor::SelectionSnapshot after = editor::snapshotSelection(ctx());
        ASSERT_GT(ed().history.position, start);
        while (ed().history.position > start) undo();
        EXPECT_EQ(editor::snapshotSelection(ctx()).vertexSelected, before.vertexSelected);
        EXPECT_EQ(editor::snapshotSelection(ctx()).vertexComponentSelected, before.vertexComponentSelected);
        EXPECT_EQ(editor::snapshotSelection(ctx()).componentSelected, before.componentSelected);
        // A single redo must restore the whole result, so a command that leaves several records
        // has to join them into one step.
        redo();
        EXPECT_EQ(editor::snapshotSelection(ctx()).vertexSelected, after.vertexSelected);
        EXPECT_EQ(editor::snapshotSelection(ctx()).vertexComponentSelected, after.vertexComponentSelected);
        EXPECT_EQ(editor::snapshotSelection(ctx()).componentSelected, after.componentSelected);
    }
}

// Reduced from the report: an Input wired out, grouped, and a linked copy; inside, the Input is
// deleted. Both placements lose the pin in the same step, so the level groups, copies and pastes
// again, and undo and redo give each state back whole.
TEST_F(EditModeTest, APortDeletedInsideAGroupTakesThePinOffEveryPlacement) {
    MemoryClipboard clipboard;
    ed().clipboard = &clipboard;
    ed().addTraceLayer("", 0xff0080ffu);
    choose('B');
    const std::uint32_t input = component(ComponentType::Input, {64, 64});
    ctx().connectVertices(ctx().components[input].connected[0], vertexAt({160, 64}));
    em().selectAll();
    em().groupSelection();
    // The new placement is found by scanning the level for a group; it is the sole group there,
    // because the drawing held just the wired input.
    std::uint32_t g = InvalidIndex;
    for (const editor::Component& c : ctx().components)
        if (c.valid() && c.type == ComponentType::Group) g = c._index;
    ASSERT_NE(g, InvalidIndex);
    const std::uint32_t d = ctx().components[g].group_index;
    ASSERT_EQ(ed().group_defs[d].io.size(), 1u);
    // The linked copy shares the definition with the original, so one change inside concerns two
    // placements.
    em().duplicateLinked(g);
    // Kept because ctx() changes on entering the group, while the placements to be checked live in
    // this outer level.
    const std::uint32_t root = ctx().index;

    ASSERT_TRUE(em().enterGroup(g));
    // Taken before the deletion but after entering, so that undo and redo are compared from within
    // the same level.
    const std::string beforeDelete = ed().documentText("");
    em().selectNone();
    for (editor::Component& c : ctx().components)
        if (c.valid() && c.type == ComponentType::Input) ctx().selectComponent(c, true);
    em().deleteSelection();
    const std::string deleted = ed().documentText("");
    // The pin update comes after the deletion as a record of its own. Joined to it, it cannot be
    // undone separately, which would leave placements whose pins disagree with the ports inside.
    EXPECT_EQ(lastEntryName(), "update group pins");
    EXPECT_TRUE(ed().history.isJoined(entries() - 1)) << "one step with the deletion";
    EXPECT_TRUE(ed().group_defs[d].io.empty());
    for (const editor::Component& c : ed().contexts[root]->components) {
        if (c.valid() && c.type == ComponentType::Group) {
            EXPECT_TRUE(c.connected.empty()) << c._index;
        }
    }
    EXPECT_TRUE(quorrel_test::consistent(ed()));
    EXPECT_TRUE(quorrel_test::loadsAsIs(ed()));
    EXPECT_TRUE(quorrel_test::groupPinsMatchPorts(ed()));
    undo();
    EXPECT_EQ(ed().documentText(""), beforeDelete);
    redo();
    EXPECT_EQ(ed().documentText(""), deleted);

    ASSERT_TRUE(em().leaveGroup());
    // Pinless placements alone make no group: a transistor goes with them.
    component(ComponentType::Nmos, {256, 64});
    em().selectAll();
    // The log may hold earlier lines, so the check is that grouping, copying and pasting add none.
    const std::size_t errors = driver.log.errors.size();
    em().groupSelection();
    EXPECT_EQ(driver.log.errors.size(), errors) << driver.log.errors.back();
    EXPECT_EQ(lastEntryName(), "group selection");
    em().selectAll();
    at({64, 64});
    ed().copyToClipboard({0, 0});
    em().paste();
    // Escape gives up the move that follows a paste but keeps the pasted elements, so the last
    // record is the paste itself.
    driver.tap(keys::Escape);
    driver.frame();
    EXPECT_EQ(driver.log.errors.size(), errors) << driver.log.errors.back();
    EXPECT_EQ(lastEntryName(), "paste");
    EXPECT_TRUE(quorrel_test::consistent(ed()));
    EXPECT_TRUE(quorrel_test::groupPinsMatchPorts(ed()));
}

// Siblings of the deletion: a port added inside (placed by the component tool) gives every
// placement a pin in the same step, and a port flipped to a mirrored one takes it off again.
TEST_F(EditModeTest, APortAddedOrMirroredInsideAGroupChangesEveryPlacementsPins) {
    ed().addTraceLayer("", 0xff0080ffu);
    choose('B');
    const std::uint32_t g = groupOf(ComponentType::Nmos, {64, 64});
    ASSERT_NE(g, InvalidIndex);
    em().duplicateLinked(g);
    const std::uint32_t root = ctx().index;
    // Counts the pins of each placement in the outer level by its saved index, so it works while
    // the editor is inside the group.
    const auto placementPins = [&] {
        std::vector<std::size_t> counts;
        for (const editor::Component& c : ed().contexts[root]->components)
            if (c.valid() && c.type == ComponentType::Group) counts.push_back(c.connected.size());
        return counts;
    };
    // A lone transistor has no port, so both placements start without pins.
    ASSERT_EQ(placementPins(), (std::vector<std::size_t>{0, 0}));
    ASSERT_TRUE(em().enterGroup(g));
    const std::string inside = ed().documentText("");

    ed().paletteIndex = 6; // the palette's Input
    choose('C');
    driver.click(kLeft, {16, 160});
    driver.frame();
    // The tool gives back no index for what it placed, so the port is looked up by type among the
    // group's contents.
    std::uint32_t port = InvalidIndex;
    for (const editor::Component& c : ctx().components)
        if (c.valid() && (c.type == ComponentType::Input || c.type == ComponentType::Output)) port = c._index;
    ASSERT_NE(port, InvalidIndex);
    // Both placements gain the pin although just one of them was entered, as they share the
    // definition.
    EXPECT_EQ(placementPins(), (std::vector<std::size_t>{1, 1}));
    EXPECT_TRUE(ed().history.isJoined(entries() - 1));
    EXPECT_TRUE(quorrel_test::groupPinsMatchPorts(ed()));
    const std::string added = ed().documentText("");
    undo();
    EXPECT_EQ(ed().documentText(""), inside);
    EXPECT_EQ(placementPins(), (std::vector<std::size_t>{0, 0}));
    redo();
    EXPECT_EQ(ed().documentText(""), added);

    choose('B');
    em().selectNone();
    ctx().selectComponent(ctx().components[port], true);
    // Mirroring about the port's own position turns it in place, so the lost pins come from its
    // orientation and not from a move.
    em().menuAnchor = ctx().components[port].pos;
    em().flipHorizontal();
    EXPECT_EQ(placementPins(), (std::vector<std::size_t>{0, 0}));
    EXPECT_TRUE(quorrel_test::groupPinsMatchPorts(ed()));
    undo();
    EXPECT_EQ(ed().documentText(""), added);
}

TEST_F(EditModeTest, WithRecordingOffOperationsActWithoutSteps) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({64, 0});
    // With recording off the operations must take effect as usual. The sequence selects a,
    // replaces that with b, then toggles a back on, which leaves both selected for the deletion.
    ed().history.disabled = true;
    em().selectOnlyVertex(a);
    em().replaceSelection({b}, {});
    em().toggleVertex(a);
    EXPECT_TRUE(vSel(a));
    EXPECT_TRUE(vSel(b));
    em().deleteSelection();
    EXPECT_TRUE(ctx().vertices[a].invalid());
    EXPECT_EQ(entries(), 0u);
}

// --- End to end ----------------------------------------------------------------------------------------

TEST_F(EditModeTest, DrawingAndArrangingByInputEventsAlone) {
    // The empty document, against which the full chain of undos is compared at the end.
    std::vector<std::string> texts{ed().documentText("")};
    driver.tap('C');
    driver.frame();
    driver.hold(keys::Shift);
    driver.wheel(1, {64, 64});
    driver.frame();
    driver.release(keys::Shift);
    driver.click(kLeft, {64, 64});
    driver.frame();
    driver.tap('W');
    driver.frame();
    // Three wires in a chain from (0, 0) over (16, 0) and (16, 64) to (32, 64), where the last one
    // meets a pin of the transistor placed at (64, 64).
    driver.drag(kLeft, {0, 0}, {16, 0});
    driver.drag(kLeft, {16, 0}, {16, 64});
    driver.drag(kLeft, {16, 64}, {32, 64});
    driver.tap('B');
    driver.frame();
    // Large enough to enclose the transistor and the three wires, so the move and the duplication
    // below act on the whole drawing.
    driver.drag(kLeft, {-8, -8}, {112, 112});
    at({64, 64});
    driver.tap('G');
    driver.frame();
    // The grab began at (64, 64), so everything moves 32 to the right and the transistor ends at
    // (96, 64).
    at({96, 64});
    driver.click(kLeft, {96, 64});
    driver.frame();
    driver.frame();
    driver.hold(keys::Shift);
    // The duplicate follows the cursor like a grab. From (96, 64) to (96, 160) it moves 96 along
    // y, which leaves the original where it was.
    driver.tap('D');
    driver.frame();
    driver.release(keys::Shift);
    at({96, 160});
    driver.click(kLeft, {96, 160});
    driver.frame();
    driver.frame();
    const std::string end = ed().documentText("");

    std::vector<core::Vec2> nmos;
    for (const editor::Component& c : ctx().components)
        if (c.valid() && c.type == ComponentType::Nmos) nmos.push_back(c.pos);
    EXPECT_EQ(nmos, (std::vector<core::Vec2>{{96, 64}, {96, 160}}));
    // The chain has four points, but the last is a pin and belongs to the transistor. That leaves
    // three free vertices per copy, six in two copies; with three wires each, the segments also
    // come to six.
    EXPECT_EQ(std::count_if(ctx().vertices.begin(), ctx().vertices.end(),
                            [](const editor::Vertex& v) { return v.valid() && !v.component(); }),
              6);
    EXPECT_EQ(std::count_if(ctx().segments.begin(), ctx().segments.end(),
                            [](const editor::Segment& s) { return s.valid(); }),
              6);
    quorrel_test::expectConsistent(ed());

    // The guard ends the loop after 100 rounds, so an undo or redo that makes no progress fails
    // the comparison instead of hanging the test.
    for (int guard = 0; ed().history.position > 0 && guard < 100; ++guard) undo();
    EXPECT_EQ(ed().documentText(""), texts.front());
    for (int guard = 0; ed().history.position < entries() && guard < 100; ++guard) redo();
    EXPECT_EQ(ed().documentText(""), end);
}

} // namespace
