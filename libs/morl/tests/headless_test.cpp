// The headless simulation run: its report, every failure record, and hostile sizes.
#include "morl/headless.h"

#include "core/files.h"
#include "morl/signals.h"
#include "test_netlists.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using morl::formatHeadlessReport;
using morl::HeadlessRun;
using morl::simulateHeadless;

// The data root comes from the build as the macro QUORREL_TEST_DATA. It is wrapped in std::string
// first, because two string literals cannot be joined with +.
std::string data(const std::string& name) {
    return core::readFile(std::string(QUORREL_TEST_DATA) + "/headless/" + name);
}

// In a transistor line the gate follows the name, then come the two channel ends. Here a gates a
// path from y to gnd, so a = 1 pulls y low, and with a = 0 the pullup keeps it high. Every "a - y"
// pair below rests on y being the inverse of a.
const std::string inverter = ".circuit inv\n.inputs a\n.outputs y\n.node y pullup\nnmos t1 a y gnd\n";

// The counts below belong to the contents of inv_check.txt: three checked values, one of them
// wrong on purpose. A mismatch does not make a run fail, so succeeded is true and error stays
// empty.
TEST(HeadlessTest, InverterReport) {
    const HeadlessRun run = simulateHeadless(data("inv.netlist"), data("inv_check.txt"));
    ASSERT_TRUE(run.succeeded) << run.error;
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.mismatches, 1u);
    EXPECT_EQ(run.testedValues, 3u);
    EXPECT_EQ(run.inputNames, (std::vector<std::string>{"a"}));
    EXPECT_EQ(run.outputNames, (std::vector<std::string>{"y"}));
    const std::string report = formatHeadlessReport(run);
    // The whole text is compared, so any change to the report's wording, spacing or line ends must
    // be carried into inv_report.txt as well.
    EXPECT_EQ(report, data("inv_report.txt"));

    // The report is itself a signals file: read back, it gives the run's inputs and, as
    // expectations, what the circuit did, so a second run has no mismatch.
    const HeadlessRun again = simulateHeadless(data("inv.netlist"), report);
    ASSERT_TRUE(again.succeeded);
    EXPECT_EQ(again.testedValues, 3u);
    // The first run had one mismatch and this one has none, because report rows carry the outputs
    // the circuit produced and not the values that were expected.
    EXPECT_EQ(again.mismatches, 0u);
}

TEST(HeadlessTest, ReportCountsAndMessages) {
    const struct {
        const char* name;
        std::string netlist;
        // One step per line: the input values, then optionally " - " and the expected outputs.
        // Underscores between values and text after a semicolon are dropped, so "1_1 ; grouped" is
        // the step 11.
        std::string signals;
        // The complete report: comment lines with the counts and any warnings, an empty line, then
        // one row per step. The "checked" line appears only when something was compared. In "1z -
        // 0x" the x asks for no comparison, so two outputs give one expected value, while the row
        // still shows what both outputs read, 00, and keeps the input as z.
        std::string expected;
    } cases[] = {
        {"no expectations: no checked line", inverter, "0\n1\n",
         "; morl headless simulation\n;   inputs  (1): a\n;   outputs (1): y\n;   steps:  2\n\n0 - 1\n1 - "
         "0\n"},
        {"singular counts", inverter, "1 - 1\n0\n",
         "; morl headless simulation\n;   inputs  (1): a\n;   outputs (1): y\n;   steps:  2\n"
         ";   checked 1 expected value, 1 mismatch\n\n1 - 0\n0 - 1\n"},
        {"plural counts, no mismatch", inverter, "1 - 0\n0 - 1\n",
         "; morl headless simulation\n;   inputs  (1): a\n;   outputs (1): y\n;   steps:  2\n"
         ";   checked 2 expected values, 0 mismatches\n\n1 - 0\n0 - 1\n"},
        {"no outputs", ".circuit c\n.inputs a b\nnmos t1 a x gnd\n", "01\n1_1 ; grouped\n",
         "; morl headless simulation\n;   inputs  (2): a b\n;   outputs (0): \n;   steps:  2\n"
         "; warning: input 'b' is not connected to any transistor\n\n01\n11\n"},
        {"warnings become comment lines; an undriven input floats",
         ".circuit c\n.inputs a b\n.outputs y y2\n.node y pullup\nnmos t1 a y gnd\n", "1z - 0x\n",
         "; morl headless simulation\n;   inputs  (2): a b\n;   outputs (2): y y2\n;   steps:  1\n"
         ";   checked 1 expected value, 0 mismatches\n"
         "; warning: input 'b' is not connected to any transistor\n"
         "; warning: output 'y2' is not driven by any transistor\n\n1z - 00\n"},
        {"nets that no port declares are ordinary nodes",
         ".circuit c\n.inputs a\n.outputs y\n.node y pullup\n.node n pullup\nnmos t1 a n gnd\nnmos t2 n y "
         "gnd\n",
         "0 - 0\n1 - 1\n",
         "; morl headless simulation\n;   inputs  (1): a\n;   outputs (1): y\n;   steps:  2\n"
         ";   checked 2 expected values, 0 mismatches\n\n0 - 0\n1 - 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HeadlessRun run = simulateHeadless(c.netlist, c.signals);
        ASSERT_TRUE(run.succeeded) << run.error;
        // Comparing whole strings also pins the order of the comment lines, with the warnings
        // after the counts, and the singular and plural forms.
        EXPECT_EQ(formatHeadlessReport(run), c.expected);
    }
}

TEST(HeadlessTest, FailuresAreRecords) {
    const struct {
        const char* name;
        std::string netlist;
        std::string signals;
        std::string error;
        // Messages hold the details in the order they arise: build warnings come before signals
        // errors, and each bad signals line has an entry of its own. Netlist syntax errors go into
        // error instead and leave this list empty.
        std::vector<std::string> messages;
        bool named; // only a signals file that cannot be read keeps the names
    } cases[] = {
        {"netlist syntax",
         ".circuit c\n.inputs a\nfoo x\n",
         "0\n",
         "the netlist could not be read: line 3: unknown keyword 'foo' (a subcircuit must be defined before "
         "it "
         "is used)\n    foo x",
         {},
         false},
        {"empty netlist",
         "",
         "0\n",
         "the netlist could not be read: no .circuit directive found in source",
         {},
         false},
        {"input named like a rail",
         ".circuit c\n.inputs VCC\n.outputs y\n.node y pullup\nnmos t1 VCC y gnd\n",
         "0\n",
         "the netlist could not be built",
         {"error: input 'VCC' is the supply rail, which cannot be driven"},
         false},
        {"signals errors after the build warnings",
         ".circuit c\n.inputs a b\n.outputs y\n.node y pullup\nnmos t1 a y gnd\n",
         "00 - 1\n0 - 1\n00 - 11\n",
         "the signals file could not be read",
         {"warning: input 'b' is not connected to any transistor",
          "signals line 2: inputs: expected 2 values, found 1",
          "signals line 3: expected outputs: expected 1 value, found 2"},
         true},
        {"only comments", inverter, "; nothing\n# here\n\n", "the signals file contains no steps", {}, false},
        {"empty signals", inverter, "", "the signals file contains no steps", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HeadlessRun run = simulateHeadless(c.netlist, c.signals);
        EXPECT_FALSE(run.succeeded);
        EXPECT_EQ(run.error, c.error);
        EXPECT_EQ(run.messages, c.messages);
        EXPECT_EQ(run.table.steps, 0u);
        EXPECT_EQ(run.table.inputs, 0u);
        EXPECT_EQ(run.testedValues, 0u);
        EXPECT_EQ(run.mismatches, 0u);
        // Input and output names are kept or dropped together, so a caller may take them as
        // present only if both lists are filled.
        EXPECT_EQ(!run.inputNames.empty(), c.named);
        EXPECT_EQ(!run.outputNames.empty(), c.named);
    }
}

TEST(HeadlessTest, BadSignalsLineAmongGoodOnes) {
    const HeadlessRun run = simulateHeadless(inverter, "0 - 1\n1 - 0\n\n; note\n2 - 1\n1 - 0\n");
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(run.error, "the signals file could not be read");
    EXPECT_EQ(run.messages,
              (std::vector<std::string>{
                  "signals line 5: unexpected character '2' in inputs (expected 0, 1, z or x)"}));
    EXPECT_EQ(run.inputNames, (std::vector<std::string>{"a"}));
    EXPECT_EQ(run.outputNames, (std::vector<std::string>{"y"}));
    EXPECT_EQ(run.table.steps, 0u);
}

// Builds a NOR gate of any width: all transistors sit in parallel between y and gnd, so a single
// high input pulls y low. Each input gates its own transistor, which keeps the "not connected"
// warning out of the messages. For 2 inputs the ports are i0 and i1, gating t0 and t1.
std::string wideNetlist(int inputs) {
    std::string text = ".circuit wide\n.inputs";
    for (int i = 0; i < inputs; ++i) text += " i" + std::to_string(i);
    text += "\n.outputs y\n.node y pullup\n";
    for (int i = 0; i < inputs; ++i)
        text += "nmos t" + std::to_string(i) + " i" + std::to_string(i) + " y gnd\n";
    return text;
}

// The netlist and the signals are both well formed here, so the refusal comes from the last stage,
// the replay. Unlike a signals file that cannot be read, this failure drops the names.
TEST(HeadlessTest, MoreThan64InputsCannotBeReplayed) {
    const struct {
        int inputs;
        const char* error;
    } cases[] = {
        {65, "the simulation could not be run: 65 inputs and 1 output (over 64 inputs is not supported)"},
        {100, "the simulation could not be run: 100 inputs and 1 output (over 64 inputs is not supported)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputs);
        const HeadlessRun run =
            simulateHeadless(wideNetlist(c.inputs), std::string(c.inputs, '0') + " - 1\n");
        EXPECT_FALSE(run.succeeded);
        EXPECT_EQ(run.error, c.error);
        EXPECT_TRUE(run.messages.empty());
        EXPECT_TRUE(run.inputNames.empty());
    }
    // 64 inputs are the most a replay drives: a NOR of 64 inputs is high only when all are low.
    const HeadlessRun run =
        simulateHeadless(wideNetlist(64), std::string(64, '0') + " - 1\n" + std::string(63, '0') + "1 - 0\n" +
                                              "1" + std::string(63, '0') + " - 0\n");
    ASSERT_TRUE(run.succeeded) << run.error;
    EXPECT_EQ(run.testedValues, 3u);
    EXPECT_EQ(run.mismatches, 0u);
}

// Signals are checked against the port count before the 64-input limit applies. A row of the wrong
// width therefore gives the signals error and keeps all 30000 names, although such a circuit could
// not be replayed anyway.
TEST(HeadlessTest, HugeInputCountsEndInARecord) {
    const std::string netlist = wideNetlist(30000);
    const HeadlessRun unreadable = simulateHeadless(netlist, "0 - 1\n");
    EXPECT_FALSE(unreadable.succeeded);
    EXPECT_EQ(unreadable.error, "the signals file could not be read");
    EXPECT_EQ(unreadable.messages,
              (std::vector<std::string>{"signals line 1: inputs: expected 30000 values, found 1"}));
    EXPECT_EQ(unreadable.inputNames.size(), 30000u);
    EXPECT_EQ(unreadable.inputNames[29999], "i29999");

    // A signals file that fits such a circuit is refused by the replay, as for 65 inputs.
    const HeadlessRun unplayable = simulateHeadless(wideNetlist(1000), std::string(1000, '1') + " - 0\n");
    EXPECT_FALSE(unplayable.succeeded);
    EXPECT_EQ(unplayable.error,
              "the simulation could not be run: 1000 inputs and 1 output (over 64 inputs is not supported)");
}

TEST(HeadlessTest, ManyStepsRun) {
    // A long stimulus on a chain of two inverters; the expectations of every third step are wrong.
    constexpr int steps = 100000;
    std::string signals;
    // A line such as "0 - 1" takes 6 characters with its newline, so 8 per step is enough to build
    // the text without reallocation.
    signals.reserve(steps * 8);
    std::uint32_t wrong = 0;
    for (int s = 0; s < steps; ++s) {
        // Since s * 7 + s / 3 has the parity of s % 3, the input repeats as 0, 1, 0. The largest
        // sum, at s = 99999, is 733326 and fits an int.
        const int a = (s * 7 + s / 3) & 1;
        // Steps 0, 3, 6 and so on up to 99999 are wrong, which makes 33334 of them. The same
        // number is written out in the header text below, so a change to steps must be made there
        // too.
        const bool bad = s % 3 == 0;
        wrong += bad;
        signals += std::to_string(a) + " - " + std::to_string(bad ? 1 - a : a) + "\n";
    }
    // Two inversions in a row give y = a, so a good step expects the input value itself and a bad
    // one its opposite.
    const std::string netlist = ".circuit buf\n.inputs a\n.outputs y\n.node n pullup\n.node y pullup\nnmos "
                                "t1 a n gnd\nnmos t2 n y gnd\n";
    const HeadlessRun run = simulateHeadless(netlist, signals);
    ASSERT_TRUE(run.succeeded) << run.error;
    EXPECT_EQ(run.table.steps, static_cast<std::uint32_t>(steps));
    EXPECT_EQ(run.testedValues, static_cast<std::uint32_t>(steps));
    EXPECT_EQ(run.mismatches, wrong);
    const std::string report = formatHeadlessReport(run);
    // Only the length is compared: the header with its closing empty line, plus 6 characters for
    // each row. A mismatch adds no text to its row, or the sum would not hold.
    EXPECT_EQ(report.size(),
              std::string("; morl headless simulation\n;   inputs  (1): a\n;   outputs (1): y\n"
                          ";   steps:  100000\n;   checked 100000 expected values, 33334 mismatches\n\n")
                      .size() +
                  std::size_t{steps} * 6);
}

// Settling runs until the circuit is quiet, however deep it is: a chain of 1,000 inverters follows its
// input at every step.
TEST(HeadlessTest, DeepChainsFollowTheirInput) {
    for (const std::uint32_t stages : {99u, 100u, 150u, 1000u}) {
        SCOPED_TRACE(std::to_string(stages) + " stages");
        // An even number of inversions returns the input and an odd number its opposite. With 99
        // stages the steps are "0 - 1" and "1 - 0", with 100 they are "0 - 0" and "1 - 1".
        const char low = stages % 2 == 0 ? '0' : '1';
        const char high = stages % 2 == 0 ? '1' : '0';
        // From the second step on, the input flips each time, so the change has to travel the
        // whole chain; a settle that stopped early would leave the old value at the output.
        const std::string signals =
            std::string("0 - ") + low + "\n1 - " + high + "\n0 - " + low + "\n1 - " + high + "\n";
        const HeadlessRun run = simulateHeadless(morl_test::inverterChainNetlist(stages), signals);
        ASSERT_TRUE(run.succeeded) << run.error;
        EXPECT_EQ(run.testedValues, 4u);
        EXPECT_EQ(run.mismatches, 0u);
        // A step that was cut short would leave a note here, so an empty list shows that all four
        // settled.
        EXPECT_TRUE(run.messages.empty());
    }
}

// A change that crosses the same nodes twice needs more passes than the circuit has nodes; the step
// still settles, to the circuit's only fixed point, and the next step with the same inputs agrees.
TEST(HeadlessTest, AChangeThatCrossesAChainTwiceSettles) {
    for (const std::uint32_t stages : {48u, 200u}) {
        SCOPED_TRACE(std::to_string(stages) + " stages");
        const HeadlessRun run = simulateHeadless(morl_test::twoWaveNetlist(stages),
                                                 "01 - 0100\n00 - 0100\n10 - 1000\n10 - 1000\n01 - 0100\n");
        ASSERT_TRUE(run.succeeded) << run.error;
        // Five steps with four expected outputs each. The last step repeats the inputs of the
        // first and expects the same outputs, so the result must not depend on the steps between.
        EXPECT_EQ(run.testedValues, 20u);
        EXPECT_EQ(run.mismatches, 0u) << formatHeadlessReport(run);
        EXPECT_EQ(run.messages, std::vector<std::string>{});
    }
}

// A circuit that neither settles nor comes back to a state within its pass bound is cut there, and
// the note says so rather than calling it an oscillation.
TEST(HeadlessTest, AStepCutAtThePassBoundSaysSo) {
    const HeadlessRun run = simulateHeadless(morl_test::coprimeRingsNetlist(), "0 - 1\n1\n0 - 1\n");
    // A step that does not settle is reported as a message; the run itself still succeeds.
    ASSERT_TRUE(run.succeeded) << run.error;
    // Step 2 carries no expected value, so it cannot count as a mismatch. Step 3 checks that the
    // output is right again once the input returns to 0.
    EXPECT_EQ(run.mismatches, 0u);
    // The number of passes is part of the text, so a change to the bound must be carried over
    // here.
    EXPECT_EQ(run.messages,
              std::vector<std::string>{"step 2 did not settle within 6400 passes; its outputs are "
                                       "those of the last pass"});
}

// A step whose settle is cut is named, in the report and among the messages the shell prints; the
// outputs after the ring is stopped again are right.
TEST(HeadlessTest, StepsThatDoNotSettleAreNamed) {
    const std::string note =
        " did not settle: the circuit oscillates; its outputs are those of the last pass";
    // Steps 2, 4 and 5 set the input to 1 and carry no expectations. The four steps with 0 each
    // check one value, which gives the 4 tested values below.
    const HeadlessRun run =
        simulateHeadless(morl_test::gatedRingNetlist, "0 - 1\n1\n0 - 1\n1\n1\n0 - 1\n0 - 1\n");
    ASSERT_TRUE(run.succeeded) << run.error;
    EXPECT_EQ(run.testedValues, 4u);
    EXPECT_EQ(run.mismatches, 0u);
    EXPECT_EQ(run.messages, (std::vector<std::string>{"step 2" + note, "step 4" + note, "step 5" + note}));
    const std::string report = formatHeadlessReport(run);
    // The newlines on both sides make this match a whole comment line, not a part of a longer one.
    EXPECT_NE(report.find("\n; step 4" + note + "\n"), std::string::npos) << report;

    // A long oscillating run names the first ten steps and counts the rest.
    std::string signals;
    for (int s = 0; s < 25; ++s) signals += "1\n";
    const HeadlessRun longRun = simulateHeadless(morl_test::gatedRingNetlist, signals);
    ASSERT_TRUE(longRun.succeeded) << longRun.error;
    // Ten named steps plus one closing line make 11 messages; the other 25 - 10 = 15 steps appear
    // only as a number in that last line.
    ASSERT_EQ(longRun.messages.size(), 11u);
    EXPECT_EQ(longRun.messages.front(), "step 1" + note);
    EXPECT_EQ(longRun.messages[9], "step 10" + note);
    EXPECT_EQ(longRun.messages.back(), "15 more steps did not settle either");
}

// Outputs of a step that did not settle mean nothing, so its expected values are mismatches, even
// when the last pass happened to read as expected; steps without expectations add nothing.
TEST(HeadlessTest, ExpectationsOnStepsThatDoNotSettleAreMismatches) {
    // Here t1 and t2 in series pull a low only when en and y are both high, and two more inverters
    // make y follow a. With en = 0, a stays high and the outputs settle at 11. With en = 1, a
    // becomes the inverse of y, which has no stable state, so the ring oscillates.
    const std::string ring = ".circuit ring\n.inputs en\n.outputs y a\n"
                             ".node a pullup\n.node b pullup\n.node y pullup\n"
                             "nmos t1 en a m\nnmos t2 y m gnd\nnmos t3 a b gnd\nnmos t4 b y gnd\n";
    const struct {
        const char* signals;
        // Counts the expected values given as 0 or 1, on unsettled steps too; z asks for nothing.
        // In the last case "1 - 1z" gives 1, the bare "1" and "0 - zz" give none, and "1 - 01"
        // gives 2, so 3 are tested. All 3 are on unsettled steps and thus mismatches.
        std::uint32_t tested;
        std::uint32_t mismatches;
        std::vector<std::string> lines; // the messages after the notes on unsettled steps
    } cases[] = {
        {"0 - 11\n1 - 10\n0 - 11\n",
         6,
         2,
         {"step 2 did not settle, so its 2 expected values are counted as mismatches"}},
        {"0 - 11\n1 - 0z\n",
         3,
         1,
         {"step 2 did not settle, so its 1 expected value is counted as a mismatch"}},
        {"0 - 11\n1 - zz\n0 - 11\n", 4, 0, {}},
        {"1 - 1z\n1\n0 - zz\n1 - 01\n",
         3,
         3,
         {"step 1 did not settle, so its 1 expected value is counted as a mismatch",
          "step 4 did not settle, so its 2 expected values are counted as mismatches"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.signals);
        const HeadlessRun run = simulateHeadless(ring, tc.signals);
        ASSERT_TRUE(run.succeeded) << run.error;
        EXPECT_EQ(run.testedValues, tc.tested);
        EXPECT_EQ(run.mismatches, tc.mismatches);
        std::vector<std::string> lines;
        // The same unsettled steps also leave the plain oscillation notes. Only the lines about
        // expected values contain ", so its ", so this filter separates the two kinds and keeps
        // their order.
        for (const std::string& m : run.messages)
            if (m.find(", so its ") != std::string::npos) lines.push_back(m);
        EXPECT_EQ(lines, tc.lines);
        const std::string report = formatHeadlessReport(run);
        for (const std::string& line : tc.lines)
            EXPECT_NE(report.find("\n; " + line + "\n"), std::string::npos) << report;
    }

    // Past the first ten unsettled steps the rest are summed up in one line.
    std::string signals;
    for (int s = 0; s < 25; ++s) signals += "1 - 1z\n";
    const HeadlessRun longRun = simulateHeadless(ring, signals);
    ASSERT_TRUE(longRun.succeeded) << longRun.error;
    // Mismatches are counted for all 25 steps, although only the first ten get a line of their
    // own.
    EXPECT_EQ(longRun.mismatches, 25u);
    EXPECT_EQ(longRun.messages.back(),
              "15 more expected values on 15 more steps that did not settle are counted as mismatches");
    // The line before the summary is about step 10, which shows that the lines on expected values
    // stand together after the oscillation notes.
    EXPECT_EQ(longRun.messages[longRun.messages.size() - 2],
              "step 10 did not settle, so its 1 expected value is counted as a mismatch");
}

TEST(HeadlessTest, TextHelpers) {
    // Empty parts at the front add nothing, not even a space. Once there is text, each further
    // part is preceded by a space even when it is empty, so {"a", "", "b"} has two spaces and
    // {"a", ""} ends in one.
    const struct {
        std::vector<std::string> parts;
        const char* joined;
    } joins[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "b", "c"}, "a b c"},
        {{"", "", "a", "b"}, "a b"},
        {{"a", "", "b"}, "a  b"},
        {{"a", ""}, "a "},
    };
    for (const auto& j : joins) {
        SCOPED_TRACE(j.joined);
        EXPECT_EQ(morl::joinWithSpaces(j.parts), j.joined);
    }

    // The lowest bit is written first: 6 is binary 110 and gives "011", then zeros up to the
    // count. A count of zero or less gives an empty string, and a count below the value's width
    // drops the high bits. With 66 the last two characters lie beyond the 64-bit value and must be
    // 0; C++ does not define a shift that far, so they cannot be read by shifting.
    const struct {
        std::uint64_t value;
        std::int32_t count;
        const char* bits;
    } bitStrings[] = {
        {0, 0, ""},
        {5, 0, ""},
        {5, -3, ""},
        {1, 1, "1"},
        {6, 3, "011"},
        {6, 5, "01100"},
        {0xFF, 4, "1111"},
        {std::uint64_t{1} << 63, 66, "000000000000000000000000000000000000000000000000000000000000000100"},
    };
    for (const auto& b : bitStrings) {
        SCOPED_TRACE(b.bits);
        EXPECT_EQ(morl::bitString(b.value, b.count), b.bits);
    }
}

} // namespace
