// Signals: per step the value driven on each input, recorded on each output and expected of each
// output; their text forms and the signals file reader.
//
// A cell is 0 (low), 1 (high) or 2: an undriven input, or no expectation. Text writes 2 as "z" and
// reads "x", "X", "z" and "Z" as 2.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morl {

inline constexpr std::uint8_t SignalLow = 0;
inline constexpr std::uint8_t SignalHigh = 1;
inline constexpr std::uint8_t SignalUndriven = 2; // also "no expectation"

// '0', '1', or 'z' for anything else.
char signalValueChar(std::uint8_t value);
// '0' → 0, '1' → 1, 'x' 'X' 'z' 'Z' → 2, returning true; false (value untouched) for any other.
bool parseSignalValue(char c, std::uint8_t& value);
// Cycles 0 → 1 → 2 → 0; anything else gives 0.
std::uint8_t nextSignalValue(std::uint8_t value);

// Cell (s, i) of a matrix is at s * columns + i. Every vector holds `steps` times its column count.
// Reads out of range give 2 and writes out of range are ignored.
struct SignalTable {
    // Largest input count setupTruthTable accepts (2^20 steps).
    static constexpr std::uint32_t MaxTruthTableInputs = 20;
    // Most cells (steps times inputs plus outputs) parseSignals reads into a table: a line without
    // expectations stands for one cell per output, so a short file against a circuit of many outputs
    // could otherwise ask for memory without bound.
    static constexpr std::uint64_t MaxParsedCells = std::uint64_t{1} << 28;

    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    std::uint32_t steps = 0;
    std::vector<std::uint8_t> inputCells;
    std::vector<std::uint8_t> outputCells;   // recorded outputs
    std::vector<std::uint8_t> expectedCells; // expected outputs

    // Sets the counts and drops every step.
    void reset(std::uint32_t inputCount, std::uint32_t outputCount);
    // Keeps the cells of existing steps; new input and recorded cells are 0, new expected cells 2.
    void resize(std::uint32_t stepCount);

    std::uint8_t input(std::uint32_t step, std::uint32_t in) const;
    std::uint8_t output(std::uint32_t step, std::uint32_t out) const;
    std::uint8_t expected(std::uint32_t step, std::uint32_t out) const;
    void setInput(std::uint32_t step, std::uint32_t in, std::uint8_t value);
    void setOutput(std::uint32_t step, std::uint32_t out, std::uint8_t value);
    void setExpected(std::uint32_t step, std::uint32_t out, std::uint8_t value);

    // Some expected cell is not 2.
    bool hasExpectations() const;
    // In range, expected, and different from the recorded cell.
    bool isMismatch(std::uint32_t step, std::uint32_t out) const;
    // (expected cells that are not 2, those of them that differ from the recorded cell).
    std::pair<std::uint32_t, std::uint32_t> countMismatches() const;
    // The same, with every expected cell of the listed steps (steps whose settle was cut, so that
    // their outputs mean nothing) counted as a mismatch; steps out of range are ignored.
    std::pair<std::uint32_t, std::uint32_t>
    countMismatches(const std::vector<std::uint32_t>& unsettledSteps) const;
    // Expected cells of the step that are not 2; 0 for a step out of range.
    std::uint32_t expectationsAt(std::uint32_t step) const;

    // Resets to the counts; then, for at most 20 inputs, one step per input combination with input
    // j of step s = bit j of s, and true. With more inputs: no steps, false.
    bool setupTruthTable(std::uint32_t inputCount, std::uint32_t outputCount);

    // One line per step: the inputs, then " - " and the expectations when the table has any.
    std::string toProgramText() const;
    // One line per step: the inputs, then " - " and the recorded outputs when there are outputs.
    std::string toRunText() const;
};

struct SignalError {
    std::int32_t line = 0; // 1-based line of the signals text
    std::string message;
};

// Reads a signals text for a circuit of `inputs` inputs and `outputs` outputs into `table`
// (reset first), one step per good line; each bad line adds one error to `errors` (emptied first)
// and is skipped. A step that would take the table beyond SignalTable::MaxParsedCells ends the
// reading with an error. Returns true when there was no error. Never throws for bad text.
bool parseSignals(std::string_view text, std::uint32_t inputs, std::uint32_t outputs, SignalTable& table,
                  std::vector<SignalError>& errors);

} // namespace morl
