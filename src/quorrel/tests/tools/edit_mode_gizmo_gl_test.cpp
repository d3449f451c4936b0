// The edit-mode tool's transform gizmo in the canvas frame on a real GL context, and a session driven
// end to end by input events alone, with a toolkit runtime attached for the right-click menu: drawing,
// box selection, a gizmo move, undo and redo, and a delete chosen from the menu with the pointer.
#include "quorrel_test/canvas_gl.h"

#include "edit_mode_tool.h"

#include "gl_test/harness.h"
#include "platform/key_codes.h"
#include "quorrel_test/scoped_catalog.h"
#include "uikit/wyui_runtime.h"
#include "wyui/menu.h"
#include "wyui/menu_popup.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using gltest::pixelNear;
using gltest::rgba;
namespace keys = input::keys;

constexpr int kLeft = 0;
constexpr int kRight = 1;
// These match the packed constants in edit_mode_gizmo_test.cpp: rgba(226, 90, 74) is 0xff4a5ae2
// there, with red in the lowest byte. Change the two sets together.
constexpr std::uint32_t kXColour = rgba(226, 90, 74);
constexpr std::uint32_t kYColour = rgba(111, 191, 74);
constexpr std::uint32_t kCentreColour = rgba(74, 144, 232);
constexpr std::uint32_t kHoverColour = rgba(255, 232, 128);

// A selected vertex in the middle of a 200 by 150 canvas. The default camera draws the world one
// to one, so the gizmo's centre S is at pixel (100, 75) and the sampled pixels are offsets from
// it.
class EditModeGizmoGl : public quorrel_test::CanvasGlTest<200, 150> {
protected:
    void SetUp() override {
        CanvasGlTest::SetUp();
        // The pixel checks sample bare canvas as well as the gizmo, and grid lines there would mix
        // into the colours.
        ed().settings.background_grid = false;
        const std::uint32_t v = ed().current->addVertex();
        ed().current->vertices[v].pos = {100, 75};
        ed().current->selectVertex(ed().current->vertices[v], true);
    }
};

TEST_F(EditModeGizmoGl, TheMoveGizmoInItsColoursAndTheHoveredArrowLit) {
    ed().setEditTool(1);
    // The hover state is worked out in the frame, so the cursor is parked away from the handles
    // and a frame is run before drawing. Without both, an arrow could still be lit.
    driver.moveTo({20, 140});
    driver.frame();
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 140, 75, kXColour, 2)) << "the x arrow at S + (40, 0)";
    EXPECT_TRUE(pixelNear(frame, 166, 75, kXColour, 2)) << "its head";
    EXPECT_TRUE(pixelNear(frame, 100, 35, kYColour, 2)) << "the y arrow, up the screen";
    EXPECT_TRUE(pixelNear(frame, 104, 72, kCentreColour, 2)) << "the centre square";
    EXPECT_FALSE(pixelNear(frame, 140, 80, kXColour, 40)) << "the shaft is thin";

    // 30 right of S and 1 below it, which is on the x arrow and outside the centre square. The
    // samples are the same pixels as before, so a changed colour can come from the hover alone.
    driver.moveTo({130, 76});
    driver.frame();
    const core::Image hovered = draw();
    EXPECT_TRUE(pixelNear(hovered, 140, 75, kHoverColour, 2));
    EXPECT_TRUE(pixelNear(hovered, 100, 35, kYColour, 2)) << "only the hovered arrow is lit";
}

TEST_F(EditModeGizmoGl, TheRotateGizmoArcsCrossTheHorizontalAtRadius34) {
    ed().setEditTool(2);
    driver.moveTo({20, 140});
    driver.frame();
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 134, 75, kXColour, 2)) << "the right arc";
    EXPECT_TRUE(pixelNear(frame, 65, 75, kYColour, 2)) << "the left arc";
    EXPECT_FALSE(pixelNear(frame, 100, 41, kXColour, 40)) << "the ring is open at the top";
}

// --- End to end ----------------------------------------------------------------------------------------

class EditModeSessionGl : public quorrel_test::CanvasGlTest<320, 240> {
protected:
    void SetUp() override {
        CanvasGlTest::SetUp();
        skin.loadStyledSkin("", "");
        // The runtime listens on the driver's own router, so the same input events can reach the
        // menu and the canvas. Its size equals the canvas's, which lets one set of coordinates
        // serve both.
        runtime = std::make_unique<uikit::WyuiRuntime>(driver.router, renderer, skin, 320, 240);
        wy::ui::VBoxLayout& root = runtime->rootWidget();
        root.pos = {0, 0};
        root.resize({320, 240});
        ed().uiRuntime = runtime.get();
        ed().settings.background_grid = false;
    }
    void TearDown() override {
        // The editor holds a plain pointer to the runtime, so it is cleared before the runtime is
        // destroyed.
        ed().uiRuntime = nullptr;
        runtime.reset();
        CanvasGlTest::TearDown();
    }
    // Looked up again at each use, since the current tool changes during the session. The result
    // is null while the current tool is of another type.
    editor::ToolEditMode* tool() { return dynamic_cast<editor::ToolEditMode*>(ed().currentTool.get()); }
    void ctrlZ(bool shift) {
        if (shift) driver.hold(keys::Shift);
        driver.hold(keys::Control);
        driver.tap('Z');
        driver.frame();
        driver.release(keys::Control);
        if (shift) driver.release(keys::Shift);
    }

    quorrel_test::ScopedCatalog catalog; // keys show as themselves
    // The renderer and the skin are handed to the runtime, so they are declared before it and
    // outlive it.
    wy::test::RecordingRenderer renderer;
    wy::test::TestSkin skin;
    std::unique_ptr<uikit::WyuiRuntime> runtime;
};

TEST_F(EditModeSessionGl, DrawSelectMoveUndoRedoAndDeleteFromTheMenu) {
    editor::Editor& ed = this->ed();
    driver.frame();
    // The placements and the 32 pixel drag below are multiples of 16, so snapping leaves them
    // where the checks expect them.
    ASSERT_EQ(ed.grid, 16);
    editor::Context& ctx = *ed.current;
    const std::string empty = ed.documentText("");

    // 1. A transistor from palette entry 1.
    driver.tap('C');
    driver.frame();
    ed.paletteIndex = 1;
    driver.click(kLeft, {192, 144});
    driver.frame();
    // 2. A wire.
    driver.tap('W');
    driver.frame();
    driver.drag(kLeft, {96, 96}, {160, 96});
    // 3. A box around both.
    driver.tap('B');
    driver.frame();
    driver.drag(kLeft, {80, 80}, {260, 200});
    // A transistor's pins are vertices too, and component() tells them from wire ends. Freed slots
    // stay in the arrays, hence the valid() tests.
    std::vector<std::uint32_t> wireVertices;
    std::uint32_t nmos = InvalidIndex;
    for (std::uint32_t i = 0; i < ctx.vertices.size(); ++i)
        if (ctx.vertices[i].valid() && !ctx.vertices[i].component()) wireVertices.push_back(i);
    for (std::uint32_t i = 0; i < ctx.components.size(); ++i)
        if (ctx.components[i].valid()) nmos = i;
    ASSERT_EQ(wireVertices.size(), 2u);
    ASSERT_NE(nmos, InvalidIndex);
    EXPECT_EQ(ctx.components[nmos].type, editor::ComponentType::Nmos);
    EXPECT_EQ(ctx.components[nmos].pos, core::Vec2(192, 144));
    for (std::uint32_t v : wireVertices) EXPECT_TRUE(ctx.vertices[v].selected);
    EXPECT_TRUE(ctx.components[nmos].selected);
    const std::string drawn = ed.documentText("");

    // 4. The move gizmo's centre square dragged 32 to the right: one "move" step.
    ed.setEditTool(1);
    driver.frame();
    ASSERT_NE(tool(), nullptr);
    ASSERT_TRUE(tool()->gizmoCentre());
    // The box around (96, 96), (160, 96) and the transistor at (192, 144) has its centre at ((96 +
    // 192) / 2, (96 + 144) / 2) = (144, 120).
    const core::Vec2 s = tool()->toScreen(tool()->gizmo.centre);
    EXPECT_EQ(s, core::Vec2(144, 120));
    const std::size_t steps = ed.history.entries.size();
    driver.drag(kLeft, s, s + core::Vec2(32, 0));
    ASSERT_EQ(ed.history.entries.size(), steps + 1);
    EXPECT_EQ(ed.history.entryName(static_cast<std::uint32_t>(steps)), "move");
    EXPECT_EQ(ctx.vertices[wireVertices[0]].pos, core::Vec2(128, 96));
    EXPECT_EQ(ctx.vertices[wireVertices[1]].pos, core::Vec2(192, 96));
    EXPECT_EQ(ctx.components[nmos].pos, core::Vec2(224, 144));
    const std::string moved = ed.documentText("");

    // 5. Back before the move, then to nothing; redone to the moved state.
    ctrlZ(false);
    EXPECT_EQ(ed.documentText(""), drawn);
    // Starts at 1 for the undo just made, so the same number of redos leads back to the moved
    // state. The limit of 50 ends the loop should the position stop falling.
    int undos = 1;
    for (; ed.history.position > 0 && undos < 50; ++undos) ctrlZ(false);
    EXPECT_EQ(ed.documentText(""), empty);
    for (int i = 0; i < undos; ++i) ctrlZ(true);
    EXPECT_EQ(ed.documentText(""), moved);

    // 6. A right click on empty canvas; "ctx.delete" chosen with the pointer, then undone.
    driver.moveTo({40, 200});
    driver.frame();
    driver.click(kRight, {40, 200});
    driver.frame();
    ASSERT_NE(tool(), nullptr);
    ASSERT_TRUE(tool()->isContextMenuOpen());
    // The tool may drop its menu once an entry is chosen, and the menu refers to its popup weakly.
    // Holding both here keeps them alive while the item's place is read.
    const std::shared_ptr<wy::ui::Menu> menu = tool()->contextMenu;
    const std::shared_ptr<wy::ui::MenuPopup> popup = menu->shownPopup.lock();
    ASSERT_TRUE(popup);
    int index = -1;
    for (std::size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].text == "ctx.delete") index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    // A point 10 in from the popup's left edge and halfway down the item's row.
    const core::Vec2 item(static_cast<float>(popup->pos.x + 10),
                          static_cast<float>(popup->itemTop(index) + popup->itemHeight / 2));
    driver.moveTo(item);
    driver.frame();
    driver.click(kLeft, item);
    driver.frame();
    EXPECT_FALSE(tool()->isContextMenuOpen());
    // The position counts the applied steps, so the latest one has the index position - 1.
    EXPECT_EQ(ed.history.entryName(ed.history.position - 1), "delete selection");
    EXPECT_EQ(ctx.countVertices(), 0u);
    EXPECT_EQ(ctx.countComponents(), 0u);
    ctrlZ(false);
    EXPECT_EQ(ed.documentText(""), moved);

    // The last frame: the restored selection with its gizmo at (176, 120).
    driver.moveTo({20, 20});
    driver.frame();
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 216, 120, kXColour, 2));
}

} // namespace
