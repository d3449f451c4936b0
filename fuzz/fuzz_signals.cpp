// Fuzz target: the signals file reader. The first three bytes choose the circuit's counts (byte 0 the
// inputs, bytes 1 and 2 the outputs, little-endian, below kMaxOutputs); the rest is the text. The
// program text of what was read must read back to the same inputs and expectations.
#include "fuzz_support.h"

#include "morl/signals.h"

#include <vector>

namespace {

// Enough for the many-outputs cases while each run stays small.
constexpr std::uint32_t kMaxOutputs = 4096;
constexpr std::size_t kHeader = 3;

bool validCells(const std::vector<std::uint8_t>& cells) {
    for (std::uint8_t c : cells)
        if (c > morl::SignalUndriven) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::uint32_t inputs = data[0];
    const std::uint32_t outputs = (data[1] | std::uint32_t{data[2]} << 8) % kMaxOutputs;
    const std::string_view text = fuzz::text(data + kHeader, size - kHeader);

    morl::SignalTable table;
    std::vector<morl::SignalError> errors;
    const bool ok = morl::parseSignals(text, inputs, outputs, table, errors);
    fuzz::check(ok == errors.empty(), "the result disagrees with the errors");
    for (const morl::SignalError& e : errors) fuzz::check(e.line >= 1 && !e.message.empty(), "a bad error");
    fuzz::check(table.inputs == inputs && table.outputs == outputs, "the table has other counts");
    fuzz::check(table.inputCells.size() == std::size_t{table.steps} * inputs &&
                    table.outputCells.size() == std::size_t{table.steps} * outputs &&
                    table.expectedCells.size() == std::size_t{table.steps} * outputs,
                "the table's cells do not match its steps");
    fuzz::check(validCells(table.inputCells) && validCells(table.expectedCells), "a cell holds no value");
    (void)table.toRunText();

    // With no inputs and no expectations every program line is empty, and empty lines hold no step.
    if (table.steps == 0 || (inputs == 0 && !table.hasExpectations())) return 0;
    morl::SignalTable back;
    fuzz::check(morl::parseSignals(table.toProgramText(), inputs, outputs, back, errors),
                "the program text does not read back");
    fuzz::check(back.steps == table.steps && back.inputCells == table.inputCells &&
                    back.expectedCells == table.expectedCells,
                "the program text reads back different");
    return 0;
}
