// The canvas frame without GL: the simulation state line, the hovered net and its cache, the grid's
// levels and greys, and the label lists.
#include "quorrel_test/canvas_fixture.h"
#include "quorrel_test/editor_driver.h"

#include "canvas_frame.h"

#include "core/contract.h"
#include "uikit/wyui_runtime.h"
#include "wyui/dialog.h"
#include "wyui/ui_root.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;
using editor::Context;
using editor::Editor;
using quorrel_test::EditorDriver;

// A proxy with fixed input and output values.
class FixedProxy : public morl::SimulatorProxy {
public:
    // The simulation steps and writes do nothing, so what is read back is exactly what was passed
    // in here.
    FixedProxy(std::vector<bool> in, std::vector<bool> out)
        : inputs(std::move(in)), outputs(std::move(out)) {}
    void coldReset() override {}
    void stabilize() override {}
    void simulate() override {}
    void simulateInputs(std::uint64_t) override {}
    void simulateInputs(std::uint64_t, std::uint64_t) override {}
    // The counts come from the vectors, so every index below them is readable; at() throws for an
    // index beyond.
    std::uint32_t inputsCount() const override { return static_cast<std::uint32_t>(inputs.size()); }
    std::uint32_t outputsCount() const override { return static_cast<std::uint32_t>(outputs.size()); }
    bool read(std::uint32_t) const override { return false; }
    void write(std::uint32_t, bool) override {}
    void clear(std::uint32_t) override {}
    void writeInput(std::uint32_t, bool) override {}
    void clearInput(std::uint32_t) override {}
    void clearInputs() override {}
    bool readInput(std::uint32_t i) const override { return inputs.at(i); }
    bool readOutput(std::uint32_t i) const override { return outputs.at(i); }

    std::vector<bool> inputs;
    std::vector<bool> outputs;
};

// One bit set at index `high`. An index at or past the count leaves every bit low, so {3, 5} gives
// three low bits.
std::vector<bool> oneHot(std::size_t count, std::size_t high) {
    std::vector<bool> bits(count, false);
    if (high < count) bits[high] = true;
    return bits;
}

// oneHot(3, 0) sets input 0, which is written last: "001". The comma is present even when one side
// is empty. The cases with 32 and 40 bits check that no value is cut or lost at the width of a
// 32-bit word.
TEST(PrintIoState, WritesInputsThenOutputsHighestIndexFirst) {
    struct Case {
        const char* what;
        std::vector<bool> in;
        std::vector<bool> out;
        std::string line;
    };
    const Case cases[] = {
        {"three inputs, two outputs", oneHot(3, 0), oneHot(2, 1), "001,10"},
        {"no inputs", {}, {true}, ",1"},
        {"32 of each: the whole word", oneHot(32, 31), oneHot(32, 0),
         "1" + std::string(31, '0') + "," + std::string(31, '0') + "1"},
        {"40 inputs: all written", oneHot(40, 39), {}, "1" + std::string(39, '0') + ","},
        {"40 outputs: all written", {}, oneHot(40, 0), "," + std::string(39, '0') + "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(editor::formatIoState(FixedProxy(c.in, c.out)), c.line);
    }
}

TEST(PrintIoState, GoesToStandardOutputThroughTheActiveProxy) {
    EditorDriver driver;
    FixedProxy proxy(oneHot(3, 0), oneHot(2, 1));
    morl::SignalRecorder recorder;
    // A recording proxy forwards the reads to the proxy it wraps.
    driver.ed().recordingProxy = std::make_unique<morl::RecordingProxy>(proxy, recorder);
    testing::internal::CaptureStdout();
    driver.ed().printIoState();
    // The newline is added by printIoState(); formatIoState() returns the line without one.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "001,10\n");
    driver.ed().recordingProxy.reset();
}

// Both the recording proxy and the simulator are removed, so there is no proxy left to read from.
// The check compares the whole message, so it also fixes the expression and the location text that
// the contract reports.
TEST(PrintIoState, WithoutAProxyThePreconditionFails) {
    EditorDriver driver;
    driver.ed().recordingProxy.reset();
    driver.ed().simulator.reset();
    try {
        driver.ed().printIoState();
        FAIL() << "no exception";
    } catch (const core::contract_violation& e) {
        EXPECT_STREQ(e.what(), "precondition violated: proxy at src/quorrel/editor_rendering:717");
    }
}

// --- the hovered net ------------------------------------------------------------------------------

class HoveredNet : public ::testing::Test {
protected:
    Editor& ed() { return driver.ed(); }
    Context& ctx() { return *ed().current; }
    // Adds a lone wire vertex and returns its index, which stays the handle for connecting, naming
    // or pinning it.
    std::uint32_t point(float x, float y) {
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = {x, y};
        return v;
    }
    // The vertex that belongs to pin k of a component, to be used as the end of a wire. A pin
    // number the component lacks throws.
    std::uint32_t pin(std::uint32_t component, std::size_t k = 0) {
        return ctx().components[component].connected.at(k);
    }
    // Sets the world cursor directly and runs the hover update alone, without a frame. The screen
    // cursor is untouched, so tests about the interface set that one separately.
    void hoverAt(core::Vec2 world) {
        ed().cursor_pos = world;
        ed().updateHoveredNet();
    }
    // Counts up over the editor's life, so tests compare running totals: an unchanged value means
    // that the cached net was used again.
    std::uint64_t fills() { return ed().hoverCache.floodFills; }

    EditorDriver driver;
};

// No wire joins the two nets; they are one only because both hang on a Gnd component. Hovering
// either must give the same answer, so the loop tries the lone vertex of the first net and the
// transistor's end of the second.
TEST_F(HoveredNet, ARailNetTakesInEveryNetOnTheSameRail) {
    // Net 1: Gnd g1 to a lone wire vertex. Net 2: Gnd g2 to an Nmos channel pin.
    const std::uint32_t g1 = ctx().addComponent(ComponentType::Gnd, {0, 0}, 0, false);
    const std::uint32_t far1 = point(100, 8);
    const std::uint32_t s1 = ctx().connectVertices(pin(g1), far1);
    const std::uint32_t g2 = ctx().addComponent(ComponentType::Gnd, {0, 200}, 0, false);
    const std::uint32_t n = ctx().addComponent(ComponentType::Nmos, {200, 200}, 0, false);
    const std::uint32_t s2 = ctx().connectVertices(pin(g2), pin(n, 1));
    // A net of its own that must stay dark.
    const std::uint32_t s3 = ctx().connectVertices(point(0, 400), point(100, 400));

    for (const core::Vec2 at : {core::Vec2(100, 8), core::Vec2(232, 232)}) {
        SCOPED_TRACE(at.y);
        hoverAt(at);
        ASSERT_TRUE(ed().netValid);
        // The bit list has one entry for each segment of the context, so a segment index can be
        // used in it directly. The component list below follows the same rule.
        ASSERT_EQ(ed().netSegments.size(), ctx().segments.size());
        EXPECT_TRUE(ed().netSegments[s1]);
        EXPECT_TRUE(ed().netSegments[s2]);
        EXPECT_FALSE(ed().netSegments[s3]);
        EXPECT_EQ(ed().netSegmentCount, 2u);
        ASSERT_EQ(ed().netComponents.size(), ctx().components.size());
        EXPECT_TRUE(ed().netComponents[g1]);
        EXPECT_TRUE(ed().netComponents[g2]);
        EXPECT_FALSE(ed().netComponents[n]) << "only rail components get their bit";
        // Three components touch the joined nets, g1, g2 and n, although only the two Gnd ones
        // have their bit set.
        EXPECT_EQ(ed().netComponentCount, 3u) << "the count holds the Nmos too";
    }
}

// The limit itself is outside: 207.9 is 7.9 units from vertex b and picks it, 208.0 is exactly 8
// units away and does not. At zoom 4 a radius of 8 pixels would be just 2 world units, so the
// first pick would fail if pixels were meant.
TEST_F(HoveredNet, TheCursorPicksWithinEightWorldUnits) {
    const std::uint32_t a = point(100, 100);
    const std::uint32_t b = point(200, 100);
    const std::uint32_t s = ctx().connectVertices(a, b);
    ctx().vertices[b].name = "out";
    ed().zoom = 4.0f; // the radius stays in world units

    hoverAt({207.9f, 100});
    ASSERT_TRUE(ed().netValid);
    EXPECT_EQ(ed().netName, "out");
    hoverAt({208.0f, 100});
    EXPECT_FALSE(ed().netValid);
    // A miss also empties the lists, so no bits of the former net linger.
    EXPECT_TRUE(ed().netSegments.empty());

    // Four units off the segment and 50 from either end, so the segment itself must be what is
    // picked.
    hoverAt({150, 104});
    ASSERT_TRUE(ed().netValid) << "on the segment's middle";
    EXPECT_TRUE(ed().netSegments[s]);
    EXPECT_EQ(ed().netSegmentCount, 1u);
}

// The flood fill walks a whole net, so its result is kept while the cursor moves along that net.
// The points on a-b, on b-c and on vertex c all belong to one net and cost one fill between them.
TEST_F(HoveredNet, TheFloodFillRunsOnlyWhenTheNetOrTheContextChanges) {
    const std::uint32_t a = point(0, 0);
    const std::uint32_t b = point(100, 0);
    const std::uint32_t c = point(100, 100);
    ctx().connectVertices(a, b);
    ctx().connectVertices(b, c);
    const std::uint32_t other = ctx().connectVertices(point(300, 0), point(400, 0));

    hoverAt({10, 2});
    EXPECT_EQ(fills(), 1u);
    hoverAt({60, 0});
    hoverAt({100, 50});
    hoverAt({100, 100});
    EXPECT_EQ(fills(), 1u) << "the cursor stayed on one net";
    EXPECT_TRUE(ed().netValid);

    hoverAt({350, 0});
    EXPECT_EQ(fills(), 2u) << "another net";
    EXPECT_TRUE(ed().netSegments[other]);

    // The edit touches the first net and not the hovered one, yet the next hover fills again. The
    // cache is tied to the revision of the whole context, not to a single net.
    ctx().connectVertices(c, point(300, 100)); // an edit raises the revision
    hoverAt({350, 0});
    EXPECT_EQ(fills(), 3u);
    hoverAt({1000, 1000});
    EXPECT_EQ(fills(), 3u) << "nothing hovered, nothing computed";
}

// The new root sits in the same slot, and its revision is set back to the old value by hand. If
// the cache compared just those two, it would hand out the bits of the deleted circuit; the second
// fill shows that it tells the contexts apart.
TEST_F(HoveredNet, ANewContextInTheSameSlotAtTheSameRevisionIsNotTakenForTheCachedOne) {
    const std::uint32_t s = ctx().connectVertices(point(0, 0), point(100, 0));
    hoverAt({50, 0});
    ASSERT_TRUE(ed().netSegments[s]);
    const std::uint64_t revision = ctx().revision;

    ed().clear(); // a new, empty root
    ctx().connectVertices(point(0, 300), point(100, 300));
    // Building the new wire changes the revision, so the old value is put back afterwards.
    ctx().revision = revision;
    hoverAt({50, 300});
    EXPECT_EQ(fills(), 2u);
}

// A vertex index in highlightedNet pins that vertex's net, and it takes precedence over whatever
// lies under the cursor. A move in flight suspends the cursor's pick but leaves the pin alone;
// InvalidIndex means that nothing is pinned.
TEST_F(HoveredNet, ThePinnedVertexWinsAndIgnoresWhatStopsTheCursor) {
    const std::uint32_t a = point(0, 0);
    const std::uint32_t s1 = ctx().connectVertices(a, point(100, 0));
    const std::uint32_t s2 = ctx().connectVertices(point(0, 200), point(100, 200));
    ed().highlightedNet = a;
    hoverAt({50, 200}); // the cursor is over the other net
    ASSERT_TRUE(ed().netValid);
    EXPECT_TRUE(ed().netSegments[s1]);
    EXPECT_FALSE(ed().netSegments[s2]);

    ed().editOps.state = 1; // a move in flight
    hoverAt({50, 200});
    EXPECT_TRUE(ed().netValid) << "the pin still works";
    ed().highlightedNet = InvalidIndex;
    hoverAt({50, 200});
    EXPECT_FALSE(ed().netValid) << "the cursor does not, while a move is in flight";
    // The cursor has not moved since the last miss, so the move's end alone brings the highlight
    // back.
    ed().editOps.state = 0;
    hoverAt({50, 200});
    EXPECT_TRUE(ed().netSegments[s2]);
}

TEST_F(HoveredNet, NothingIsHighlightedWhenTheFeatureOrTheModeSaysNo) {
    const std::uint32_t a = point(0, 0);
    ctx().connectVertices(a, point(100, 0));
    struct Case {
        // Lambdas without captures convert to plain function pointers, which keeps the table
        // simple. Each `set` has a `reset` because the cases share one editor.
        const char* what;
        void (*set)(Editor&);
        void (*reset)(Editor&);
    };
    // In the two cases with a bad pin the cursor still lies on a good net. Expecting no highlight
    // there shows that an unusable pin does not fall back to the cursor.
    const Case cases[] = {
        {"highlighting off", [](Editor& e) { e.netHover = false; }, [](Editor& e) { e.netHover = true; }},
        {"simulation", [](Editor& e) { e.requestedToolKind = 3; },
         [](Editor& e) { e.requestedToolKind = 2; }},
        {"Lua simulation", [](Editor& e) { e.requestedToolKind = 4; },
         [](Editor& e) { e.requestedToolKind = 2; }},
        {"pinned vertex beyond the list", [](Editor& e) { e.highlightedNet = 1000; },
         [](Editor& e) { e.highlightedNet = InvalidIndex; }},
        {"pinned vertex on a free slot",
         [](Editor& e) {
             // Adding and removing a vertex yields an index whose slot is free, unlike the 1000
             // above, which lies past the end of the list.
             const std::uint32_t v = e.current->addVertex();
             e.current->removeVertex(v);
             e.highlightedNet = v;
         },
         [](Editor& e) { e.highlightedNet = InvalidIndex; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hoverAt({50, 0});
        // Proves that the point is hoverable before each case, so the miss that follows comes from
        // `set` and not from the geometry or an incomplete reset.
        ASSERT_TRUE(ed().netValid);
        c.set(ed());
        hoverAt({50, 0});
        EXPECT_FALSE(ed().netValid);
        EXPECT_TRUE(ed().netSegments.empty());
        EXPECT_TRUE(ed().netComponents.empty());
        EXPECT_EQ(ed().netSegmentCount, 0u);
        c.reset(ed());
    }
}

// The editor asking a window-less toolkit runtime, as the program sets it after start-up.
class HoveredNetWithRuntime : public HoveredNet {
protected:
    // The runtime is built from the driver's router, the renderer and the skin, so it comes last.
    // The editor receives a plain pointer and does not own it.
    HoveredNetWithRuntime() {
        skin.loadStyledSkin("", "");
        runtime = std::make_unique<uikit::WyuiRuntime>(driver.router, renderer, skin, 800, 600);
        ed().uiRuntime = runtime.get();
    }
    // This body runs before the members are destroyed, so the editor in the base class, which
    // lives longer, is not left pointing at a dead runtime.
    ~HoveredNetWithRuntime() override { ed().uiRuntime = nullptr; }

    // The renderer and the skin are declared before the runtime so that they outlive it: members
    // are destroyed in reverse order.
    wy::test::RecordingRenderer renderer;
    wy::ui::Skin skin;
    std::unique_ptr<uikit::WyuiRuntime> runtime;
};

// There are two degrees of blocking. A panel under the cursor stops the cursor's pick but not a
// pinned net, while a modal dialog stops both.
TEST_F(HoveredNetWithRuntime, TheInterfaceStopsTheCursorAndAModalDialogStopsEverything) {
    const std::uint32_t a = point(300, 0);
    ctx().connectVertices(a, point(400, 0));
    auto top = std::make_shared<wy::test::ProbeContainer>("top");
    top->size = {800, 600};
    auto panel = std::make_shared<wy::test::ProbeWidget>("panel");
    panel->panelAnswer = true;
    panel->size = {200, 600};
    top->addChild(panel);
    runtime->uiRoot().setRoot(top);

    // The screen cursor decides whether the interface is hit, and x = 50 lies within the panel's
    // 200 px. The world cursor is on the wire all the while, so only the panel can cause the miss.
    ed().cursor_pos_screen = {50, 10}; // over the panel
    hoverAt({350, 0});
    EXPECT_FALSE(ed().netValid);
    ed().highlightedNet = a;
    hoverAt({350, 0});
    EXPECT_TRUE(ed().netValid) << "the pinned net shows while the cursor is over the interface";

    runtime->uiRoot().addWindow(std::make_shared<wy::ui::Dialog>("Modal"), true);
    hoverAt({350, 0});
    EXPECT_FALSE(ed().netValid);
}

// --- the grid ---------------------------------------------------------------------------------------

TEST(GridLevels, StepsGrowTenfoldUntilTheyAreThreePixelsApart) {
    struct Case {
        std::int32_t grid;
        float zoom;
        double base;
    };
    // The step is multiplied by ten until it spans at least 3 px. At zoom 0.01, 16 gives 0.16 px,
    // 160 gives 1.6 px and 1600 gives 16 px, so the base is 1600. Grid sizes of 0 and -5 give the
    // same result as 16. A step of 10 stays at zoom 0.3, where it is 3 px, but grows to 100 at
    // 0.29, where it is 2.9 px.
    const Case cases[] = {
        {16, 0.01f, 1600}, {0, 0.01f, 1600}, {-5, 0.01f, 1600}, {16, 1.0f, 16},
        {16, 0.1f, 160},   {10, 0.3f, 10},   {10, 0.29f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "grid " << c.grid << " zoom " << c.zoom);
        const editor::GridLevels g = editor::gridLevels(c.grid, c.zoom);
        EXPECT_TRUE(g.linesDrawn);
        EXPECT_DOUBLE_EQ(g.baseStep, c.base);
        // The two coarser levels are always ten and a hundred times the base, whatever step the
        // base ended on.
        EXPECT_DOUBLE_EQ(g.levels[1].step, c.base * 10);
        EXPECT_DOUBLE_EQ(g.levels[2].step, c.base * 100);
    }
}

TEST(GridLevels, GreysFadeInFromThreePixelsAndBrightenFromTwelveToThirty) {
    struct Case {
        float spacing;
        bool drawn;
        int grey;
    };
    // The values fit two ramps over the background's 63. From 3 to 6 px the grey rises to 66, so
    // 4.5 px is halfway at 64.5, rounded to 65. From 12 to 30 px it climbs from 66 to 81, so 16 px
    // gives 66 + 15 * 4 / 18, about 69. Between 6 and 12 px, and above 30 px, it is flat.
    const Case cases[] = {
        {16, true, 69}, {6, true, 66},    {30, true, 81},   {300, true, 81},
        {12, true, 66}, {4.5f, true, 65}, {3.3f, true, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        // Grid step 1000 at zoom spacing / 1000 puts the base level at that spacing.
        const editor::GridLevels g = editor::gridLevels(1000, c.spacing / 1000.0f);
        const editor::GridLevel& level = g.levels[0];
        ASSERT_NEAR(level.spacing, c.spacing, 1e-3);
        EXPECT_EQ(level.drawn, c.drawn);
        if (c.drawn) {
            EXPECT_EQ(level.grey, c.grey);
        }
    }
    // Exactly 3 px is wide enough to stay the base step but is also where the fade begins, so
    // level 0 is left out. Level 1, at 30 px, is drawn.
    EXPECT_FALSE(editor::gridLevels(3, 1.0f).levels[0].drawn) << "3 px: not faded in at all";
    EXPECT_TRUE(editor::gridLevels(3, 1.0f).levels[1].drawn);
    // The base step of 1600 gives 16 px here; the next levels are 160 and 1600 px apart, both past
    // the 30 px where the grey stops rising.
    const editor::GridLevels z001 = editor::gridLevels(16, 0.01f);
    EXPECT_EQ(z001.levels[0].grey, 69); // 16 px
    EXPECT_EQ(z001.levels[1].grey, 81);
    EXPECT_EQ(z001.levels[2].grey, 81);
}

// The search gives up once the step would exceed 1e9. At zoom 1e-9 a step of 1.6e8 is 0.16 px and
// the next, 1.6e9, is over the limit, so no level is drawn at all.
TEST(GridLevels, AStepPastABillionDrawsNoLines) {
    const editor::GridLevels g = editor::gridLevels(16, 1e-9f);
    EXPECT_FALSE(g.linesDrawn);
    for (const editor::GridLevel& level : g.levels) EXPECT_FALSE(level.drawn);
    EXPECT_FALSE(editor::gridLevels(16, 1e-8f).linesDrawn) << "1.6e8 is 1.6 px: the next step is too far";
    EXPECT_TRUE(editor::gridLevels(16, 1e-7f).linesDrawn) << "1.6e8 at 16 px";
}

// --- labels -------------------------------------------------------------------------------------------

class CanvasLabels : public ::testing::Test {
protected:
    // A zoom other than 1 and an uneven offset keep world units and pixels apart: world (100, 150)
    // lands at ((100 + 10) * 2, (150 + 20) * 2) = (220, 340).
    CanvasLabels() {
        ed().viewport = {800, 600};
        ed().zoom = 2.0f;
        ed().pos = {10, 20};
    }
    Editor& ed() { return driver.ed(); }
    Context& ctx() { return *ed().current; }
    // The screen point of a world point under the camera.
    core::Vec2 screen(core::Vec2 w) {
        return {(w.x + ed().pos.x) * ed().zoom, (w.y + ed().pos.y) * ed().zoom};
    }
    // Returns the first label with this text, or null. The pointer leads into the vector passed
    // in, so that vector must be kept in a variable for as long as the result is used.
    static const editor::CanvasLabel* find(const std::vector<editor::CanvasLabel>& labels,
                                           const std::string& text) {
        const auto it =
            std::find_if(labels.begin(), labels.end(), [&](const auto& l) { return l.text == text; });
        return it == labels.end() ? nullptr : &*it;
    }

    EditorDriver driver;
};

// The offset is applied before the camera: the label for (100, 150) belongs to world (100, 102),
// which is screen (220, 244), 96 px above the component at zoom 2.
TEST_F(CanvasLabels, AComponentLabelSitsFortyEightWorldUnitsAboveIt) {
    // Seven components far to the left, at screen x = -980, are culled. They serve to give the one
    // in view the index 7, so its id can be told from a default of 0.
    for (int i = 0; i < 7; ++i) ctx().addComponent(ComponentType::Gnd, {-500.0f, 0}, 0, false);
    const std::uint32_t n = ctx().addComponent(ComponentType::Nmos, {100, 150}, 0, false);
    ASSERT_EQ(n, 7u);
    struct Case {
        bool names;
        bool ids;
        std::string text;
    };
    // The switches are independent: names contribute the dot even though this component is
    // unnamed, and ids contribute the number. With names alone the text is empty but a label is
    // still listed; with both off there is none.
    const Case cases[] = {{true, true, ".7"}, {true, false, ""}, {false, true, "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ed().showComponentText = c.names;
        ed().showComponentIds = c.ids;
        const auto labels = ed().componentLabels();
        ASSERT_EQ(labels.size(), 1u) << "the other components are off the canvas";
        EXPECT_EQ(labels[0].text, c.text);
        EXPECT_FLOAT_EQ(labels[0].at.x, screen({100, 150}).x);
        EXPECT_FLOAT_EQ(labels[0].at.y, screen({100, 150 - 48}).y);
    }
    ed().showComponentText = false;
    ed().showComponentIds = false;
    EXPECT_TRUE(ed().componentLabels().empty());
}

// A group takes its label from its definition, so "nand" appears although groupA has been given a
// name of its own. That own name is used only when the definition cannot be found.
TEST_F(CanvasLabels, GroupsAreLabelledWithTheirDefinitionAndCountedWhenPlacedTwice) {
    ed().zoom = 1.0f;
    ed().pos = {0, 0};
    const quorrel_test::CanvasFixture f = quorrel_test::buildCanvasFixture(ed());
    // A second definition placed once.
    const std::uint32_t single = ctx().addComponent(ComponentType::Group, {300, 300}, 0, true);
    ed().group_defs.at(ctx().components[single].group_index).name = "lone";
    ctx().components[f.groupA].name = "own name";

    ed().showComponentText = true;
    const auto labels = ed().componentLabels();
    for (const std::uint32_t g : {f.groupA, f.groupB}) {
        const core::Vec2 at = ctx().components[g].pos;
        // Exact float comparison is sound here because zoom 1 and position 0 leave the coordinates
        // unchanged.
        const auto it = std::find_if(labels.begin(), labels.end(),
                                     [&](const auto& l) { return l.at.x == at.x && l.at.y == at.y; });
        ASSERT_NE(it, labels.end()) << "a group's label has no offset";
        EXPECT_EQ(it->text, "nand");
    }

    // The counts come in the order of the placements, groupA first. Each carries the definition's
    // total, 2, and sits 20 above the group's centre.
    const auto counts = ed().placementCountLabels();
    ASSERT_EQ(counts.size(), 2u) << "the group placed once has none";
    for (std::size_t i = 0; i < 2; ++i) {
        const core::Vec2 at = ctx().components[i == 0 ? f.groupA : f.groupB].pos;
        EXPECT_EQ(counts[i].text, "2");
        EXPECT_FLOAT_EQ(counts[i].at.x, at.x);
        EXPECT_FLOAT_EQ(counts[i].at.y, at.y - 20);
    }

    // A definition index out of range: the placement's own name.
    ctx().components[f.groupA].group_index = 999;
    const auto broken = ed().componentLabels();
    EXPECT_NE(find(broken, "own name"), nullptr);
}

// World (100, 100) lands at (220, 240) and its label at y = 226. Fourteen world units would be 28
// px at zoom 2 and put it at 212, which is how the test tells the two apart.
TEST_F(CanvasLabels, NetNamesSitFourteenPixelsAboveShownVertices) {
    ed().addTraceLayer("metal", 0xffff0000u);
    ed().addTraceLayer("poly", 0xff0000ffu);
    const std::uint32_t a = ctx().addVertex();
    const std::uint32_t b = ctx().addVertex();
    ctx().vertices[a].pos = {100, 100};
    ctx().vertices[b].pos = {200, 100};
    const std::uint32_t s = ctx().connectVertices(a, b);
    // The segment is the only thing attached to "clk", so hiding this layer leaves the vertex
    // nothing to be shown for.
    ctx().segments[s].layer = 1;
    ctx().vertices[a].name = "clk";
    const std::uint32_t lone = ctx().addVertex();
    ctx().vertices[lone].pos = {150, 50};
    ctx().vertices[lone].name = "lone";

    auto labels = ed().netNameLabels();
    ASSERT_NE(find(labels, "clk"), nullptr);
    EXPECT_FLOAT_EQ(find(labels, "clk")->at.x, screen({100, 100}).x);
    EXPECT_FLOAT_EQ(find(labels, "clk")->at.y, screen({100, 100}).y - 14) << "pixels, not world units";

    ed().trace_layers[1].visible = false; // the painter hides the vertex on that layer alone
    labels = ed().netNameLabels();
    EXPECT_EQ(find(labels, "clk"), nullptr);
    EXPECT_NE(find(labels, "lone"), nullptr) << "a vertex without references is always shown";
}

// The frame takes its net names from the list the vertex pass makes while it walks the vertices: that
// list must hold every vertex whose label netNameLabels() keeps, near every edge and at any zoom.
TEST_F(CanvasLabels, TheVertexPassListsEveryNetNameTheFrameShows) {
    ed().addTraceLayer("metal", 0xffff0000u);
    ed().addTraceLayer("poly", 0xff0000ffu);
    ed().pos = {0, 0};
    // Names on a grid of points reaching 120 px beyond every edge, some only on a hidden layer.
    int n = 0;
    // 121 rows of 95 points make 11495 named vertices. The steps of 7 and 11 hit varied distances
    // from each edge, so a margin that is off by a few pixels is likely to lose at least one name.
    for (float y = -120; y <= 720; y += 7) {
        for (float x = -120; x <= 920; x += 11) {
            const std::uint32_t v = ctx().addVertex();
            ctx().vertices[v].pos = {x, y};
            ctx().vertices[v].name = "n" + std::to_string(n++);
            // The counter has already moved on, so this catches n4, n9 and so on. Each gets a
            // partner on the same spot joined by a segment on layer 1, which makes it vanish when
            // that layer is hidden.
            if (n % 5 == 0) {
                const std::uint32_t w = ctx().addVertex();
                ctx().vertices[w].pos = {x, y};
                ctx().segments[ctx().connectVertices(v, w)].layer = 1;
            }
        }
    }
    ctx().addVertex(); // unnamed
    for (const bool hidden : {false, true}) {
        ed().trace_layers[1].visible = !hidden;
        for (const float z : {0.5f, 1.0f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << "zoom " << z << (hidden ? ", poly hidden" : ""));
            ed().zoom = z;
            // Starts empty for each zoom, since the vertex pass fills it with the indices it
            // finds.
            std::vector<std::uint32_t> named;
            ed().painter.drawVertices(ctx(), named);
            // Index order matters later: separatedLabels() keeps the earlier of two overlapping
            // names, so a shuffled list could change which name is written.
            ASSERT_TRUE(std::is_sorted(named.begin(), named.end()));
            std::set<std::string> listed;
            // The names are unique, so a set of them stands for the set of vertices and can be
            // compared with the labels' text.
            for (const std::uint32_t v : named) listed.insert(ctx().vertices.at(v).name);
            const std::vector<editor::CanvasLabel> labels = ed().netNameLabels();
            // Keeps the loop below from passing merely because there was nothing to compare.
            EXPECT_GT(labels.size(), 100u);
            EXPECT_LT(labels.size(), listed.size()) << "the list is wider than the labels' margins";
            // Checked in one direction only. The vertex pass may list names that are culled later,
            // but a name it misses could not be written at all.
            for (const editor::CanvasLabel& label : labels)
                EXPECT_EQ(listed.count(label.text), 1u) << label.text;
        }
    }
}

// Culling looks at where the label lands, not at its vertex or component. On this 400 by 300
// canvas a net name is kept from x = -64 to 464 and a component label from -48 to 448, both from y
// = -16 to 316.
TEST_F(CanvasLabels, EachKindIsCulledByItsOwnMargins) {
    ed().zoom = 1.0f;
    ed().pos = {0, 0};
    ed().viewport = {400, 300};
    ed().showComponentIds = true;
    struct Case {
        const char* what;
        core::Vec2 at;  // world = screen here
        bool netName;   // kept with 64 px sideways, 16 up and down, 14 px rise
        bool component; // kept with 48 px sideways, 16 up and down, 48 units rise
    };
    // At x = 455 only the net name's wider margin holds. From y = -1 a net name rises to -15 and
    // stays, but a component label rises to -49 and goes. From y = 360 a net name reaches 346,
    // still too low, while a component label reaches 312 and is kept.
    const Case cases[] = {
        {"inside", {200, 150}, true, true},
        {"55 px right of the canvas", {455, 150}, true, false},
        {"65 px right", {465, 150}, false, false},
        {"47 px left", {-47, 150}, true, true},
        {"just above: 14 px rise lands at -15", {200, -1}, true, false},
        {"3 above the top", {200, -3}, false, false},
        {"60 below the bottom: the component label rises back in", {200, 360}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx().vertices.clear();
        ctx().components.clear();
        // The lists are emptied by hand, so the revision is raised by hand too; anything cached
        // for the previous case would otherwise look current.
        ctx().bumpRevision();
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = c.at;
        ctx().vertices[v].name = "n";
        // Shares the point with the named vertex, so both kinds of label are judged from the same
        // spot.
        ctx().addComponent(ComponentType::Nmos, c.at, 0, false);
        EXPECT_EQ(ed().netNameLabels().size() == 1, c.netName);
        EXPECT_EQ(ed().componentLabels().size() == 1, c.component);
    }
}

} // namespace

// --- Net names apart -------------------------------------------------------------------------------

TEST(SeparatedLabels, ALabelOverlappingOneKeptBeforeItIsLeftOut) {
    // Ten pixels per character, sixteen high, centred on the point.
    const auto width = [](const std::string& text) { return 10.0f * float(text.size()); };
    struct Case {
        const char* what;
        std::vector<editor::CanvasLabel> labels;
        std::vector<std::string> kept;
    };
    // Boxes that merely touch do not overlap: "cd" at x = 20 starts at 10, where "ab" ends, but at
    // 19 it starts at 9 and is dropped. In the chain, "ef" covers 15 to 35 and falls to "abcd",
    // which ends at 20; "gh" starts at 35 and stays. The 40-character label covers -200 to 200 and
    // so meets "ab" at 170 to 190, and whichever comes first wins.
    const Case cases[] = {
        {"apart", {{"ab", {0, 0}}, {"cd", {100, 0}}, {"ef", {0, 100}}}, {"ab", "cd", "ef"}},
        {"the later of two on one spot", {{"ab", {0, 0}}, {"cd", {3, 2}}}, {"ab"}},
        {"edges touching side by side", {{"ab", {0, 0}}, {"cd", {20, 0}}}, {"ab", "cd"}},
        {"edges touching one above the other", {{"ab", {0, 0}}, {"cd", {5, 16}}}, {"ab", "cd"}},
        {"one pixel into the next", {{"ab", {0, 0}}, {"cd", {19, 0}}}, {"ab"}},
        {"a label covering only a left-out one is kept",
         {{"abcd", {0, 0}}, {"ef", {25, 0}}, {"gh", {45, 0}}},
         {"abcd", "gh"}},
        {"a long label across many cells meets a short one far along it",
         {{std::string(40, 'x'), {0, 0}}, {"ab", {180, 8}}},
         {std::string(40, 'x')}},
        {"a short one first keeps a long one out",
         {{"ab", {180, 8}}, {std::string(40, 'x'), {0, 0}}},
         {"ab"}},
        {"negative coordinates", {{"ab", {-70, -30}}, {"cd", {-62, -25}}, {"ef", {-30, -30}}}, {"ab", "ef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> kept;
        for (const editor::CanvasLabel& l : editor::separatedLabels(c.labels, width, 16.0f))
            kept.push_back(l.text);
        // Comparing the vectors also checks that the kept labels stay in their original order.
        EXPECT_EQ(kept, c.kept);
    }
}
