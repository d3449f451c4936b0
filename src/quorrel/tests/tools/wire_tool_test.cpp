// The wire tool: drawing by drag and by clicks, starting and ending on vertices and wires, the Shift
// directions, cancelling, and the keyboard edits with their messages.
#include "tool_fixture.h"

#include "wire_tool.h"

#include <cmath>
#include <vector>

namespace {

using namespace tool_test;
using editor::WireTool;

// Drives the tool with simulated mouse and key input, then checks the document, the undo entries
// and the messages. Throughout, a tool state of 0 means idle and 1 means a wire is being drawn.
// With snapping on, the expected positions lie on a grid of 16 units.
class WireToolTest : public ToolTest {
protected:
    void SetUp() override { choose('W'); }
    // Looks the tool up on every call instead of keeping a reference, because restart() makes the
    // editor replace its tool and a kept reference would then point at the old one.
    WireTool& wt() {
        WireTool* t = tool<WireTool>();
        // EXPECT and not ASSERT: GoogleTest's fatal assertions return from the enclosing function
        // without a value, so they do not compile in one that returns a reference.
        EXPECT_NE(t, nullptr);
        return *t;
    }
    // A live segment joining vertices at these two places, in either direction.
    bool hasSegment(core::Vec2 p, core::Vec2 q) {
        for (const editor::Segment& s : ctx().segments) {
            // Slots of removed wires can remain in the array, so they are skipped before their
            // ends are used as vertex indices.
            if (s.invalid()) continue;
            const core::Vec2 a = ctx().vertices[s.a].pos;
            const core::Vec2 b = ctx().vertices[s.b].pos;
            if ((near(a, p) && near(b, q)) || (near(a, q) && near(b, p))) return true;
        }
        return false;
    }
    // An empty document, and the frame in which the editor makes its wire tool again.
    void restart() {
        ed().clear();
        driver.frame();
    }
    // The tolerance is a distance in drawing units. It absorbs float rounding in computed points
    // such as the foot of a perpendicular, yet is far below one grid step.
    static bool near(core::Vec2 a, core::Vec2 b) { return core::distance(a, b) < 1e-3f; }
    // Moves the cursor first, because the wire tool's keys act on what lies under it; the closing
    // frame lets the tool see the key before the test checks anything.
    void key(int code, core::Vec2 at) {
        driver.moveTo(at);
        driver.tap(code);
        driver.frame();
    }
    // Three layers: 0 unnamed, 1 "locked" (locked), 2 "metal".
    void threeLayers() {
        ed().addTraceLayer("", 0xff0080ffu);
        ed().addTraceLayer("locked", 0xff808080u);
        ed().addTraceLayer("metal", 0xffffff00u);
        ed().trace_layers[1].locked = true;
    }
};

// The release at x = 20 snaps to 16, and that length is enough for a drag to store its wire on
// release. The layer is the current one, index 1, not the first.
TEST_F(WireToolTest, ADragStoresOneSnappedSegmentOnTheCurrentLayer) {
    ed().addTraceLayer("", 0xff0080ffu);
    ed().addTraceLayer("metal", 0xffffff00u);
    ed().currentLayer = 1;
    driver.holdButton(kLeft, {0, 0});
    driver.frame();
    EXPECT_EQ(wt().state, 1);
    driver.releaseButton(kLeft, {20, 0});
    driver.frame();
    EXPECT_EQ(wt().state, 0);
    ASSERT_EQ(ctx().countSegments(), 1u);
    EXPECT_EQ(ctx().countVertices(), 2u);
    EXPECT_TRUE(hasSegment({0, 0}, {16, 0}));
    EXPECT_EQ(ctx().segments[0].layer, 1u);
    ASSERT_EQ(entries(), 1u);
    EXPECT_EQ(lastEntryName(), "draw wire");
    quorrel_test::expectConsistent(ed());
}

// A release too close to the start does not end the wire, so a plain click can begin one. With
// snapping, 7 rounds to 0 and the length is zero; without it, 15 is still too short. The next
// press commits whatever the length: in the second case it stores the same 15 units that the
// release refused.
TEST_F(WireToolTest, AShortDragKeepsDrawingAndTheNextPressCommits) {
    struct Case {
        bool snap;
        core::Vec2 release;
        core::Vec2 next;
        core::Vec2 stored;
    };
    // In the first case the closing press at x = 40 is 2.5 grid steps out and rounds up to 48.
    const Case cases[] = {
        {true, {7, 0}, {40, 0}, {48, 0}},
        {false, {15, 0}, {15, 0}, {15, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.snap ? "snapping" : "no snapping");
        ed().snap = k.snap;
        driver.holdButton(kLeft, {0, 0});
        driver.frame();
        driver.releaseButton(kLeft, k.release);
        driver.frame();
        EXPECT_EQ(wt().state, 1) << "still drawing";
        EXPECT_EQ(ctx().countSegments(), 0u);
        EXPECT_EQ(entries(), 0u);
        driver.click(kLeft, k.next);
        driver.frame();
        EXPECT_EQ(wt().state, 0);
        EXPECT_TRUE(hasSegment({0, 0}, k.stored));
        EXPECT_EQ(entries(), 1u);
        // Each pass expects to start with no wires and no undo entries, so the document is emptied
        // before the next case.
        restart();
    }
}

// The foot is taken from the snapped point, not from the raw cursor, which already lies on the
// wire. For (32, 16) the fraction along the wire is (32*64 + 16*16) / (64*64 + 16*16) = 0.529,
// which gives (33.88, 8.47), about 7.8 units away.
TEST_F(WireToolTest, StartingOnAWireSplitsItAtTheFootOfThePerpendicular) {
    ctx().connectPoints({0, 0}, {64, 16});
    driver.holdButton(kLeft, {32, 8}); // snapped to (32, 16), within 8 of the wire
    driver.frame();
    EXPECT_NEAR(wt().start.x, 33.88f, 0.01f);
    EXPECT_NEAR(wt().start.y, 8.47f, 0.01f);
    driver.releaseButton(kLeft, {32, 64});
    driver.frame();
    EXPECT_EQ(ctx().countSegments(), 3u);
    EXPECT_TRUE(hasSegment(wt().start, {32, 64}) || hasSegment({33.882f, 8.4706f}, {32, 64}));
    // The new wire starts on the split vertex, which holds three wires.
    std::uint32_t split = InvalidIndex;
    // The two outer ends and the far end of the new wire hold one wire each, so three connections
    // identify the split vertex.
    for (const editor::Vertex& v : ctx().vertices)
        if (v.valid() && v.connected.size() == 3) split = v._index;
    ASSERT_NE(split, InvalidIndex);
    EXPECT_NEAR(ctx().vertices[split].pos.x, 33.88f, 0.01f);
    quorrel_test::expectConsistent(ed());
}

// The same rule for the end of a wire, drawn here with two clicks. From the snapped (64, 0) the
// fraction along the wire is 64*128 / (16*16 + 128*128) = 0.492, which gives (71.88, -0.98).
TEST_F(WireToolTest, EndingOnAWireSplitsItAtTheFootOfThePerpendicular) {
    ctx().connectPoints({64, -64}, {80, 64});
    driver.click(kLeft, {0, 0});
    driver.frame();
    driver.click(kLeft, {66, 3}); // snapped to (64, 0), 7.94 units from the wire
    driver.frame();
    // The end is the foot of the perpendicular, where the wire is split.
    EXPECT_EQ(ctx().countSegments(), 3u);
    std::uint32_t split = InvalidIndex;
    for (const editor::Vertex& v : ctx().vertices)
        if (v.valid() && v.connected.size() == 3) split = v._index;
    ASSERT_NE(split, InvalidIndex);
    const core::Vec2 foot = ctx().vertices[split].pos;
    EXPECT_NEAR(foot.x, 71.88f, 0.01f);
    EXPECT_NEAR(foot.y, -0.98f, 0.01f);
    EXPECT_TRUE(hasSegment({0, 0}, foot));
    quorrel_test::expectConsistent(ed());
}

// The start splits the wire at 32, so the end at 96 has to split the new piece from 32 to 128 and
// not the piece before it. The four wires are 0 to 32, 96 to 128, and two between 32 and 96: the
// middle piece and the drawn wire.
TEST_F(WireToolTest, StartAndEndOnOneWireSplitTheHalfTheEndLiesOn) {
    ctx().connectPoints({0, 0}, {128, 0});
    driver.holdButton(kLeft, {32, 0});
    driver.frame();
    driver.releaseButton(kLeft, {96, 0});
    driver.frame();
    EXPECT_EQ(ctx().countSegments(), 4u);
    EXPECT_TRUE(hasSegment({0, 0}, {32, 0}));
    EXPECT_TRUE(hasSegment({96, 0}, {128, 0}));
    EXPECT_TRUE(hasSegment({32, 0}, {96, 0}));
    EXPECT_FALSE(hasSegment({0, 0}, {96, 0})) << "the wire does not bend back";
    quorrel_test::expectConsistent(ed());
}

// The direction changes at 30 and 60 degrees from the horizontal, so 29 gives 0, 31 gives 45 and
// 61 gives 90; 149 is 31 short of 180 and gives 135. The length is kept, not projected: at 29
// degrees a projection would end at x = 87, not 100.
TEST_F(WireToolTest, ShiftKeepsTheWireHorizontalDiagonalOrVertical) {
    // Snapping would move the cursor points onto the grid and so change the angles under test.
    ed().snap = false;
    struct Case {
        float degrees;
        core::Vec2 end;
    };
    const Case cases[] = {{29, {100, 0}},
                          {31, {70.7107f, 70.7107f}},
                          {61, {0, 100}},
                          {-29, {100, 0}},
                          {149, {-70.7107f, 70.7107f}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.degrees);
        driver.holdButton(kLeft, {0, 0});
        driver.frame();
        const float r = k.degrees * core::degToRad;
        driver.hold(keys::Shift);
        driver.moveTo({100 * std::cos(r), 100 * std::sin(r)});
        driver.frame();
        EXPECT_NEAR(wt().end.x, k.end.x, 1e-3f);
        EXPECT_NEAR(wt().end.y, k.end.y, 1e-3f);
        driver.release(keys::Shift);
        // Cancels before the left button comes up; a release 100 units from the start could
        // otherwise store a wire and spoil the final count.
        driver.click(kRight, {0, 0});
        driver.releaseButton(kLeft, {0, 0});
        driver.frame();
        EXPECT_EQ(wt().state, 0);
    }
    EXPECT_EQ(ctx().countSegments(), 0u);
}

TEST_F(WireToolTest, RightPressWhileDrawingAndDeleteOverNothingChangeNothing) {
    driver.holdButton(kLeft, {0, 0});
    driver.frame();
    driver.moveTo({64, 0});
    driver.frame();
    // The left button is still down here. The cancel must also forget the start, so that the later
    // release at 64 units, long enough to store a wire, finds nothing to finish.
    driver.click(kRight, {64, 0});
    driver.frame();
    EXPECT_EQ(wt().state, 0);
    EXPECT_EQ(wt().startVertex, InvalidIndex);
    driver.releaseButton(kLeft, {64, 0});
    driver.frame();
    key(keys::Delete, {200, 200});
    EXPECT_EQ(ctx().countSegments(), 0u);
    EXPECT_EQ(ctx().countVertices(), 0u);
    EXPECT_EQ(entries(), 0u);
}

// The two wires share the vertex at (64, 0), so there are three vertices. Deleting the first wire
// leaves (0, 0) in place with nothing connected to it, and each Delete makes its own undo entry.
TEST_F(WireToolTest, DeleteRemovesTheWireElseTheVertexUnderTheCursor) {
    ctx().connectPoints({0, 0}, {64, 0});
    ctx().connectPoints({64, 0}, {64, 64});
    key(keys::Delete, {32, 0});
    EXPECT_EQ(ctx().countSegments(), 1u);
    EXPECT_EQ(ctx().countVertices(), 3u) << "the ends stay";
    EXPECT_EQ(lastEntryName(), "delete wire");
    key(keys::Delete, {64, 64});
    EXPECT_EQ(ctx().countSegments(), 0u);
    EXPECT_EQ(entries(), 2u);
    quorrel_test::expectConsistent(ed());
}

TEST_F(WireToolTest, VMarksAndUnmarksAVia) {
    const auto c = ctx().connectPoints({64, 64}, {128, 64});
    key('V', {64, 64});
    EXPECT_TRUE(ctx().vertices[c.a].via);
    EXPECT_EQ(lastEvent(), "via marked");
    EXPECT_EQ(lastEntryName(), "toggle via");
    key('V', {64, 64});
    EXPECT_FALSE(ctx().vertices[c.a].via);
    EXPECT_EQ(lastEvent(), "via removed");
    EXPECT_EQ(entries(), 2u);
}

TEST_F(WireToolTest, AHiddenOrLockedCurrentLayerRefusesTheStart) {
    struct Case {
        bool visible;
        bool locked;
        const char* message;
    };
    // The last row fixes the precedence: a layer that is both hidden and locked is reported as
    // locked.
    const Case cases[] = {
        {false, false, "cannot draw on poly: it is hidden"},
        {true, true, "cannot draw on poly: it is locked"},
        {false, true, "cannot draw on poly: it is locked"},
    };
    ed().addTraceLayer("poly", 0xff0000ffu);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        ed().trace_layers[0].visible = k.visible;
        ed().trace_layers[0].locked = k.locked;
        driver.click(kLeft, {0, 0});
        driver.frame();
        EXPECT_EQ(wt().state, 0);
        EXPECT_EQ(lastEvent(), k.message);
    }
}

TEST_F(WireToolTest, FMovesTheNetToTheCurrentLayer) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> layers; // one wire each, in a chain from (0, 0)
        const char* message;
        std::vector<std::uint32_t> after;
    };
    // The messages name the unnamed layer by its number counted from one, so index 0 reads "layer
    // 1". In the mixed case the net is followed through the wire on the locked layer: the two
    // wires on layer 2 beyond it move, while that wire keeps its layer.
    const Case cases[] = {
        {"mixed",
         {0, 0, 1, 2, 2},
         "net moved to layer 1: 2 wires (3 left on a locked layer)",
         {0, 0, 1, 0, 0}},
        {"one moved", {2}, "net moved to layer 1: 1 wire", {0}},
        {"all there", {0, 0}, "net already on layer 1", {0, 0}},
        {"the rest locked",
         {0, 1},
         "nothing moved to layer 1 (the net is on a locked or hidden layer)",
         {0, 1}},
        {"no wires", {}, "nothing moved to layer 1 (the net is on a locked or hidden layer)", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        restart();
        threeLayers();
        if (k.layers.empty()) {
            // A net without wires still needs something under the cursor, so a lone vertex is
            // placed there.
            const std::uint32_t v = ctx().addVertex();
            ctx().vertices[v].pos = {0, 0};
        }
        for (std::size_t i = 0; i < k.layers.size(); ++i) {
            const auto c = ctx().connectPoints({16.0f * i, 0}, {16.0f * (i + 1), 0});
            ctx().segments[c.segment].layer = k.layers[i];
        }
        key('F', {0, 0});
        EXPECT_EQ(lastEvent(), k.message);
        // Relies on restart() having emptied the document, so that wire i of the chain sits in
        // slot i.
        for (std::size_t i = 0; i < k.after.size(); ++i) EXPECT_EQ(ctx().segments[i].layer, k.after[i]) << i;
        // The last two cases expect the same message; without this, a pass that logged nothing
        // could match the one before it.
        driver.log.events.clear();
    }
}

TEST_F(WireToolTest, DigitsChooseTheLayerAndMoveTheWireUnderTheCursor) {
    threeLayers();
    const auto c = ctx().connectPoints({0, 0}, {64, 0});
    key('4', {32, 0});
    EXPECT_EQ(ed().currentLayer, 0u) << "no fourth layer";
    EXPECT_EQ(lastEvent(), "");
    EXPECT_EQ(entries(), 0u);

    key('3', {32, 0});
    EXPECT_EQ(ed().currentLayer, 2u);
    EXPECT_EQ(ctx().segments[c.segment].layer, 2u);
    EXPECT_EQ(lastEvent(), "layer: metal");
    EXPECT_EQ(lastEntryName(), "set layer");

    // With Shift, two digits at once, over nothing: the last wins, nothing is recorded.
    driver.moveTo({300, 300});
    driver.hold(keys::Shift);
    driver.tap('1');
    driver.tap('2');
    driver.frame();
    driver.release(keys::Shift);
    EXPECT_EQ(ed().currentLayer, 1u);
    // One message from the earlier 3 and one for each of the two digits; the 4 logged none. Layer
    // 1 is locked and can still be chosen as current.
    EXPECT_EQ(driver.log.events.size(), 3u);
    EXPECT_EQ(lastEvent(), "layer: locked");
    EXPECT_EQ(entries(), 1u);
}

// The drawing remembers its start by vertex index, and the undo removes that vertex while the
// button is down. The tool has to drop the drawing instead of connecting to an index that is no
// longer live.
TEST_F(WireToolTest, AnUndoThatRemovesTheStartCancelsTheDrawing) {
    driver.drag(kLeft, {0, 0}, {64, 0});
    ASSERT_EQ(entries(), 1u);
    driver.holdButton(kLeft, {64, 0}); // starts on the wire's end vertex
    driver.frame();
    ASSERT_EQ(wt().state, 1);
    ASSERT_NE(wt().startVertex, InvalidIndex);
    undo();
    EXPECT_EQ(ctx().countVertices(), 0u);
    driver.releaseButton(kLeft, {128, 0});
    driver.frame();
    EXPECT_EQ(wt().state, 0) << "the drawing was cancelled";
    // After the cancel this click can at most start a new drawing. Had the old one survived, the
    // press would have committed it and stored a wire.
    driver.click(kLeft, {128, 64});
    driver.frame();
    EXPECT_EQ(ctx().countSegments(), 0u) << "nothing stored";
    quorrel_test::expectConsistent(ed());
}

// The minimum length applies to a release, not to a closing press, so a second click on the start
// stores a wire. The first pair finds empty ground and makes two vertices at one place; the second
// pair finds vertices there and adds a wire but no vertex.
TEST_F(WireToolTest, TwoClicksOnOnePlaceStoreAZeroLengthWireOrASelfLoop) {
    driver.click(kLeft, {32, 32});
    driver.frame();
    driver.click(kLeft, {32, 32});
    driver.frame();
    EXPECT_EQ(ctx().countSegments(), 1u);
    EXPECT_EQ(ctx().countVertices(), 2u);
    driver.click(kLeft, {32, 32});
    driver.frame();
    driver.click(kLeft, {32, 32});
    driver.frame();
    EXPECT_EQ(ctx().countSegments(), 2u);
    EXPECT_EQ(ctx().countVertices(), 2u) << "the second starts and ends on a vertex";
    quorrel_test::expectConsistent(ed());
}

} // namespace
