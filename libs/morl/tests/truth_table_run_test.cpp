// The state check and the truth-table generation: golden output, every refusal, and a proxy that
// counts what the check drives.
#include "morl/truth_table_run.h"

#include "core/files.h"
#include "morl/headless.h"
#include "test_netlists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using morl::checkCombinational;
using morl::formatGeneratedSignals;
using morl::generateTruthTable;
using morl::StateCheck;
using morl::TruthTableRun;

// Reads a fixture from the headless directory under the test data root. Netlists and golden
// outputs both come through here, so a golden file is compared as the exact text on disk, final
// newline included.
std::string data(const std::string& name) {
    return core::readFile(std::string(QUORREL_TEST_DATA) + "/headless/" + name);
}

// The ending shared by the messages about a differing output. It is a plain pointer, so an
// expected text has to put a std::string on the left before adding it.
const char* const stateTail = " -- the outputs depend on more than the inputs";
const char* const notCombinational =
    "the circuit is not combinational, so its outputs are not a function of its inputs and no truth table "
    "describes it";

// The size test comes first because the subtraction is unsigned: with a tail longer than the text
// it would wrap to a huge offset and compare would throw.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A proxy whose outputs are a function of the combination driven now and the one driven before it
// (none right after a cold reset). It counts what the check does.
class ScriptedProxy : public morl::SimulatorProxy {
public:
    using Rule = std::function<bool(std::uint32_t output, std::uint64_t now, std::int64_t before)>;

    // The rule is kept for the proxy's whole life and runs at every readOutput, so whatever a
    // lambda captures by reference has to outlive the proxy.
    ScriptedProxy(std::uint32_t inputs, std::uint32_t outputs, Rule rule)
        : inputs_(inputs), outputs_(outputs), rule_(std::move(rule)) {}

    // Forgets both combinations, so the next drive reports -1 as the one before it and a rule can
    // tell a power-on settle from an arrival. The counters are left alone: they total the
    // references and the run together.
    void coldReset() override {
        ++resets;
        now_ = -1;
        before_ = -1;
    }
    // Counted but without effect on the history, so a stabilize between a reset and a drive still
    // leaves that drive looking like the first one after power-on.
    void stabilize() override { ++stabilizes; }
    void simulate() override {}
    // Shifts the history by one, then records the ordered pair. The first drive after a reset has
    // no predecessor and is not recorded. Driving 2 and then 1 counts under the key 2 * 2^32 + 1;
    // the combination has to stay below 2^32 or it would spill into the upper half.
    void simulateInputs(std::uint64_t bits) override {
        ++drives;
        before_ = now_;
        now_ = static_cast<std::int64_t>(bits);
        if (before_ >= 0) ++pairs[static_cast<std::uint64_t>(before_) << 32 | bits];
    }
    // Forwards and ignores the second argument, so a drive counts the same whichever overload the
    // check calls.
    void simulateInputs(std::uint64_t bits, std::uint64_t) override { simulateInputs(bits); }
    std::uint32_t inputsCount() const override { return inputs_; }
    std::uint32_t outputsCount() const override { return outputs_; }
    // The node and single-input calls are inert. Combinations reach the history only through
    // simulateInputs, so a check that set its inputs one by one would leave the drive count at 0
    // and fail the expectations on it.
    bool read(std::uint32_t) const override { return false; }
    void write(std::uint32_t, bool) override {}
    void clear(std::uint32_t) override {}
    void writeInput(std::uint32_t, bool) override {}
    void clearInput(std::uint32_t) override {}
    void clearInputs() override {}
    bool readInput(std::uint32_t) const override { return false; }
    // Worked out from the history at each call and changes nothing, so reading the outputs
    // repeatedly or in another order gives the same values. It means something only after a drive:
    // right after a reset the combination would be -1 cast to unsigned.
    bool readOutput(std::uint32_t output) const override {
        return rule_(output, static_cast<std::uint64_t>(now_), before_);
    }
    // An unset function counts as settled. It has to be tested first, since calling an empty
    // std::function throws.
    bool settled() const override {
        return !oscillating || !oscillating(static_cast<std::uint64_t>(now_), before_);
    }

    int resets = 0;
    int stabilizes = 0;
    int drives = 0;
    // How often each combination was driven right after another (not after a cold reset), by the
    // one before times 2^32 plus the one after.
    std::unordered_map<std::uint64_t, int> pairs;
    // When set, the settles it is true for are reported cut.
    std::function<bool(std::uint64_t now, std::int64_t before)> oscillating;

private:
    std::uint32_t inputs_;
    std::uint32_t outputs_;
    Rule rule_;
    // Signed so that -1 can mean that nothing has been driven since the reset, which stays
    // distinct from combination 0.
    std::int64_t now_ = -1;
    std::int64_t before_ = -1;
};

TEST(StateCheckTest, CombinationalCircuitDrivesEveryOrderedPair) {
    struct Case {
        std::uint32_t inputs;
        int drives; // a reference per combination, the walk's start, then every pair
        std::uint32_t transitions;
    };
    std::vector<Case> cases;
    // For two inputs this gives 4 references + 1 start + 16 pairs = 21 drives and 16 transitions.
    // The pairs grow fourfold with each input, so the largest size dominates the test's running
    // time.
    for (std::uint32_t n = 1; n <= morl::MaxStateCheckInputs; ++n)
        cases.push_back({n, (1 << n) + 1 + (1 << (2 * n)), 1u << (2 * n)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputs);
        // Output 0 is the parity of the inputs, output 1 the top input.
        ScriptedProxy proxy(c.inputs, 2, [&](std::uint32_t out, std::uint64_t now, std::int64_t) {
            return out == 0 ? __builtin_popcountll(now) % 2 == 1 : ((now >> (c.inputs - 1)) & 1) != 0;
        });
        const StateCheck check = checkCombinational(proxy, c.inputs, 2);
        EXPECT_TRUE(check.combinational);
        EXPECT_EQ(check.message, "");
        EXPECT_EQ(check.transitions, c.transitions);
        // The exact count also rules out wasted drives: a walk that repeated a pair or restarted
        // midway would exceed it.
        EXPECT_EQ(proxy.drives, c.drives);
        // One power-on per reference, then one for the run.
        EXPECT_EQ(proxy.resets, (1 << c.inputs) + 1);
        // Compares totals: as many stabilizes as resets. It does not show which of the two came
        // first.
        EXPECT_EQ(proxy.stabilizes, proxy.resets);
        // The run arrives at every combination from every combination, itself included, once.
        const std::uint64_t n = std::uint64_t{1} << c.inputs;
        // The number of distinct keys, the bounds on both halves and the count of 1 work together:
        // n * n different pairs with both halves below n can only be the complete set. For two
        // inputs that is 16 keys, 0 to 0 among them.
        EXPECT_EQ(proxy.pairs.size(), n * n);
        for (const auto& [pair, count] : proxy.pairs) {
            // Asserts rather than expects, so a broken walk stops at its first bad pair and does
            // not print up to a million failures.
            ASSERT_LT(pair >> 32, n);
            ASSERT_LT(pair & 0xFFFFFFFFu, n);
            ASSERT_EQ(count, 1) << (pair >> 32) << " -> " << (pair & 0xFFFFFFFFu);
        }
    }
}

// The circuit of a found fault: m1 keeps the charge of 01 when 10 follows, a pair that sweeps from 0
// and from c - 1 never drive. (Other pairs show its state too, 00 then 11 for one; the walk's order
// meets 01 then 10 first.)
TEST(StateCheckTest, ChargeCarriedFromOneCombinationToTheNextIsFound) {
    // The gate is the first node after a transistor's name. With 01, i0 is low, so t7 conducts and
    // m3 takes the 1 of i1. With 10, t7 is off and t13 joins m1 to m3, which nothing drives any
    // more, so m1 reads the charge left there.
    const std::string netlist =
        ".circuit st\n.inputs i0 i1\n.outputs m1\npmos t7 i0 i1 m3\npmos t13 i1 m1 m3\n";
    const TruthTableRun run = generateTruthTable(netlist);
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.refusedForState);
    EXPECT_EQ(run.message, notCombinational);
    // An assert, because back() on an empty vector is undefined.
    ASSERT_FALSE(run.notes.empty());
    // The check's finding is the last note; warnings about the netlist would stand before it.
    EXPECT_EQ(run.notes.back(),
              std::string(
                  "input i0=1 i1=0 gives output m1 = 0 from power-on, but 1 when it arrives from i0=0 i1=1") +
                  stateTail);
    // Its own rows in that order show it.
    const morl::HeadlessRun back = morl::simulateHeadless(netlist, "01\n10 - 0\n");
    ASSERT_TRUE(back.succeeded) << back.error;
    // A mismatch is not a failed run: succeeded stays true and the difference is only counted.
    EXPECT_EQ(back.mismatches, 1u);
}

// Digits read from input 0 on the left, so combination 1 of two inputs is written 10 and
// combination 2 is 01. The expected transitions include the pair that showed the difference.
TEST(StateCheckTest, FirstDifferenceIsExplained) {
    // Each difference told twice: by digits and indexes, and with the ports named (inputs a, b, c;
    // outputs x, y, z) as a netlist names them.
    const std::vector<std::string> inputNames = {"a", "b", "c"};
    const std::vector<std::string> outputNames = {"x", "y", "z"};
    const struct {
        const char* name;
        std::uint32_t inputs;
        std::uint32_t outputs;
        ScriptedProxy::Rule rule;
        std::string message;
        std::string named;
        std::uint32_t transitions;
    } cases[] = {
        // The walk for two inputs: 0, then 0 1 1 2 2 3 3 2 1 0 2 0 3 1 3 0 compared.
        {"a second drive of the same combination differs: later in the run", 2, 1,
         [](std::uint32_t, std::uint64_t, std::int64_t before) { return before >= 0; },
         "input 00 gives output 0 = 0 from power-on, but 1 later in the run",
         "input a=0 b=0 gives output x = 0 from power-on, but 1 later in the run", 1},
        {"the combination driven before is named", 2, 2,
         [](std::uint32_t out, std::uint64_t now, std::int64_t before) {
             // The test for before >= 0 is needed ahead of the shift: -1 has every bit set, so a
             // power-on drive would otherwise pass for an arrival from a combination with bit 1
             // set and spoil the reference. The first pair that qualifies is 2 to 3, the sixth of
             // the walk.
             return out == 1 && before >= 0 && ((before >> 1) & 1) &&
                    now != static_cast<std::uint64_t>(before);
         },
         "input 11 gives output 1 = 0 from power-on, but 1 when it arrives from 01",
         "input a=1 b=1 gives output y = 0 from power-on, but 1 when it arrives from a=0 b=1", 6},
        {"a pair of combinations no sweep from 0 or from c - 1 reaches", 2, 1,
         [](std::uint32_t, std::uint64_t now, std::int64_t before) { return now == 1 && before == 2; },
         "input 10 gives output 0 = 0 from power-on, but 1 when it arrives from 01",
         "input a=1 b=0 gives output x = 0 from power-on, but 1 when it arrives from a=0 b=1", 9},
        {"the walk closes with the last combination back to the first", 1, 1,
         [](std::uint32_t, std::uint64_t now, std::int64_t before) { return now == 0 && before == 1; },
         "input 0 gives output 0 = 0 from power-on, but 1 when it arrives from 1",
         "input a=0 gives output x = 0 from power-on, but 1 when it arrives from a=1", 4},
        {"only the first differing output is named", 3, 3,
         [](std::uint32_t out, std::uint64_t now, std::int64_t before) {
             // Outputs 1 and 2 both flip here, yet the message names output 1 alone. The walk
             // starts 0, then 0 1 1 2 2 3 3 4 4 5, so 4 to 5 is its tenth pair.
             return out >= 1 && now == 5 && before == 4;
         },
         "input 101 gives output 1 = 0 from power-on, but 1 when it arrives from 001",
         "input a=1 b=0 c=1 gives output y = 0 from power-on, but 1 when it arrives from a=0 b=0 c=1", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProxy proxy(c.inputs, c.outputs, c.rule);
        const StateCheck check = checkCombinational(proxy, c.inputs, c.outputs);
        EXPECT_FALSE(check.combinational);
        EXPECT_EQ(check.message, c.message + stateTail);
        EXPECT_EQ(check.transitions, c.transitions);

        // The second run gets a proxy of its own and must stop at the same transition: naming the
        // ports changes the wording and not the walk.
        ScriptedProxy again(c.inputs, c.outputs, c.rule);
        // The name lists are cut to the case's counts. They hold three names each, so a case with
        // more ports needs longer lists, or the iterators run past the end.
        const StateCheck named = checkCombinational(
            again, std::vector<std::string>(inputNames.begin(), inputNames.begin() + c.inputs),
            std::vector<std::string>(outputNames.begin(), outputNames.begin() + c.outputs));
        EXPECT_FALSE(named.combinational);
        EXPECT_EQ(named.message, c.named + stateTail);
        EXPECT_EQ(named.transitions, c.transitions);
    }
}

// A settle the proxy reports cut ends the check there, naming the combination and where it came from.
TEST(StateCheckTest, AnOscillationEndsTheCheck) {
    // A cut on a reference comes before the walk and leaves 0 transitions. On the walk the cut
    // pair is counted: 2 to 3 is the sixth and 3 to 3 the seventh. That last one arrives from
    // itself, so the text says later in the run and names no origin.
    const struct {
        const char* name;
        std::function<bool(std::uint64_t, std::int64_t)> oscillating;
        std::string message;
        std::uint32_t transitions;
    } cases[] = {
        {"from power-on", [](std::uint64_t now, std::int64_t before) { return now == 1 && before < 0; },
         "input 10 does not settle from power-on", 0},
        {"arriving from another combination",
         [](std::uint64_t now, std::int64_t before) { return now == 3 && before == 2; },
         "input 11 does not settle when it arrives from 01", 6},
        {"driven again", [](std::uint64_t now, std::int64_t before) { return now == 3 && before == 3; },
         "input 11 does not settle later in the run", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs are constant, so no difference can end the check; only the settled report
        // can.
        ScriptedProxy proxy(2, 1, [](std::uint32_t, std::uint64_t, std::int64_t) { return false; });
        proxy.oscillating = c.oscillating;
        const StateCheck check = checkCombinational(proxy, 2, 1);
        EXPECT_FALSE(check.combinational);
        // Separates this outcome from a differing output, which also leaves combinational false.
        EXPECT_TRUE(check.oscillates);
        EXPECT_EQ(check.message, c.message + " -- the circuit oscillates");
        EXPECT_EQ(check.transitions, c.transitions);
    }
}

// The limit has to be tested before anything is sized or shifted by the input count. 11 is the
// first count over it, and 4000000000 would turn negative in a signed 32-bit int, so its message
// also shows that the count is printed unsigned.
TEST(StateCheckTest, RefusalsDriveNothing) {
    const struct {
        std::uint32_t inputs;
        const char* message;
    } cases[] = {
        {0, "the circuit has no inputs, so there is nothing to tabulate"},
        {11, "the circuit has 11 inputs, and the state check drives every ordered pair of input combinations "
             "-- over "
             "10 inputs that is too many to finish in a reasonable time"},
        {4000000000u, "the circuit has 4000000000 inputs, and the state check drives every ordered pair of "
                      "input combinations "
                      "-- over 10 inputs that is too many to finish in a reasonable time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputs);
        ScriptedProxy proxy(c.inputs, 1, [](std::uint32_t, std::uint64_t, std::int64_t) { return false; });
        const StateCheck check = checkCombinational(proxy, c.inputs, 1);
        EXPECT_FALSE(check.combinational);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.transitions, 0u);
        // The counters start at 0 and only go up, so a sum of 0 proves that each of them is 0.
        EXPECT_EQ(proxy.drives + proxy.resets + proxy.stabilizes, 0);
    }
}

TEST(TruthTableRunTest, InverterTable) {
    const TruthTableRun run = generateTruthTable(data("inv.netlist"));
    ASSERT_TRUE(run.ok) << run.message;
    EXPECT_EQ(run.message, "");
    EXPECT_FALSE(run.refusedForState);
    EXPECT_TRUE(run.notes.empty());
    // Two combinations give 2 * 2 ordered pairs.
    EXPECT_EQ(run.transitions, 4u);
    EXPECT_EQ(run.table.steps, 2u);
    // One cell per row for the single output: input 0 gives 1, input 1 gives 0.
    EXPECT_EQ(run.table.outputCells, (std::vector<std::uint8_t>{1, 0}));
    // The generated table expects what was observed, which is what lets the printed file serve as
    // a stimulus.
    EXPECT_EQ(run.table.expectedCells, run.table.outputCells);
    EXPECT_EQ(formatGeneratedSignals(run), data("inv_truth_table.txt"));
}

TEST(TruthTableRunTest, GeneratedTableRunsBackWithoutMismatch) {
    // A two-bit half adder with a warning: the header carries the note, and the file is a stimulus
    // with expectations that the same circuit meets.
    const std::string netlist = ".circuit half\n.inputs a b unused\n.outputs s c\n"
                                ".node n pullup\n.node c pullup\n.node s pullup\n.node o pullup\n"
                                "nmos t1 a n m\nnmos t2 b m gnd\n"    // n = not (a and b)
                                "nmos t3 n c gnd\n"                   // c = a and b
                                "nmos t4 a o gnd\nnmos t5 b o gnd\n"  // o = not (a or b)
                                "nmos t6 o s gnd\nnmos t7 c s gnd\n"; // s = (a or b) and not c
    // The unconnected input only earns a warning, yet it still counts as an input: it doubles the
    // table to 8 rows and raises the pairs to 8 * 8 = 64.
    const TruthTableRun run = generateTruthTable(netlist);
    ASSERT_TRUE(run.ok) << run.message;
    EXPECT_EQ(run.notes,
              (std::vector<std::string>{"warning: input 'unused' is not connected to any transistor"}));
    const std::string text = formatGeneratedSignals(run);
    // The leftmost digit is input a and changes fastest, so the second row is 100. The last four
    // rows repeat the outputs of the first four, because the third input reaches nothing.
    EXPECT_EQ(text, "; morl generated truth table\n"
                    ";   inputs  (3): a b unused\n"
                    ";   outputs (2): s c\n"
                    ";   rows:   8\n"
                    ";   verified combinational over 64 input transitions\n"
                    "; warning: input 'unused' is not connected to any transistor\n"
                    "\n"
                    "000 - 00\n100 - 10\n010 - 10\n110 - 01\n001 - 00\n101 - 10\n011 - 10\n111 - 01\n");
    const morl::HeadlessRun back = morl::simulateHeadless(netlist, text);
    ASSERT_TRUE(back.succeeded) << back.error;
    // 8 rows times 2 outputs. Without this count, a run that read the expectations as comments
    // would also report no mismatch.
    EXPECT_EQ(back.testedValues, 16u);
    EXPECT_EQ(back.mismatches, 0u);
}

TEST(TruthTableRunTest, LatchIsRefusedForItsState) {
    const TruthTableRun run = generateTruthTable(data("sr_latch.netlist"));
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.refusedForState);
    EXPECT_EQ(run.message, notCombinational);
    ASSERT_FALSE(run.notes.empty());

    const std::string& last = run.notes.back();
    // rfind from position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(last.rfind("input ", 0), 0u) << last;
    EXPECT_TRUE(endsWith(last, stateTail)) << last;
    // The power-on references leave the last combination's pulls behind (a cold reset keeps them),
    // so the run starts from a latch that was reset, not from an undriven one.
    EXPECT_EQ(last, std::string("input s=0 r=0 gives output q = 1 from power-on, but 0 later in the run") +
                        stateTail);
    // The port names are filled in even for a refused circuit, while the table stays empty.
    EXPECT_EQ(run.inputNames, (std::vector<std::string>{"s", "r"}));
    EXPECT_EQ(run.outputNames, (std::vector<std::string>{"q", "qn"}));
    // The walk starts at combination 0 and drives it again first, so the difference shows on the
    // very first pair.
    EXPECT_EQ(run.transitions, 1u);
    EXPECT_EQ(run.table.steps, 0u);
}

// The lengths include an odd and an even one side by side, so a chain cut short by a stage would
// invert the wrong way.
TEST(TruthTableRunTest, DeepChainsAreTabulated) {
    for (const std::uint32_t stages : {99u, 100u, 150u, 1000u}) {
        SCOPED_TRACE(std::to_string(stages) + " stages");
        const TruthTableRun run = generateTruthTable(morl_test::inverterChainNetlist(stages));
        ASSERT_TRUE(run.ok) << run.message;
        EXPECT_EQ(run.transitions, 4u);
        EXPECT_TRUE(run.notes.empty());
        // An odd number of inverters inverts. 99 stages give the cells 1, 0 and 100 stages give 0,
        // 1. The cast below is needed because 1 - odd is an int, which braces do not narrow.
        const std::uint8_t odd = stages % 2;
        EXPECT_EQ(run.table.outputCells,
                  (std::vector<std::uint8_t>{odd, static_cast<std::uint8_t>(1 - odd)}));
    }
}

TEST(TruthTableRunTest, AnOscillatingCircuitIsRefusedForThat) {
    const TruthTableRun run = generateTruthTable(morl_test::gatedRingNetlist);
    EXPECT_FALSE(run.ok);
    // Oscillation shares this flag with stored state, so the message is what tells the two
    // refusals apart.
    EXPECT_TRUE(run.refusedForState);
    EXPECT_EQ(run.message,
              "the circuit oscillates, so some of its outputs never settle and no truth table describes it");
    // The whole list is compared: one note, for a settle cut on a reference, before any pair is
    // driven.
    EXPECT_EQ(run.notes, (std::vector<std::string>{"input en=1 does not settle from power-on -- the circuit "
                                                   "oscillates"}));
    EXPECT_EQ(run.table.steps, 0u);
}

// Rings that never come back to a state within the pass bound are cut there, and the texts say so.
TEST(TruthTableRunTest, ACircuitCutAtThePassBoundIsRefusedForThat) {
    const TruthTableRun run = generateTruthTable(morl_test::coprimeRingsNetlist());
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.refusedForState);
    // The pass bound appears in this message and in the note below, so changing it means changing
    // both texts.
    EXPECT_EQ(run.message,
              "the circuit did not settle within 6400 passes, so some of its outputs never settle "
              "and no truth table describes it");
    EXPECT_EQ(run.notes, (std::vector<std::string>{"input en=1 does not settle from power-on -- it did not "
                                                   "settle within 6400 passes"}));
}

// Builds a flat netlist in which every input pulls y0 low, so y0 is the NOR of all inputs. Further
// outputs have only their pullup and stay high. With no outputs the transistors are left out too,
// since they would refer to a y0 that was not declared.
std::string wideNetlist(int inputs, int outputs) {
    std::string text = ".circuit wide\n.inputs";
    for (int i = 0; i < inputs; ++i) text += " i" + std::to_string(i);
    text += "\n.outputs";
    for (int i = 0; i < outputs; ++i) text += " y" + std::to_string(i);
    text += "\n";
    for (int i = 0; i < outputs; ++i) text += ".node y" + std::to_string(i) + " pullup\n";
    for (int i = 0; i < inputs && outputs > 0; ++i)
        text += "nmos t" + std::to_string(i) + " i" + std::to_string(i) + " y0 gnd\n";
    return text;
}

TEST(TruthTableRunTest, Failures) {
    // The input-count refusals put their whole reason in the message, so their notes hold warnings
    // at most. Build errors work the other way round: a general message, with the details in the
    // notes.
    const struct {
        const char* name;
        std::string netlist;
        std::string message;
        bool refusedForState;
        std::vector<std::string> notes;
        // Input and output names together. It is 0 where the netlist is refused before the check,
        // and the full port count where the check itself refuses: 11 inputs and 1 output give 12,
        // and the spare input makes 13.
        std::size_t names;
    } cases[] = {
        // Refused with the state status, but for the check's own reason: these hold no state.
        {"no inputs",
         ".circuit c\n.outputs y\n.node y pullup\nnmos t1 vcc y gnd\n",
         "the circuit has no inputs, so there is nothing to tabulate",
         true,
         {},
         1},
        {"11 inputs",
         wideNetlist(11, 1),
         "the circuit has 11 inputs, and the state check drives every ordered pair of input combinations -- "
         "over 10 inputs that is too many to finish in a reasonable time",
         true,
         {},
         12},
        {"11 inputs with a warning",
         wideNetlist(11, 1) + ".inputs spare\n",
         "the circuit has 12 inputs, and the state check drives every ordered pair of input combinations -- "
         "over 10 inputs that is too many to finish in a reasonable time",
         true,
         {"warning: input 'spare' is not connected to any transistor"},
         13},
        {"instances",
         ".circuit pair\n.def inv\n.inputs a\n.outputs y\n.node y pullup\nnmos t1 a y gnd\n.end\n"
         ".inputs x\n.outputs q\ninv u1 x m\ninv u2 m q\n",
         "the netlist could not be built",
         false,
         {"error: instance 'u1' of 'inv' cannot be simulated: only the transistors of 'pair' are built; "
          "write the netlist flat",
          "error: instance 'u2' of 'inv' cannot be simulated: only the transistors of 'pair' are built; "
          "write the netlist flat",
          "warning: input 'x' is not connected to any transistor",
          "warning: output 'q' is not driven by any transistor"},
         0},
        {"no outputs",
         ".circuit c\n.inputs a\nnmos t1 a x gnd\n",
         "the circuit has no outputs, so there is nothing to assert",
         false,
         {},
         0},
        {"build errors",
         ".circuit c\n.inputs a a\n.outputs y\n.node y pullup\nnmos t1 a y gnd\n",
         "the netlist could not be built",
         false,
         {"error: node 'a' is listed as an input twice"},
         0},
        {"parse error",
         ".circuit c\n.node y pullop\n",
         "the netlist could not be read: line 2: unknown .node flag 'pullop'\n    .node y pullop",
         false,
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TruthTableRun run = generateTruthTable(c.netlist);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.message, c.message);
        EXPECT_EQ(run.refusedForState, c.refusedForState);
        EXPECT_EQ(run.notes, c.notes);
        EXPECT_EQ(run.inputNames.size() + run.outputNames.size(), c.names);
        // Holds for every case, the ones refused by the check included: none of them gets as far
        // as driving a pair.
        EXPECT_EQ(run.transitions, 0u);
        EXPECT_EQ(run.table.steps, 0u);
    }
}

// Far beyond any shift width, so a combination count worked out before the limit is tested would
// be meaningless. The names are still listed in full.
TEST(TruthTableRunTest, HugeInputCountIsRefusedAtOnce) {
    const TruthTableRun run = generateTruthTable(wideNetlist(20000, 1));
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.refusedForState);
    EXPECT_TRUE(run.notes.empty());
    EXPECT_EQ(run.message,
              "the circuit has 20000 inputs, and the state check drives every ordered pair of input "
              "combinations -- over 10 inputs that is too many to finish in a reasonable time");
    EXPECT_EQ(run.inputNames.size(), 20000u);
}

TEST(TruthTableRunTest, NorOfSixInputs) {
    const TruthTableRun run = generateTruthTable(wideNetlist(6, 1));
    ASSERT_TRUE(run.ok) << run.message;
    // 64 combinations, each reached from all 64.
    EXPECT_EQ(run.transitions, 4096u);
    EXPECT_EQ(run.table.steps, 64u);
    // Row 0 has every input low, so nothing pulls the output down. In each other row at least one
    // transistor conducts and the output is 0.
    EXPECT_EQ(run.table.expected(0, 0), 1);
    for (std::uint32_t s = 1; s < 64; ++s) ASSERT_EQ(run.table.expected(s, 0), 0) << s;
}

} // namespace
