// The component tool: the palette, the orientation of placements, the wheel, the right button and
// the recorded placement.
#include "tool_fixture.h"

#include "component_tool.h"
#include "wire_tool.h"

#include <iterator>
#include <vector>

namespace {

using namespace tool_test;
using editor::ComponentTool;
using editor::ComponentType;

// Drives the component tool as a user would: a letter key makes it the current tool, the driver
// sends clicks or wheel turns, and a frame follows before the tests read the result. The results
// are read from the editor: live components, history entries, and the document text before and
// after a step. The rotation belongs to the tool object and goes with it, while the palette entry
// belongs to the editor and outlives a change of tool.
class ComponentToolTest : public ToolTest {
protected:
    // The reference is to the tool current now. Choosing another tool replaces it, so call this
    // again after a switch.
    ComponentTool& useComponentTool() {
        choose('C');
        ComponentTool* t = tool<ComponentTool>();
        EXPECT_NE(t, nullptr);
        return *t;
    }
    // The one live component, or the last placed.
    const editor::Component& lastComponent() {
        // Goes from the back and passes over entries that are no longer valid.
        for (auto it = ctx().components.rbegin(); it != ctx().components.rend(); ++it)
            if (it->valid()) return *it;
        ADD_FAILURE() << "no component";
        return ctx().components.front();
    }
    // Shift has to stay down until the frame has run. With it the wheel steps the palette entry,
    // without it the rotation.
    void wheel(double dy, bool shift) {
        if (shift) driver.hold(keys::Shift);
        driver.wheel(dy, {50, 50});
        driver.frame();
        if (shift) driver.release(keys::Shift);
    }
};

TEST_F(ComponentToolTest, PaletteAndBaseRotations) {
    const std::vector<ComponentType> expected = {
        ComponentType::Pmos, ComponentType::Nmos, ComponentType::Vcc,   ComponentType::VccR,
        ComponentType::Gnd,  ComponentType::GndR, ComponentType::Input, ComponentType::Output,
        ComponentType::IO,   ComponentType::Group};
    EXPECT_EQ(ComponentTool::palette(), expected);
    EXPECT_EQ(&ComponentTool::palette(), &ComponentTool::palette()) << "one list, made once";
    // Twelve values for ten entries: indices 10 and 11 lie past the palette and must give 0.
    const int rotations[] = {0, 0, 1, 1, 3, 3, 0, 2, 0, 0, 0, 0};
    for (std::uint32_t i = 0; i < std::size(rotations); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ComponentTool::baseRotation(i), rotations[i]);
    }
}

TEST_F(ComponentToolTest, APlacementTurnsByBaseRotationPlusTheWheelNeverMirrored) {
    struct Case {
        std::uint32_t entry;
        std::uint8_t rotation;
        ComponentType type;
        std::uint8_t transfo;
    };
    // The expected transfo is the base rotation plus the tool's rotation, modulo 4: Vcc 1 + 3 = 4
    // gives 0, Output 2 + 3 = 5 gives 1, GndR 3 + 2 = 5 gives 1.
    const Case cases[] = {
        {2, 3, ComponentType::Vcc, 0},    {4, 1, ComponentType::Gnd, 0},  {0, 0, ComponentType::Pmos, 0},
        {7, 3, ComponentType::Output, 1}, {5, 2, ComponentType::GndR, 1}, {8, 1, ComponentType::IO, 1},
    };
    ComponentTool& t = useComponentTool();
    float x = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        ed().paletteIndex = k.entry;
        t.rotation = k.rotation;
        // Steps by a multiple of 16, as 64 is too, so snapping leaves the clicked position
        // unchanged and each placement gets its own spot.
        x += 128;
        driver.click(kLeft, {x, 64});
        driver.frame();
        const editor::Component& c = lastComponent();
        EXPECT_EQ(c.type, k.type);
        EXPECT_EQ(c.transfo, k.transfo);
        EXPECT_EQ(c.pos, core::Vec2(x, 64));
    }
    quorrel_test::expectConsistent(ed());
}

TEST_F(ComponentToolTest, AClickPlacesAtTheSnappedCursorOnTheCurrentLayerAsOneStep) {
    ed().addTraceLayer("", 0xff0000ffu);
    ed().addTraceLayer("metal", 0xff00ff00u);
    // Layer 1 rather than 0, so a layer field left at zero would fail the check below.
    ed().currentLayer = 1;
    useComponentTool();
    const std::string before = ed().documentText("");
    driver.click(kLeft, {23, 9});
    driver.frame();
    ASSERT_EQ(ctx().countComponents(), 1u);
    // Snaps to the nearest multiple of 16: 23 goes down to 16 and 9 goes up to 16. Rounding down
    // would give y = 0.
    EXPECT_EQ(lastComponent().pos, core::Vec2(16, 16));
    EXPECT_EQ(lastComponent().layer, 1u);
    ASSERT_EQ(entries(), 1u);
    EXPECT_EQ(lastEntryName(), "place component");
    const std::string after = ed().documentText("");

    undo();
    EXPECT_EQ(ed().documentText(""), before);
    undo(); // nothing left to undo
    EXPECT_EQ(ed().documentText(""), before);
    // Shift is held around Ctrl+Z to make the redo. The undo that found nothing must not have cost
    // the redo step.
    driver.hold(keys::Shift);
    tapWith(keys::Control, 'Z');
    driver.release(keys::Shift);
    EXPECT_EQ(ed().documentText(""), after);
}

TEST_F(ComponentToolTest, ComponentsGoOntoAHiddenOrLockedLayerToo) {
    ed().addTraceLayer("", 0xff0000ffu);
    ed().trace_layers[0].visible = false;
    ed().trace_layers[0].locked = true;
    useComponentTool();
    driver.click(kLeft, {64, 64});
    driver.frame();
    EXPECT_EQ(ctx().countComponents(), 1u);
}

TEST_F(ComponentToolTest, TheWheelStepsOncePerFrameAndWraps) {
    ComponentTool& t = useComponentTool();
    // Entry 9 is the last of ten. Adding the whole 3.0 to it would end at entry 2, not at 0.
    ed().paletteIndex = 9;
    wheel(1.0, true);
    EXPECT_EQ(ed().paletteIndex, 0u) << "up from the last entry";
    wheel(-1.0, true);
    EXPECT_EQ(ed().paletteIndex, 9u) << "down from the first";
    wheel(3.0, true);
    EXPECT_EQ(ed().paletteIndex, 0u) << "a long wheel turn is one step";

    EXPECT_EQ(t.rotation, 0);
    // Down from 0 wraps to 3. The turn of 3.0 then goes one step up to 0, where three steps would
    // end at 2.
    wheel(-1.0, false);
    EXPECT_EQ(t.rotation, 3);
    wheel(3.0, false);
    EXPECT_EQ(t.rotation, 0);
    EXPECT_EQ(ed().zoom, 1.0f) << "the view never zooms";

    choose('B');
    ComponentTool& fresh = useComponentTool();
    EXPECT_EQ(fresh.rotation, 0) << "a new tool starts unturned";
    EXPECT_EQ(ed().paletteIndex, 0u) << "the entry is the editor's";
}

TEST_F(ComponentToolTest, TheRightButtonGoesBackToThePreviousSubTool) {
    // Choosing W first makes the wire tool the previous one. The right click swaps the two, so
    // editTool becomes 3 and previousEditTool 4.
    choose('W');
    useComponentTool();
    driver.click(kRight, {64, 64});
    driver.frame();
    EXPECT_NE(tool<editor::WireTool>(), nullptr) << "the wire tool is current in the same frame";
    EXPECT_EQ(ed().editTool, 3);
    EXPECT_EQ(ed().previousEditTool, 4);
    EXPECT_EQ(ctx().countComponents(), 0u);

    useComponentTool();
    driver.click(kRight, {64, 64});
    driver.frame();
    EXPECT_NE(tool<editor::WireTool>(), nullptr) << "C then right: the wire tool again";
}

TEST_F(ComponentToolTest, EachGroupPlacementMakesItsOwnDefinitionAndLevelAndUndoTakesThemBack) {
    const std::string before = ed().documentText("");
    useComponentTool();
    ed().paletteIndex = 9;
    driver.click(kLeft, {64, 64});
    driver.frame();
    driver.click(kLeft, {256, 64});
    driver.frame();
    ASSERT_EQ(ctx().countComponents(), 2u);
    EXPECT_EQ(ed().group_defs.size(), 2u);
    EXPECT_NE(ctx().components[0].context_index, ctx().components[1].context_index);
    EXPECT_NE(ctx().components[0].group_index, ctx().components[1].group_index);
    quorrel_test::expectConsistent(ed());

    // One undo for each placement: the definition and the level belong to the same step as the
    // component.
    undo();
    undo();
    EXPECT_EQ(ed().documentText(""), before) << "no definition or level is left behind";
}

} // namespace
