// The editor's view control: pan and zoom steps, the held view keys with their repeat, the animated
// fits and the zoom region, driven through the input router on an 800 × 600 viewport.
#include "quorrel_test/editor_driver.h"

#include "platform/key_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace keys = input::keys;
using editor::Camera;
using editor::Editor;
using editor::ToolKind;
using editor::ViewRect;
using quorrel_test::EditorDriver;

// A tool that counts its updates and the presses it sees.
class CountingTool : public editor::ToolBase {
public:
    // The two counters are bound by reference, so the counts outlive any one look at the tool: the
    // tests read the fixture's integers and never need a pointer to the tool, which the editor
    // owns.
    CountingTool(Editor& editor, int& updates, int& presses)
        : ToolBase(editor), updates(updates), presses(presses) {}
    ToolKind kind() const override { return ToolKind::EditMode; }
    void update() override {
        ++updates;
        // Adds at most one per update, even when both buttons go down in the same frame. A press
        // in a frame without a tool update is not counted at all, and the tests use that to show
        // that a press was kept from the tool.
        if (editor->input->mousePressed(0) || editor->input->mousePressed(1)) ++presses;
    }
    void drawOverlay() override {}

    int& updates;
    int& presses;
};

// GoogleTest builds a new fixture for each test, so camera, log, clock and counters start fresh
// every time. The counting tool takes the place of the current one, which lets a test tell the
// frames the view control keeps for itself from those it passes on.
class ViewControl : public ::testing::Test {
protected:
    void SetUp() override {
        ed().currentTool = std::make_unique<CountingTool>(ed(), toolUpdates, toolPresses);
    }
    Editor& ed() { return driver.ed(); }
    // Frames until the animation ends; the number of the frame in which it arrived.
    int animate(int limit = 500) {
        // The frame runs before the check, so a move that arrives in the first frame gives 1, and
        // so does a call with no animation running. A move still going after the limit gives -1,
        // which no expected frame number matches.
        for (int n = 1; n <= limit; ++n) {
            driver.frame();
            if (!ed().cameraAnimating) return n;
        }
        return -1;
    }
    void drawBox(core::Vec2 a, core::Vec2 b) { ed().current->connectPoints(a, b); }

    // The counters are declared before the driver and so destroyed after it, because the tool
    // installed in the editor holds references to them.
    int toolUpdates = 0;
    int toolPresses = 0;
    EditorDriver driver;
};

TEST_F(ViewControl, ViewportRectAndPanStep) {
    driver.frame();
    // 37.5 is 600 / 16.
    EXPECT_FLOAT_EQ(ed().panStepSize(), 37.5f);
    const ViewRect whole = ed().viewportRect();
    EXPECT_EQ(whole.width, 800.0f);
    EXPECT_EQ(whole.height, 600.0f);

    driver.canvasRect = {200, 0, 600, 600};
    driver.frame();
    EXPECT_FLOAT_EQ(ed().panStepSize(), 37.5f) << "from the viewport, not the canvas rectangle";
    EXPECT_EQ(ed().viewportRect().x, 200.0f);
    EXPECT_EQ(ed().viewportRect().width, 600.0f);

    driver.canvasRect = {200, 0, 0, 600};
    driver.frame();
    EXPECT_EQ(ed().viewportRect().x, 0.0f) << "a canvas of width 0 gives the whole viewport";
    EXPECT_EQ(ed().viewportRect().width, 800.0f);

    driver.viewport = {100, 100};
    driver.frame();
    // A sixteenth of 100 would be 6.25; the step does not go below 8.
    EXPECT_FLOAT_EQ(ed().panStepSize(), 8.0f);
}

TEST_F(ViewControl, ZoomStepKeepsTheViewportCentre) {
    driver.frame();
    ed().zoomStep(true);
    EXPECT_FLOAT_EQ(ed().zoom, 1.21f);
    // A world point w is shown at (w + pos) × zoom. The centre, 400 pixels across, shows world x
    // 400 at zoom 1; to keep it there at zoom 1.21, pos.x must be 400 / 1.21 - 400 = -69.4215.
    // Likewise pos.y is 300 / 1.21 - 300 = -52.0661.
    EXPECT_NEAR(ed().pos.x, -69.4215f, 1e-4);
    EXPECT_NEAR(ed().pos.y, -52.0661f, 1e-4);
    ed().zoomStep(false);
    EXPECT_NEAR(ed().zoom, 1.0f, 1e-5);
    EXPECT_NEAR(ed().pos.x, 0.0f, 1e-3);

    ed().panStep(1, -1);
    // The position moves against the direction of the step: a step to the right shifts the drawing
    // left.
    EXPECT_NEAR(ed().pos.x, -37.5f, 1e-3);
    EXPECT_NEAR(ed().pos.y, 37.5f, 1e-3);
}

TEST_F(ViewControl, AHeldArrowPansAtOnceThenRepeats) {
    driver.hold(keys::Left);
    driver.frame(); // t = 0
    EXPECT_FLOAT_EQ(ed().pos.x, 37.5f);
    struct Step {
        double time;
        float expectedX;
    };
    // The rows build on each other, since one key stays held throughout. The long frame at 2.0
    // adds four steps, 112.5 + 4 × 37.5 = 262.5, and the next repeat is then due at 2.05, counted
    // from that frame and not from the missed ones.
    const Step steps[] = {
        {0.1, 37.5f},    // before the delay
        {0.249, 37.5f},  //
        {0.25, 75.0f},   // the first repeat
        {0.27, 75.0f},   // within the interval of 1 / 20 s
        {0.301, 112.5f}, // the second
        {2.0, 262.5f},   // a long frame: at most 4
        {2.01, 262.5f},  // the backlog is dropped
        {2.051, 300.0f}, // one interval after the long frame
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "t = " << s.time);
        driver.time = s.time;
        driver.frame();
        EXPECT_NEAR(ed().pos.x, s.expectedX, 1e-3);
    }
    EXPECT_EQ(toolUpdates, 0) << "a held arrow uses the frames";
    driver.release(keys::Left);
    driver.frame();
    EXPECT_EQ(toolUpdates, 1);
    EXPECT_FALSE(ed().repeaters[Editor::RepeatLeft].active);
}

TEST_F(ViewControl, ModifiersDisableTheArrowsAndReleasingThemPansAtOnce) {
    driver.hold(keys::Shift);
    driver.hold(keys::Down);
    driver.frame();
    driver.time = 1.0;
    driver.frame();
    EXPECT_EQ(ed().pos.y, 0.0f);
    EXPECT_FALSE(ed().repeaters[Editor::RepeatDown].active);
    // Down is still held, so this frame counts as its first press. The second spent under Shift
    // earns no repeats: the move is one step.
    driver.release(keys::Shift);
    driver.frame();
    EXPECT_FLOAT_EQ(ed().pos.y, -37.5f) << "the first-press step";
}

TEST_F(ViewControl, KeypadAddZoomsAtOnceThenAtEightASecond) {
    driver.hold(keys::KeypadAdd);
    driver.frame();
    EXPECT_FLOAT_EQ(ed().zoom, 1.21f);
    driver.time = 0.2;
    driver.frame();
    EXPECT_FLOAT_EQ(ed().zoom, 1.21f);
    driver.time = 0.25;
    driver.frame();
    EXPECT_FLOAT_EQ(ed().zoom, 1.21f * 1.21f);
    driver.hold(keys::KeypadSubtract);
    driver.time = 0.3;
    driver.frame();
    // Subtract steps at once and undoes one of the two zooms. Add must not repeat here: at eight a
    // second its next step is due at 0.375.
    EXPECT_NEAR(ed().zoom, 1.21f, 1e-5) << "each key has its own repeater";
    EXPECT_EQ(toolUpdates, 0);
}

TEST_F(ViewControl, FitToViewArrivesInTheSeventeenthFrame) {
    drawBox({0, 0}, {100, 50});
    driver.frame();
    // Clears the updates of the frame before, so that only frames of the animation count.
    toolUpdates = 0;
    ed().fitToView();
    EXPECT_EQ(ed().cameraStep, 0.06f);
    // Each frame advances the move by 0.06: 16 frames reach 0.96, and the 17th passes 1.
    driver.frames(16);
    EXPECT_TRUE(ed().cameraAnimating) << "not yet at frame 16";
    driver.frame();
    EXPECT_FALSE(ed().cameraAnimating);
    // The width decides: 800 / (100 × 1.1) = 7.2727, against 600 / (50 × 1.1) = 10.9 for the
    // height. The box's centre (50, 25) lands mid-view: 400 / 7.2727 - 50 = 5 and 300 / 7.2727 -
    // 25 = 16.25.
    EXPECT_NEAR(ed().zoom, 7.272727f, 1e-5);
    EXPECT_NEAR(ed().pos.x, 5.0f, 1e-3);
    EXPECT_NEAR(ed().pos.y, 16.25f, 1e-3);
    EXPECT_EQ(toolUpdates, 0) << "no tool update while the camera moves";
}

TEST_F(ViewControl, ASlowMoveArrivesInTheHundredAndFirstFrame) {
    driver.frame();
    Camera target;
    target.zoom = 4.0f;
    target.pos = {10, 20};
    ed().animateCameraTo(target, 0.01f);
    // A hundred float additions of 0.01 stay just below 1, so it takes one more frame to arrive.
    EXPECT_EQ(animate(), 101);
    EXPECT_NEAR(ed().zoom, 4.0f, 1e-5);
    EXPECT_NEAR(ed().pos.x, 10.0f, 1e-4);
}

TEST_F(ViewControl, FitWithoutVerticesCentresTheOriginAtTheSameZoom) {
    driver.frame();
    ed().zoom = 2.0f;
    ed().pos = {7, 9};
    driver.tap(keys::KeypadDivide);
    driver.frame();
    ASSERT_TRUE(ed().cameraAnimating);
    animate();
    EXPECT_FLOAT_EQ(ed().zoom, 2.0f);
    // The origin is shown at pos × zoom, so centring it needs 400 / 2 = 200 and 300 / 2 = 150.
    EXPECT_NEAR(ed().pos.x, 200.0f, 1e-3);
    EXPECT_NEAR(ed().pos.y, 150.0f, 1e-3);
}

TEST_F(ViewControl, ShiftCCentresTheOriginInTheCanvasRectangle) {
    driver.canvasRect = {200, 0, 600, 600};
    driver.frame();
    ed().zoom = 2.0f;
    driver.hold(keys::Shift);
    driver.tap('C');
    driver.frame();
    EXPECT_EQ(ed().editTool, 0) << "Shift+C is not the component sub-tool";
    animate();
    // The rectangle's centre is at x 200 + 600 / 2 = 500, and 500 / 2 = 250.
    EXPECT_NEAR(ed().pos.x, 250.0f, 1e-3);
    EXPECT_NEAR(ed().pos.y, 150.0f, 1e-3);
}

TEST_F(ViewControl, ZoomRegionDraggedFitsTheRectangle) {
    driver.hold(keys::Shift);
    driver.tap('B');
    driver.frame();
    driver.release(keys::Shift);
    // State 1 waits for the press, 2 follows the drag, and 0 means no region is active.
    EXPECT_EQ(ed().zoomRegionState, 1);
    EXPECT_EQ(ed().editTool, 0);
    EXPECT_EQ(driver.log.events, std::vector<std::string>{"zoom region: drag a rectangle, Escape to cancel"});

    driver.holdButton(0, {100, 100});
    driver.frame();
    EXPECT_EQ(ed().zoomRegionState, 2);
    driver.moveTo({300, 200});
    driver.frame();
    EXPECT_EQ(ed().zoomRegionState, 2);
    driver.releaseButton(0, {300, 200});
    driver.frame();
    EXPECT_EQ(ed().zoomRegionState, 0);
    ASSERT_TRUE(ed().cameraAnimating);
    EXPECT_EQ(animate(), 17);
    // The camera was still at zoom 1 and position 0, so the pixels dragged are world units: 800 /
    // (200 × 1.1) = 3.6364. The rectangle's centre (200, 150) gives 400 / 3.6364 - 200 = -90 and
    // 300 / 3.6364 - 150 = -67.5.
    EXPECT_NEAR(ed().zoom, 3.636364f, 1e-5);
    EXPECT_NEAR(ed().pos.x, -90.0f, 1e-3);
    EXPECT_NEAR(ed().pos.y, -67.5f, 1e-3);
    EXPECT_EQ(toolUpdates, 0);
    EXPECT_EQ(driver.log.events.size(), 1u);
}

TEST_F(ViewControl, ZoomRegionsSmallerThanEightPixelsBothWaysAreCancelled) {
    struct Case {
        core::Vec2 release;
        bool accepted;
    };
    // One side of at least 8 pixels is enough, so 5 × 50 is accepted. The last case drags to the
    // left and measures 7.5 × 7.9, just short both ways.
    const Case cases[] = {
        {{105, 150}, true}, {{150, 105}, true}, {{105, 105}, false}, {{92.5f, 107.9f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "release at (" << c.release.x << ", " << c.release.y << ")");
        driver.log.events.clear();
        ed().beginZoomRegion();
        driver.holdButton(0, {100, 100});
        driver.frame();
        driver.releaseButton(0, c.release);
        driver.frame();
        EXPECT_EQ(ed().zoomRegionState, 0);
        EXPECT_EQ(ed().cameraAnimating, c.accepted);
        const std::vector<std::string> expected =
            c.accepted ? std::vector<std::string>{"zoom region: drag a rectangle, Escape to cancel"}
                       : std::vector<std::string>{"zoom region: drag a rectangle, Escape to cancel",
                                                  "zoom region cancelled"};
        EXPECT_EQ(driver.log.events, expected);
        // An accepted region leaves the camera moving, and beginZoomRegion does nothing during an
        // animation, so the move has to end before the next case.
        animate();
    }
}

TEST_F(ViewControl, RightPressOrEscapeCancelsTheRegionUnseenByTheTool) {
    ed().beginZoomRegion();
    driver.holdButton(0, {100, 100});
    driver.frame();
    driver.click(1, {200, 200});
    driver.frame();
    EXPECT_EQ(ed().zoomRegionState, 0);
    EXPECT_EQ(driver.log.events.back(), "zoom region cancelled");
    EXPECT_FALSE(ed().cameraAnimating);
    // The left button was still down when the right press cancelled the region. Its release comes
    // in the next frame, the only one so far to update the tool.
    driver.releaseButton(0, {200, 200});
    driver.frame();
    EXPECT_EQ(toolPresses, 0) << "neither press reached the tool";
    EXPECT_EQ(toolUpdates, 1);

    ed().beginZoomRegion();
    driver.tap(keys::Escape);
    driver.frame();
    EXPECT_EQ(ed().zoomRegionState, 0);
    EXPECT_EQ(driver.log.events.back(), "zoom region cancelled");
}

TEST_F(ViewControl, NoZoomRegionDuringAnAnimation) {
    driver.frame();
    // The animation counts as running from this call on, before any frame, so the region is
    // refused without a message.
    ed().centreOnOrigin();
    ed().beginZoomRegion();
    EXPECT_EQ(ed().zoomRegionState, 0);
    EXPECT_TRUE(driver.log.events.empty());
}

} // namespace
