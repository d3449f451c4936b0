// The signals table: cell values, accessors, text forms and the signals file reader.
#include "morl/signals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using morl::SignalError;
using morl::SignalTable;
using Cells = std::vector<std::uint8_t>;

// Any value from 2 up reads as 'z', as 200 shows, and steps on to 0, so a cell holding an odd
// number still has a character and a way back into the 0, 1, 2 cycle.
TEST(SignalValueTest, CharactersAndCycle) {
    EXPECT_EQ(morl::signalValueChar(0), '0');
    EXPECT_EQ(morl::signalValueChar(1), '1');
    EXPECT_EQ(morl::signalValueChar(2), 'z');
    EXPECT_EQ(morl::signalValueChar(200), 'z');

    const std::pair<char, std::uint8_t> good[] = {{'0', 0}, {'1', 1}, {'x', 2}, {'X', 2}, {'z', 2}, {'Z', 2}};
    for (const auto& [c, v] : good) {
        SCOPED_TRACE(c);
        // 9 is a value no character parses to, so a call that returned true without writing its
        // result would be caught here, and the failing cases below can tell an untouched result
        // from a written one.
        std::uint8_t value = 9;
        EXPECT_TRUE(morl::parseSignalValue(c, value));
        EXPECT_EQ(value, v);
    }
    for (char c : {'2', ' ', '-', 'y', '\0'}) {
        // Traced as a number, since a space would not show in a failure message.
        SCOPED_TRACE(static_cast<int>(c));
        std::uint8_t value = 9;
        EXPECT_FALSE(morl::parseSignalValue(c, value));
        EXPECT_EQ(value, 9);
    }

    EXPECT_EQ(morl::nextSignalValue(0), 1);
    EXPECT_EQ(morl::nextSignalValue(1), 2);
    EXPECT_EQ(morl::nextSignalValue(2), 0);
    EXPECT_EQ(morl::nextSignalValue(7), 0);
}

// Accessors take the step first, then the column. Two steps of two inputs and one output make 4
// input cells, 2 output cells and 2 expected cells. New inputs and outputs start at 0, but new
// expectations start at 2, which means none.
TEST(SignalTableTest, ResizeAndAccessors) {
    SignalTable t;
    t.reset(2, 1);
    t.resize(2);
    EXPECT_EQ(t.inputCells, Cells(4, 0));
    EXPECT_EQ(t.outputCells, Cells(2, 0));
    EXPECT_EQ(t.expectedCells, Cells(2, 2));
    t.setInput(1, 1, 1);
    t.setOutput(1, 0, 1);
    t.setExpected(0, 0, 0);
    EXPECT_EQ(t.input(1, 1), 1);
    EXPECT_EQ(t.output(1, 0), 1);
    EXPECT_EQ(t.expected(0, 0), 0);

    // Out of range: reads give 2, writes change nothing.
    const SignalTable before = t;
    t.setInput(2, 0, 1);
    // Step and column have to be checked separately. Cells lie step after step, so step 0, column
    // 2 of a two-input table would fall on flat index 0 * 2 + 2 = 2, which is inside the vector
    // but belongs to step 1.
    t.setInput(0, 2, 1);
    t.setOutput(0, 1, 1);
    t.setExpected(5, 0, 1);
    EXPECT_EQ(t.inputCells, before.inputCells);
    EXPECT_EQ(t.outputCells, before.outputCells);
    EXPECT_EQ(t.expectedCells, before.expectedCells);
    EXPECT_EQ(t.input(2, 0), 2);
    EXPECT_EQ(t.input(0, 2), 2);
    // Flat index 1 holds the 1 written for step 1 above, so reading 2 here proves that the column
    // itself is checked.
    EXPECT_EQ(t.output(0, 1), 2);
    EXPECT_EQ(t.expected(2, 0), 2);

    // Growing keeps the old cells; shrinking drops steps.
    t.resize(3);
    EXPECT_EQ(t.input(1, 1), 1);
    EXPECT_EQ(t.input(2, 1), 0);
    EXPECT_EQ(t.expected(2, 0), 2);
    t.resize(1);
    EXPECT_EQ(t.steps, 1u);
    EXPECT_EQ(t.inputCells.size(), 2u);
    EXPECT_EQ(t.expected(0, 0), 0);

    // A reset drops the steps along with their cells, so a table needs a resize after it before
    // any write can take effect.
    t.reset(3, 0);
    EXPECT_EQ(t.steps, 0u);
    EXPECT_TRUE(t.inputCells.empty() && t.outputCells.empty() && t.expectedCells.empty());
}

// The pair is the number of cells with an expectation, then how many of those differ from the
// output. Cells expecting 2 count in neither.
TEST(SignalTableTest, Mismatches) {
    SignalTable t;
    t.reset(1, 2);
    EXPECT_EQ(t.countMismatches(), std::make_pair(0u, 0u));
    t.resize(3);
    EXPECT_FALSE(t.hasExpectations());
    EXPECT_EQ(t.countMismatches(), std::make_pair(0u, 0u));
    t.setExpected(0, 0, 1);
    t.setOutput(0, 0, 1);
    t.setExpected(1, 1, 1);
    t.setExpected(2, 0, 0);
    t.setOutput(2, 0, 1);
    EXPECT_TRUE(t.hasExpectations());
    // Three cells carry an expectation: step 0 expects 1 and has 1, step 1 expects 1 but its
    // output is still 0, and step 2 expects 0 but has 1. That gives 3 checked and 2 wrong.
    EXPECT_EQ(t.countMismatches(), std::make_pair(3u, 2u));
    EXPECT_FALSE(t.isMismatch(0, 0));
    EXPECT_TRUE(t.isMismatch(1, 1));
    EXPECT_TRUE(t.isMismatch(2, 0));
    EXPECT_FALSE(t.isMismatch(1, 0)); // no expectation
    // Outside the table there is no expectation to miss, so neither a step nor a column out of
    // range counts as a mismatch.
    EXPECT_FALSE(t.isMismatch(3, 0));
    EXPECT_FALSE(t.isMismatch(0, 2));
}

TEST(SignalTableTest, SetupTruthTable) {
    SignalTable t;
    ASSERT_TRUE(t.setupTruthTable(3, 2));
    EXPECT_EQ(t.steps, 8u);
    EXPECT_EQ(t.outputs, 2u);
    EXPECT_EQ((Cells{t.input(5, 0), t.input(5, 1), t.input(5, 2)}), (Cells{1, 0, 1}));
    // Input 0 is the lowest bit of the step number. Step 5 is 101 in binary and reads the same
    // both ways, so it is step 6, binary 110 giving 0, 1, 1, that pins down the bit order.
    EXPECT_EQ((Cells{t.input(6, 0), t.input(6, 1), t.input(6, 2)}), (Cells{0, 1, 1}));
    EXPECT_FALSE(t.hasExpectations());

    // No inputs still leave one combination, 2^0 = 1 step, so a circuit without inputs gets one
    // row.
    ASSERT_TRUE(t.setupTruthTable(0, 1));
    EXPECT_EQ(t.steps, 1u);

    t.resize(0);
    // 21 inputs would take 2^21 = 2097152 steps. The refusal still takes over the new input count,
    // so callers have to look at the result and not at the width.
    EXPECT_FALSE(t.setupTruthTable(21, 1));
    EXPECT_EQ(t.inputs, 21u);
    EXPECT_EQ(t.steps, 0u);
    EXPECT_TRUE(t.inputCells.empty());
}

// Both forms write one line per step with the inputs first. The program text follows them with the
// expectations, the run text with the outputs.
TEST(SignalTableTest, TextForms) {
    SignalTable t;
    t.reset(3, 2);
    EXPECT_EQ(t.toProgramText(), "");
    EXPECT_EQ(t.toRunText(), "");
    t.resize(2);
    t.setInput(0, 0, 1);
    t.setInput(0, 2, 2);
    t.setOutput(0, 1, 1);
    t.setOutput(1, 0, 1);
    EXPECT_EQ(t.toProgramText(), "10z\n000\n"); // no expectation anywhere: no second part
    EXPECT_EQ(t.toRunText(), "10z - 01\n000 - 10\n");
    t.setExpected(1, 1, 0);
    // A single expectation anywhere gives every line a second part, with z for the cells that have
    // none.
    EXPECT_EQ(t.toProgramText(), "10z - zz\n000 - z0\n");

    SignalTable noOutputs;
    noOutputs.reset(2, 0);
    noOutputs.resize(1);
    EXPECT_EQ(noOutputs.toRunText(), "00\n");

    // The program text reads back to the same inputs and expectations.
    SignalTable back;
    std::vector<SignalError> errors;
    // The text carries no widths, so the reader is given 3 and 2. It carries no outputs either,
    // which is why only inputs and expectations are compared: the 1s set as outputs in t do not
    // come back.
    ASSERT_TRUE(morl::parseSignals(t.toProgramText(), 3, 2, back, errors));
    EXPECT_EQ(back.inputCells, t.inputCells);
    EXPECT_EQ(back.expectedCells, t.expectedCells);
}

struct ParseCase {
    const char* name;
    std::string text;
    std::uint32_t inputs, outputs;
    // Cells of the accepted lines only, step after step; a 2 among the expected cells stands for
    // no expectation.
    Cells inputCells, expectedCells;
    // Line number, counted from 1, and message; an empty list also means that the parse has to
    // return true.
    std::vector<std::pair<int, std::string>> errors;
};

TEST(ParseSignalsTest, Cases) {
    const std::vector<ParseCase> cases = {
        {"inputs and expectation", "01 - 1", 2, 1, {0, 1}, {1}, {}},
        {"too few inputs", "0", 2, 1, {}, {}, {{1, "inputs: expected 2 values, found 1"}}},
        {"unexpected character",
         "0a - 1",
         2,
         1,
         {},
         {},
         {{1, "unexpected character 'a' in inputs (expected 0, 1, z or x)"}}},
        {"nothing after the dash",
         "01 -",
         2,
         1,
         {},
         {},
         {{1, "expected outputs: expected 1 value, found 0"}}},
        {"a digit that is not a value",
         "012",
         3,
         0,
         {},
         {},
         {{1, "unexpected character '2' in inputs (expected 0, 1, z or x)"}}},
        {"a second dash",
         "01 - 1-",
         2,
         1,
         {},
         {},
         {{1, "unexpected character '-' in expected outputs (expected 0, 1, z or x)"}}},
        {"too many expected values",
         "1 - 101",
         1,
         2,
         {},
         {},
         {{1, "expected outputs: expected 2 values, found 3"}}},
        {"grouping, comments and blanks", "0_1 ; first\n \t0 1\v\f\r\n", 2, 0, {0, 1, 0, 1}, {}, {}},
        {"hash comments and undriven values", "# header\nxZ - X # z\n", 2, 1, {2, 2}, {2}, {}},
        {"no dash: no expectations", "10\n11 - 0", 2, 1, {1, 0, 1, 1}, {2, 0}, {}},
        {"only comments and blank lines", "; a\n\n   \n# b\r\n", 2, 1, {}, {}, {}},
        {"carriage return line ends", "1 - 0\r\n0 - 1\r\n", 1, 1, {1, 0}, {0, 1}, {}},
        {"a byte-order mark before the first line",
         "\xEF\xBB\xBF"
         "1 - 0\n0 - 1\n",
         1,
         1,
         {1, 0},
         {0, 1},
         {}},
        {"a byte-order mark elsewhere is no value",
         "1 - 0\n\xEF\xBB\xBF"
         "0 - 1\n",
         1,
         1,
         {1},
         {0},
         {{2, "unexpected character '\xEF' in inputs (expected 0, 1, z or x)"}}},
        {"a comment before the dash hides it", "1 ; - 0", 1, 1, {1}, {2}, {}},
        {"good lines are kept around bad ones",
         "11\n1\n\n00 - 1\n0y\n",
         2,
         1,
         {1, 1, 0, 0},
         {2, 1},
         {{2, "inputs: expected 2 values, found 1"},
          {5, "unexpected character 'y' in inputs (expected 0, 1, z or x)"}}},
        {"an input error hides the expectation's error",
         "1 - 0000",
         2,
         1,
         {},
         {},
         {{1, "inputs: expected 2 values, found 1"}}},
        {"zero inputs", " - 1\n-0", 0, 1, {}, {1, 0}, {}},
        {"a last line without a line feed counts",
         "\n\n1 -",
         1,
         1,
         {},
         {},
         {{3, "expected outputs: expected 1 value, found 0"}}},
        {"one input needs exactly one value", "", 1, 1, {}, {}, {}},
    };
    for (const ParseCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        SignalTable table;
        // The table starts with another shape and three steps, and the error list with an old
        // entry, so the checks below fail if the parse adds to either instead of replacing it.
        table.reset(7, 7);
        table.resize(3);
        std::vector<SignalError> errors = {{99, "old"}};
        const bool ok = morl::parseSignals(tc.text, tc.inputs, tc.outputs, table, errors);
        EXPECT_EQ(ok, tc.errors.empty());
        std::vector<std::pair<int, std::string>> got;
        for (const SignalError& e : errors) got.emplace_back(e.line, e.message);
        EXPECT_EQ(got, tc.errors);
        EXPECT_EQ(table.inputs, tc.inputs);
        EXPECT_EQ(table.outputs, tc.outputs);
        // The step count follows from the cells: four input cells at two inputs are 2 steps. With
        // no inputs the expected cells tell it, as in " - 1\n-0", where 2 cells at one output are
        // 2 steps. With neither there is nothing to divide by, hence 0.
        const std::size_t steps = tc.inputs    ? tc.inputCells.size() / tc.inputs
                                  : tc.outputs ? tc.expectedCells.size() / tc.outputs
                                               : 0;
        EXPECT_EQ(table.steps, steps);
        EXPECT_EQ(table.inputCells, tc.inputCells);
        EXPECT_EQ(table.expectedCells, tc.expectedCells);
        // The text says nothing about outputs, so each step read gets cleared output cells.
        EXPECT_EQ(table.outputCells, Cells(table.steps * tc.outputs, 0));
    }
}

TEST(ParseSignalsTest, LongLineIsCountedNotStored) {
    SignalTable table;
    std::vector<SignalError> errors;
    // The message has to give the full count, so counting goes on past the two values the line may
    // hold.
    EXPECT_FALSE(morl::parseSignals(std::string(100000, '1'), 2, 0, table, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "inputs: expected 2 values, found 100000");
    EXPECT_EQ(table.steps, 0u);
}

// A line without expectations stands for one cell per output; the table's size is bounded, and the
// step beyond it is refused before anything is stored for it.
TEST(ParseSignalsTest, TableSizeIsBounded) {
    SignalTable table;
    std::vector<SignalError> errors;
    const auto manyOutputs = static_cast<std::uint32_t>(SignalTable::MaxParsedCells + 1);
    // With no inputs, "_" is a valid step: the underscore is mere grouping, yet the line is not
    // blank. Its absent expectations would need one cell per output, one more than the limit, so
    // the very first step is refused. The second line adds no error of its own.
    EXPECT_FALSE(morl::parseSignals("_\n_\n", 0, manyOutputs, table, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 1);
    EXPECT_EQ(errors[0].message, "too many steps: a table holds at most 268435456 values");
    EXPECT_EQ(table.steps, 0u);
    EXPECT_TRUE(table.expectedCells.empty());
}

} // namespace
