// The tool contract: kinds and their tools, keeping and replacing tools, the wheel, the hit tests the
// base offers, the recorded edit, layer names, and errors out of a tool.
#include "tool_fixture.h"

#include "component_tool.h"
#include "wire_tool.h"

#include "editor/record_delta.h"
#include "platform/render.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

using namespace tool_test;
using editor::ComponentType;
using editor::ToolKind;

class ToolBaseTest : public ToolTest {};

// The simulation mode wins over the sub-tool: mode 1 with sub-tool 3 still gives the simulation
// tool. Only in mode 0 do sub-tools 3 and 4 select the wire and component tools, and 0 to 2 all
// give the edit tool.
TEST_F(ToolBaseTest, EachModeAndSubToolMakesItsKindOfTool) {
    for (int mode = 0; mode <= 2; ++mode) {
        for (int sub = 0; sub <= 4; ++sub) {
            ToolKind expected = ToolKind::EditMode;
            if (mode == 1)
                expected = ToolKind::Simulation;
            else if (mode == 2)
                expected = ToolKind::LuaSim;
            else if (sub == 3)
                expected = ToolKind::Wire;
            else if (sub == 4)
                expected = ToolKind::Component;
            SCOPED_TRACE("mode " + std::to_string(mode) + ", sub-tool " + std::to_string(sub));
            ed().simulationMode = mode;
            ed().editTool = sub;
            // The kind is worked out from the two settings first, and syncTool() then makes the
            // current tool match it, so the calls must stay in this order.
            ed().updateRequestedToolKind();
            EXPECT_EQ(ed().requestedToolKind, static_cast<int>(expected));
            ed().syncTool();
            ASSERT_TRUE(ed().currentTool);
            EXPECT_EQ(ed().currentTool->kind(), expected);
            // kind() is only what the tool says of itself; the casts check that the object really
            // is of the matching class.
            EXPECT_EQ(tool<editor::WireTool>() != nullptr, expected == ToolKind::Wire);
            EXPECT_EQ(tool<editor::ComponentTool>() != nullptr, expected == ToolKind::Component);
        }
    }
}

TEST_F(ToolBaseTest, WKeepsAWireToolThatIsDrawingAndBThenWMakesAFreshOne) {
    choose('W');
    driver.holdButton(kLeft, {32, 32});
    driver.frame();
    editor::WireTool* drawing = tool<editor::WireTool>();
    ASSERT_NE(drawing, nullptr);
    // State 1 means a segment has been started; a fresh wire tool is in state 0, as the end of the
    // test checks.
    ASSERT_EQ(drawing->state, 1);

    choose('W');
    // Comparing addresses shows that asking for the kind already in use does not build a new tool,
    // which would lose the segment.
    EXPECT_EQ(tool<editor::WireTool>(), drawing) << "the same object";
    EXPECT_EQ(drawing->state, 1) << "its segment survives";
    EXPECT_EQ(drawing->start, core::Vec2(32, 32));

    driver.releaseButton(kLeft, {32, 32});
    choose('B');
    EXPECT_EQ(tool<editor::WireTool>(), nullptr);
    choose('W');
    ASSERT_NE(tool<editor::WireTool>(), nullptr);
    EXPECT_EQ(tool<editor::WireTool>()->state, 0);
    // The button was released on its starting point, so the abandoned segment left no wire in the
    // drawing.
    EXPECT_EQ(ctx().countSegments(), 0u);
}

TEST_F(ToolBaseTest, TheWheelZoomsWithTheWireToolAndTurnsTheComponentTool) {
    choose('W');
    driver.wheel(1.0, {100, 100});
    driver.frame();
    // One wheel step multiplies the zoom by 1.1, and the fixture starts at 1.
    EXPECT_NEAR(ed().zoom, 1.1f, 1e-6f);

    choose('C');
    auto* component = tool<editor::ComponentTool>();
    ASSERT_NE(component, nullptr);
    // The zoom left by the wire tool is the baseline, since the component tool must use up the
    // wheel without zooming.
    const float zoom = ed().zoom;
    driver.wheel(1.0, {100, 100});
    driver.frame();
    EXPECT_EQ(component->rotation, 1);
    EXPECT_EQ(ed().paletteIndex, 0u);
    EXPECT_EQ(ed().zoom, zoom);

    driver.hold(keys::Shift);
    driver.wheel(1.0, {100, 100});
    driver.frame();
    // With Shift the same wheel step picks the next palette entry and leaves the rotation at 1.
    EXPECT_EQ(ed().paletteIndex, 1u);
    EXPECT_EQ(component->rotation, 1);
    EXPECT_EQ(ed().zoom, zoom);
}

TEST_F(ToolBaseTest, WireVertexUnderCursorSkipsPinsAndEndsAtTheRadius) {
    // A pin with a wire vertex 5 units to its right.
    const std::uint32_t c = ed().addComponent(ComponentType::Input, {96, 96}, 0);
    const std::uint32_t pin = ctx().components[c].connected.at(0);
    // The pin's own position is read back because it need not be that of the component.
    const core::Vec2 pinPos = ctx().vertices[pin].pos;
    const auto wire = ctx().connectPoints(pinPos + core::Vec2(5, 0), pinPos + core::Vec2(5, 64));
    // A lone vertex far from both.
    const std::uint32_t lone = ctx().addVertex();
    ctx().vertices[lone].pos = {400, 400};

    struct Case {
        core::Vec2 cursor;
        std::uint32_t expected;
        const char* what;
    };
    // At 1 unit from the pin the wire vertex is 4 away, so the pin is nearest and the answer is
    // none, not the next wire vertex. At 4 units the vertex is 1 away and wins. The radius is
    // exclusive: 7.9 units hits, exactly 8 does not.
    const Case cases[] = {
        {pinPos + core::Vec2(1, 0), InvalidIndex, "the pin is nearer than the wire vertex"},
        {pinPos + core::Vec2(4, 0), wire.a, "the wire vertex is nearer than the pin"},
        {{407.9f, 400}, lone, "a vertex without references at 7.9 units"},
        {{400, 408}, InvalidIndex, "8 units is too far"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The hit test reads the cursor position straight from the editor, so no frame is needed
        // between cases.
        ed().cursor_pos = k.cursor;
        EXPECT_EQ(ed().currentTool->wireVertexUnderCursor(), k.expected);
    }
}

TEST_F(ToolBaseTest, ComponentUnderCursorAnswersNoneWhereTheLookupThrows) {
    const std::uint32_t c = ed().addComponent(ComponentType::Nmos, {160, 160}, 0);
    ed().cursor_pos = {160, 160};
    EXPECT_EQ(ed().currentTool->componentUnderCursor(), c);
    ed().cursor_pos = {600, 600};
    EXPECT_EQ(ed().currentTool->componentUnderCursor(), InvalidIndex);

    ed().cursor_pos = {160, 160};
    // A type outside the enumeration makes the lookup throw. The cursor is back on the component,
    // so the answer of none comes from the error and not from a miss.
    ctx().components[c].type = static_cast<ComponentType>(12); // as a script can leave it
    EXPECT_EQ(ed().currentTool->componentUnderCursor(), InvalidIndex);
}

TEST_F(ToolBaseTest, SelectionOperationsActOnTheCurrentContextOnly) {
    ctx().connectPoints({0, 0}, {16, 0});
    ed().currentTool->verticesSelectAll(true);
    EXPECT_TRUE(ctx().vertices[0].selected);
    // Toggling after selecting all must clear the flag, so each pair of calls checks both
    // directions.
    ed().currentTool->verticesToggleSelection();
    EXPECT_FALSE(ctx().vertices[0].selected);
    const std::uint32_t c = ed().addComponent(ComponentType::Nmos, {64, 64}, 0);
    ed().currentTool->componentsSelectAll(true);
    EXPECT_TRUE(ctx().components[c].selected);
    ed().currentTool->componentsToggleSelection();
    EXPECT_FALSE(ctx().components[c].selected);
    EXPECT_EQ(entries(), 0u) << "selection operations record nothing themselves";
}

TEST_F(ToolBaseTest, ARecordedEditInsideAnOpenRecordAddsNoEntry) {
    choose('C');
    {
        // The inner block ends the outer record before the checks, as the entry reaches the
        // history only when the scope closes. The click's own recorded edit runs inside it and
        // must join it.
        editor::HistoryScope outer(ed().history, std::make_unique<editor::RecordDelta>("outer", 0));
        driver.click(kLeft, {32, 32});
        driver.frame();
    }
    EXPECT_EQ(ctx().countComponents(), 1u);
    ASSERT_EQ(entries(), 1u);
    EXPECT_EQ(lastEntryName(), "outer");
}

TEST_F(ToolBaseTest, ARecordedEditWithTheHistoryDisabledStillChanges) {
    choose('C');
    // Disabling the history stops only the recording; the edit itself must still go through.
    ed().history.disabled = true;
    driver.click(kLeft, {32, 32});
    driver.frame();
    EXPECT_EQ(ctx().countComponents(), 1u);
    EXPECT_EQ(entries(), 0u);
}

TEST_F(ToolBaseTest, ARecordedEditThatThrowsIsRolledBack) {
    {
        // The guard keeps its change when its block ends normally, which gives the history one
        // entry that can be undone.
        editor::RecordedEdit edit(ed(), "draw wire");
        ctx().connectPoints({0, 64}, {32, 64});
    }
    ed().history.undo();
    // Saved while that entry is undone, so the history now has one entry, position 0 and an
    // unmodified document. The failed edit has to bring back all three.
    ed().markSaved();
    const std::string before = ed().documentText("");
    ASSERT_EQ(entries(), 1u);
    try {
        editor::RecordedEdit edit(ed(), "draw wire");
        EXPECT_TRUE(edit.opened());
        ctx().connectPoints({0, 0}, {32, 0});
        // Leaving the block by an exception makes the guard's destructor roll the change back
        // instead of recording it.
        throw std::runtime_error("halfway");
    } catch (const std::runtime_error&) {}
    EXPECT_FALSE(ed().history.open);
    EXPECT_EQ(ed().documentText(""), before) << "the partial change is taken back";
    ASSERT_EQ(entries(), 1u) << "the redo part dropped by the edit comes back";
    EXPECT_EQ(ed().history.position, 0u);
    EXPECT_FALSE(ed().isModified());
    // The redo brings back the first edit's wire. A count of one also shows that nothing of the
    // failed edit's wire remains.
    ed().history.redo();
    EXPECT_EQ(ctx().countSegments(), 1u);

    // A guard that opened nothing never closes the record of another.
    editor::HistoryScope outer(ed().history, std::make_unique<editor::RecordDelta>("outer", 0));
    {
        // A record is already open, so this guard opens none, and its end must leave the outer one
        // open.
        editor::RecordedEdit inner(ed(), "inner");
        EXPECT_FALSE(inner.opened());
    }
    EXPECT_TRUE(ed().history.open);
}

TEST_F(ToolBaseTest, LayerDisplayNameIsTheNameElseTheOneBasedNumber) {
    ed().addTraceLayer("poly", 0xff0000ffu);
    ed().addTraceLayer("", 0xff00ff00u);
    EXPECT_EQ(editor::layerDisplayName(ed(), 0), "poly");
    // Layer index 1 has an empty name, so it is shown as 1 + 1 = 2.
    EXPECT_EQ(editor::layerDisplayName(ed(), 1), "layer 2");
}

// A tool whose update and overlay throw, as a tool reading a script's broken drawing would.
class ThrowingTool : public editor::ToolBase {
public:
    explicit ThrowingTool(editor::Editor& editor) : ToolBase(editor) {}
    editor::ToolKind kind() const override { return editor::ToolKind::EditMode; }
    void update() override { throw std::out_of_range("bad index"); }
    // Throws between begin and the matching end, so the open primitive is left for the caller to
    // close.
    void drawOverlay() override {
        render::begin(render::kLines);
        render::vertex(0, 0);
        throw std::out_of_range("bad definition");
    }
};

TEST_F(ToolBaseTest, AnErrorOutOfAToolIsAnErrorLineAndTheFrameGoesOn) {
    // Put in place directly, without a change of mode or sub-tool, so the editor runs it as the
    // current tool on the next frame.
    ed().currentTool = std::make_unique<ThrowingTool>(ed());
    driver.tap('W');
    EXPECT_NO_THROW(driver.frame());
    ASSERT_EQ(driver.log.errors.size(), 1u);
    EXPECT_NE(driver.log.errors[0].find("bad index"), std::string::npos);
    EXPECT_NE(tool<editor::WireTool>(), nullptr) << "the shortcuts of the frame still ran";

    // The W of the last frame replaced the first throwing tool, so the overlay check needs another
    // one.
    ed().currentTool = std::make_unique<ThrowingTool>(ed());
    EXPECT_NO_THROW(ed().drawToolOverlay());
    // The log was not cleared, so this is the update's line plus one for the overlay.
    ASSERT_EQ(driver.log.errors.size(), 2u);
    EXPECT_NE(driver.log.errors[1].find("bad definition"), std::string::npos);
    // The line begun by the overlay was closed: a new line starts afresh.
    render::drawLine(10, 10, 20, 10);
}

} // namespace
