// The simulation tool: keyboard steps on a traced inverter, the held-key word, entering a placed
// group, the overlay's colours, and a circuit build that fails on the way into simulation.
#include "tool_fixture.h"

#include "quorrel_test/inverter_drawing.h"

#include "simulation_tool.h"

#include "platform/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tool_test;
using editor::ComponentType;
using editor::ToolKind;
using editor::ToolSimulation;
using Mark = editor::ToolSimulation::OverlayMark;
using quorrel_test::drawInverter;
using quorrel_test::InverterDrawing;

// The expected colours are taken from the tool's own constants, so a change of shade there does
// not break these tests. Wires and components are kHigh or kLow; a high vertex has kHighVertex,
// while a low vertex shares kLow.
constexpr std::uint32_t kHigh = ToolSimulation::highColour;
constexpr std::uint32_t kLow = ToolSimulation::lowColour;
constexpr std::uint32_t kHighVertex = ToolSimulation::highVertexColour;

// Drives the tool as a user would, through keys and frames. A test finishes its drawing before
// enterSimulation(), because the circuit is built on the way into simulation, and then reads
// results from the printed line of stepWith() and from the simulator's inputs.
class SimulationToolTest : public ToolTest {
protected:
    // F1 and the frame that makes the tool.
    ToolSimulation& enterSimulation() {
        // The tap is only queued here; the frame handles it, builds the circuit and swaps the
        // tool, so the lookup has to come after the frame.
        driver.tap(keys::F1);
        driver.frame();
        EXPECT_EQ(ed().simulationMode, 1);
        ToolSimulation* t = tool<ToolSimulation>();
        EXPECT_NE(t, nullptr);
        return *t;
    }
    // Holds the keys, presses Space, and returns what the frame wrote to standard output.
    std::string stepWith(const std::vector<int>& held) {
        // The keys go down before Space so that the one stepping frame sees them all together.
        for (int k : held) driver.hold(k);
        driver.tap(keys::Space);
        // Capturing starts just before the frame, so the returned text holds what this step
        // printed and nothing earlier.
        testing::internal::CaptureStdout();
        driver.frame();
        const std::string out = testing::internal::GetCapturedStdout();
        for (int k : held) driver.release(k);
        // The releases take effect in a further frame. Without it the next step could still see
        // these keys, and its output would mix two sets of inputs.
        driver.frame();
        return out;
    }
    // Adds `count` Input components with pins and nothing else on them.
    void addInputs(int count) {
        // Ten to a row, 40 units apart both ways: i = 0 lands on (600, 0), i = 9 on (960, 0) and i
        // = 10 on (600, 40), so no two share a place.
        for (int i = 0; i < count; ++i)
            ctx().addComponent(ComponentType::Input, {float(600 + 40 * (i % 10)), float(40 * (i / 10))}, 0,
                               false);
    }
    // Reads the level the simulator holds, not the keys, so it tells what the last step left
    // behind.
    bool input(std::uint32_t i) { return ed().simulator->readInput(i); }
};

TEST_F(SimulationToolTest, SpaceStepsTheInverterFromTheHeldDigit) {
    drawInverter(ctx());
    enterSimulation();
    // The line is the inputs, a comma, then the outputs: input 1 gives output 0 on an inverter.
    EXPECT_EQ(stepWith({'1'}), "1,0\n");
    // With no key held the step drives the input low again, so a level set by one step does not
    // stick into the next.
    EXPECT_EQ(stepWith({}), "0,1\n");
    EXPECT_EQ(stepWith({keys::Keypad0 + 1}), "1,0\n") << "keypad 1 drives input 0 too";
    EXPECT_EQ(stepWith({}), "0,1\n");

    // Holding the digit without Space changes nothing.
    driver.hold('1');
    testing::internal::CaptureStdout();
    driver.frames(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The last step left the input low, so a high level here would mean the held digit had acted
    // without a step.
    EXPECT_FALSE(input(0));
    driver.release('1');
    driver.frame();

    // With the left button held, Space pans the view: the frame ends before the tool.
    driver.holdButton(kLeft, {500, 300});
    // The button press gets a frame of its own, so it is already down when Space arrives.
    driver.frame();
    driver.hold('1');
    driver.hold(keys::Space); // held, as a pan holds it
    testing::internal::CaptureStdout();
    driver.frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The digit is held and Space is down, yet the input keeps the low level of the last step,
    // because the tool's update did not run.
    EXPECT_FALSE(input(0));
    driver.release(keys::Space);
    driver.release('1');
    driver.releaseButton(kLeft, {500, 300});
    driver.frame();
    EXPECT_EQ(ed().simulationMode, 1);
    EXPECT_TRUE(ed().history.entries.empty()) << "steps record nothing";
}

TEST_F(SimulationToolTest, DigitsDriveTheirOwnInputs) {
    drawInverter(ctx());
    // Input numbers follow the order of adding: the inverter's own input is 0, so these become 1
    // and 2.
    addInputs(2); // inputs 1 and 2
    enterSimulation();
    // The highest input is written first.
    EXPECT_EQ(stepWith({'1', '3'}), "101,0\n");
    EXPECT_TRUE(input(0));
    EXPECT_FALSE(input(1));
    EXPECT_TRUE(input(2));
    // Keypad 2 sets bit 1, the middle digit of 010. Input 0 is low this time, so the inverter's
    // output is 1.
    EXPECT_EQ(stepWith({keys::Keypad0 + 2}), "010,1\n");
}

TEST_F(SimulationToolTest, TheHeldKeysMakeTheWord) {
    struct Case {
        std::vector<int> held;
        std::uint64_t word;
    };
    // Digits 1 to 9 give bits 0 to 8, on either the main row or the keypad, and letters go on from
    // bit 9 by their position in the letter row. A is position 0, so bit 9; X is position 21, so 9
    // + 21 = 30. Z and E together fill bits 10 and 11, hence 3u << 10. V and N pass bit 31, so
    // their constants are shifted as 64-bit values; 1u << 32 would be undefined.
    const Case cases[] = {
        {{}, 0},
        {{'1', '3'}, 0b101},
        {{keys::Keypad0 + 1, keys::Keypad0 + 3}, 0b101},
        {{'9'}, 1u << 8},
        {{'0', keys::Keypad0}, 0}, // zero drives nothing
        {{'A'}, 1u << 9},
        {{'Z', 'E'}, 3u << 10},
        {{'X'}, 1u << 30}, // position 21 of the row
        {{'V'}, std::uint64_t{1} << 32},
        {{'N'}, std::uint64_t{1} << 34},
    };
    // The drawing is empty, so the word follows from the keys alone and may have bits for inputs
    // that do not exist.
    ToolSimulation& t = enterSimulation();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.held.size() << " key(s), word " << c.word);
        for (int k : c.held) driver.hold(k);
        driver.frame();
        EXPECT_EQ(t.heldInputWord(), c.word);
        for (int k : c.held) driver.release(k);
        // This frame lets the keys go before the next case, which would otherwise inherit their
        // bits.
        driver.frame();
    }
}

TEST_F(SimulationToolTest, LettersDriveInputsFromNineAndBeyondTheMaskNothing) {
    // 35 inputs are numbered 0 to 34, so the input that N asks for does exist, and its staying low
    // is due to the limit and not to a missing component.
    addInputs(35);
    enterSimulation();
    stepWith({'A'});
    for (std::uint32_t i = 0; i < 35; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(input(i), i == 9);
    }
    // N asks for input 34, above the 32 driven ones: it stays released and low.
    stepWith({'N'});
    // Input 9, high after the first step, must be low again too, since A is no longer held.
    for (std::uint32_t i = 0; i < 35; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(input(i));
    }
}

TEST_F(SimulationToolTest, WithMoreThanSixtyFourInputsTheHighOnesStayReleased) {
    // More inputs than the 64 bits of the held-key word, so inputs 64 to 69 have no bit of their
    // own.
    addInputs(70);
    enterSimulation();
    ASSERT_EQ(ed().simulator->inputsCount(), 70u);
    const std::string line = stepWith({'1'});
    EXPECT_TRUE(input(0));
    EXPECT_FALSE(input(64)) << "bit 0 of the word must not reach input 64";
    // The highest input comes first: 69 zeros for inputs 69 down to 1, then the 1 of input 0.
    // Nothing follows the comma because the drawing has no outputs.
    EXPECT_EQ(line, std::string(69, '0') + "1,\n");
}

TEST_F(SimulationToolTest, AStepUsesThePlainProxyAndIsNotRecorded) {
    drawInverter(ctx());
    enterSimulation();
    ed().startRecording();
    ASSERT_NE(ed().recordingProxy, nullptr);
    // Read after recording has started, so whatever the start itself put in the table is not
    // counted against the step.
    const std::uint32_t steps = ed().recorder.table.steps;
    EXPECT_EQ(stepWith({'1'}), "1,0\n");
    EXPECT_EQ(ed().recorder.table.steps, steps);
    ed().stopRecording();
}

TEST_F(SimulationToolTest, ALeftPressEntersAPlacedGroupOnly) {
    const InverterDrawing inv = drawInverter(ctx());
    const std::uint32_t placement = ctx().addComponent(ComponentType::Group, {500, 300}, 0, true);
    // The placed group has a drawing of its own in the editor's list of contexts, and
    // context_index says which one. Entering the group means that context becomes the current one.
    const std::uint32_t child = ctx().components[placement].context_index;
    enterSimulation();

    driver.click(kLeft, ctx().components[inv.nmos].pos);
    driver.frame();
    // Comparing pointers shows which context is current: contexts[0] is the drawing the test began
    // in.
    EXPECT_EQ(ed().current, ed().contexts[0].get()) << "a transistor is not entered";

    driver.click(kLeft, {500, 300});
    driver.frame();
    EXPECT_EQ(ed().current, ed().contexts[child].get());
    EXPECT_EQ(ed().simulationMode, 1);
}

TEST_F(SimulationToolTest, AStepAndALeftPressInOneFrameBothAct) {
    drawInverter(ctx());
    const std::uint32_t placement = ctx().addComponent(ComponentType::Group, {500, 300}, 0, true);
    const std::uint32_t child = ctx().components[placement].context_index;
    enterSimulation();
    driver.hold('1');
    // Space and the click are queued together and handled by the single frame below. The expected
    // line is that of the outer inverter, although the current context has moved into the group by
    // the time the frame ends.
    driver.tap(keys::Space);
    driver.click(kLeft, {500, 300});
    testing::internal::CaptureStdout();
    driver.frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1,0\n");
    EXPECT_EQ(ed().current, ed().contexts[child].get());
}

// --- The overlay -----------------------------------------------------------------------------------

class SimulationOverlayTest : public SimulationToolTest {
protected:
    void SetUp() override {
        // Draws what is still batched, so a test that looks at the open batch finds only what the
        // overlay put there.
        render::flush();
        // Entering comes first because it builds a circuit, which would replace the hand-made
        // nodes and transistors set below.
        tool_ = &enterSimulation();
        tool_->onOverlayMark = [this](const Mark& m) { marks.push_back(m); };
        // The overlay reads the node fields and the circuit as they are: no build below.
        ed().circuit.nodes.assign(4, {});
        // Of the four nodes only 2 is given a high value, and 3 serves as the low one. Node 1 is
        // the supply, which the overlay shows high whatever its entry says.
        ed().circuit.nodes[2].value = true;
        ed().circuit.transistors.assign(2, {});
        // Transistor 0 conducts and transistor 1 does not; index 2 is the first one past the list.
        ed().circuit.transistors[0].on = true;
    }
    // Batched geometry is flushed here too, so that it does not run on into the next test.
    void TearDown() override { render::flush(); }
    // Returns an index and not a reference, because adding more vertices may move the storage. The
    // node is written directly, where normally a circuit build would assign it.
    std::uint32_t vertex(core::Vec2 p, std::uint32_t node) {
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = p;
        ctx().vertices[v].node = node;
        return v;
    }
    // Pushes the component straight into the list, so it has exactly the pins given, even none or
    // invalid ones. The index is taken before the push and therefore equals its slot; callers set
    // t_index or group_index through it afterwards.
    std::uint32_t component(ComponentType type, std::vector<std::uint32_t> pins = {}) {
        editor::Component c;
        c.type = type;
        c.connected = std::move(pins);
        c._index = static_cast<std::uint32_t>(ctx().components.size());
        ctx().components.push_back(c);
        return c._index;
    }
    // Draws the overlay; the colours of the marks of the kind, which come in rising index order, and
    // their indices in `indices`.
    std::vector<std::uint32_t> colours(Mark::Kind kind) {
        // Both lists start empty on each call, so a test may change the circuit and ask again
        // without seeing the marks of the earlier drawing.
        marks.clear();
        indices.clear();
        tool_->drawOverlay();
        std::vector<std::uint32_t> out;
        for (const Mark& m : marks) {
            if (m.kind != kind) continue;
            if (!indices.empty()) {
                // Strictly rising indices prove both the order and that no item is marked twice.
                EXPECT_GT(m.index, indices.back()) << "in index order, each once";
            }
            indices.push_back(m.index);
            out.push_back(m.colour);
        }
        return out;
    }

    // Not owned: the editor holds the tool, so this pointer is good only while the simulation tool
    // stays the current one.
    ToolSimulation* tool_ = nullptr;
    std::vector<Mark> marks;
    std::vector<std::uint32_t> indices;
};

TEST_F(SimulationOverlayTest, WiresTakeTheStateOfTheirFirstVertex) {
    const std::uint32_t none = vertex({0, 0}, InvalidIndex);
    const std::uint32_t high = vertex({10, 0}, 2);
    const std::uint32_t low = vertex({20, 0}, 3);
    // Node 9 is past the end of the four-entry list, so the overlay has to check the range before
    // it reads the value.
    const std::uint32_t past = vertex({30, 0}, 9);
    ctx().connectVertices(none, high);
    ctx().connectVertices(high, none);
    // The second end is high here and the wire is still low, which shows that only the first
    // vertex counts. The same holds for the wire from `past`.
    ctx().connectVertices(low, high);
    ctx().connectVertices(past, high);
    EXPECT_EQ(colours(Mark::Kind::Wire), (std::vector<std::uint32_t>{kLow, kHigh, kLow, kLow}));

    // The supply node is high without any node list.
    ed().circuit.nodes.clear();
    ctx().connectVertices(vertex({40, 0}, 1), none);
    // With the list empty, node 2 is out of range as well, so the second wire turns from high to
    // low. Only the new wire, which starts on node 1, is high.
    EXPECT_EQ(colours(Mark::Kind::Wire), (std::vector<std::uint32_t>{kLow, kLow, kLow, kLow, kHigh}));
}

TEST_F(SimulationOverlayTest, ComponentsAreColouredByType) {
    const std::uint32_t high = vertex({0, 0}, 2);
    const std::uint32_t low = vertex({10, 0}, 3);
    const std::uint32_t gone = vertex({20, 0}, 2);
    // The freed slot was on high node 2, so a component still pointing at it would come out high
    // if the overlay did not check that the vertex is in use.
    ctx().removeVertex(gone);

    struct Case {
        const char* what;
        ComponentType type;
        std::vector<std::uint32_t> pins;
        std::uint32_t tIndex = InvalidIndex;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"input on a high node", ComponentType::Input, {high}, InvalidIndex, kHigh},
        {"output on a low node", ComponentType::Output, {low, high}, InvalidIndex, kLow},
        {"io by its first pin", ComponentType::IO, {high, low}, InvalidIndex, kHigh},
        {"input without a pin", ComponentType::Input, {}, InvalidIndex, kLow},
        {"input on a free vertex slot", ComponentType::Input, {gone}, InvalidIndex, kLow},
        {"input on a vertex past the list", ComponentType::Input, {999}, InvalidIndex, kLow},
        {"nmos on", ComponentType::Nmos, {}, 0, kHigh},
        {"pmos off", ComponentType::Pmos, {}, 1, kLow},
        {"nmos without a transistor", ComponentType::Nmos, {}, InvalidIndex, kLow},
        {"nmos past the transistors", ComponentType::Nmos, {}, 2, kLow},
        {"gnd", ComponentType::Gnd, {}, InvalidIndex, kLow},
        {"vcc", ComponentType::Vcc, {}, InvalidIndex, kHigh},
        {"pull-down", ComponentType::GndR, {}, InvalidIndex, kLow},
        {"pull-up", ComponentType::VccR, {}, InvalidIndex, kHigh},
    };
    // Components are appended in case order and marks come in index order, so got[i] belongs to
    // cases[i].
    for (const Case& c : cases) ctx().components[component(c.type, c.pins)].t_index = c.tIndex;
    const std::vector<std::uint32_t> got = colours(Mark::Kind::Component);
    // An assertion and not an expectation, because the loop indexes cases by the size of got.
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(got[i], cases[i].colour);
    }
}

TEST_F(SimulationOverlayTest, AGroupIsHighWhenAnOutputPinIsHigh) {
    const std::uint32_t high = vertex({0, 0}, 2);
    const std::uint32_t low = vertex({10, 0}, 3);
    editor::GroupDef def;
    def.x1 = def.y1 = def.x2 = def.y2 = 1;
    def.io.resize(3);
    // Pins pair with io entries by position, so of the three only pin 1 is an output.
    def.io[1].out = true;
    // Taken before the push, so the definition's index is its slot, and def.index + 1 lies past
    // the list for the case without a definition.
    def.index = static_cast<std::uint32_t>(ed().group_defs.size());
    ed().group_defs.push_back(def);

    struct Case {
        const char* what;
        std::vector<std::uint32_t> pins;
        std::uint32_t def;
        std::uint32_t colour;
    };
    // In the first case pin 1 is the output and is high. The second has high pins 0 and 2, but
    // both are inputs, so the group is low. The third has one pin, and the output entry 1 finds no
    // pin to read.
    const Case cases[] = {
        {"output pin high", {low, high, low}, def.index, kHigh},
        {"only an input pin high", {high, low, high}, def.index, kLow},
        {"output pin beyond the pins", {high}, def.index, kLow},
        {"no definition", {low, high, low}, def.index + 1, kLow},
        {"no pins", {}, def.index, kLow},
    };
    for (const Case& c : cases) ctx().components[component(ComponentType::Group, c.pins)].group_index = c.def;
    const std::vector<std::uint32_t> got = colours(Mark::Kind::Component);
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(got[i], cases[i].colour);
    }
    // Cut to its first entry, the io list has no output: pin 1 no longer counts.
    ed().group_defs[def.index].io.resize(1);
    // Component 0 has pins low, high, low and was high through pin 1. The one io entry left is an
    // input, so the same pins now give low.
    EXPECT_EQ(colours(Mark::Kind::Component)[0], kLow);
}

TEST_F(SimulationOverlayTest, VerticesArePointsInYellowOrGrey) {
    vertex({0, 0}, 2);
    vertex({10, 0}, InvalidIndex);
    const std::uint32_t gone = vertex({20, 0}, 2);
    vertex({30, 0}, 1);
    // Removed only after the last vertex is added, so slot 2 stays free and the live indices are
    // 0, 1 and 3.
    ctx().removeVertex(gone);
    EXPECT_EQ(colours(Mark::Kind::Vertex), (std::vector<std::uint32_t>{kHighVertex, kLow, kHighVertex}));
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 3})) << "the free slot is skipped";
    // The points are the last primitive: the open batch holds them, with the vertices' colours.
    const render::probe::Batch batch = render::probe::openBatch();
    EXPECT_EQ(batch.coverage, 1) << "points";
    ASSERT_FALSE(batch.vertices.empty());
    // Vertices 0 and 3 are high and vertex 1 between them is low, so the batch starts and ends in
    // yellow and the grey has to be searched for.
    EXPECT_EQ(batch.vertices.front().color, kHighVertex);
    EXPECT_EQ(batch.vertices.back().color, kHighVertex);
    bool sawGrey = false;
    for (const render::Vertex& v : batch.vertices) sawGrey = sawGrey || v.color == kLow;
    EXPECT_TRUE(sawGrey);
}

// --- Entering simulation with a drawing that cannot be built ---------------------------------------

// Every frame tells the console about settles cut since the last one (an oscillating drawing's
// steps, whoever drove them; the document's own test runs a real ring), once per run of frames.
TEST_F(SimulationToolTest, ACutSettleIsToldOnTheConsole) {
    drawInverter(ctx());
    enterSimulation();
    // Messages from entering are dropped, so the counts below cover only the frames that follow.
    driver.log.errors.clear();
    ed().simulation.cutSettles = 1; // as a step of an oscillating circuit leaves it
    driver.frame();
    EXPECT_EQ(driver.log.errors,
              std::vector<std::string>{"the simulation did not settle: the circuit "
                                       "oscillates; its outputs are those of the last pass"});
    // Telling about the cut settles also resets their count, which is why the next frame adds no
    // second line.
    EXPECT_EQ(ed().simulation.cutSettles, 0u);
    driver.frame();
    EXPECT_EQ(driver.log.errors.size(), 1u);
    EXPECT_EQ(stepWith({'1'}), "1,0\n");
    EXPECT_EQ(driver.log.errors.size(), 1u) << "an inverter settles";
}

TEST_F(SimulationToolTest, AFailedBuildLeavesTheEditorInEditMode) {
    drawInverter(ctx());
    // A good build first, so there is a circuit whose node count can show that the failed build
    // did not replace it.
    ed().buildCircuit(false);
    const std::uint32_t nodes = static_cast<std::uint32_t>(ed().circuit.nodes.size());
    // A transistor with two pins cannot be built.
    ctx().addComponent(ComponentType::Nmos, {400, 400}, 0, false);
    // addComponent makes the transistor with all its pins; dropping the last leaves the two that
    // make the build fail.
    ctx().components.back().connected.pop_back();

    // F1 and Shift+F1 ask for different tools but must fail alike. The second round also shows
    // that the first left the editor able to try again.
    for (const bool lua : {false, true}) {
        SCOPED_TRACE(lua ? "Shift+F1" : "F1");
        driver.log.errors.clear();
        if (lua) driver.hold(keys::Shift);
        driver.tap(keys::F1);
        driver.frame();
        if (lua) driver.release(keys::Shift);
        EXPECT_EQ(ed().simulationMode, 0);
        ASSERT_NE(ed().currentTool, nullptr);
        EXPECT_EQ(ed().currentTool->kind(), ToolKind::EditMode);
        ASSERT_EQ(driver.log.errors.size(), 1u);
        // rfind with position 0 can match only at the very start, so this checks the prefix and
        // leaves the rest of the message free.
        EXPECT_EQ(driver.log.errors[0].rfind("cannot simulate: ", 0), 0u) << driver.log.errors[0];
        EXPECT_TRUE(ed().statusMessage.shown);
        EXPECT_EQ(ed().statusMessage.text, driver.log.errors[0]);
        EXPECT_EQ(ed().circuit.nodes.size(), nodes) << "the previous circuit stays";
        EXPECT_EQ(ed().recordingProxy, nullptr);
    }
}

} // namespace
