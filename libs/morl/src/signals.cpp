// The signals table, its text forms and the signals file reader.
#include "morl/signals.h"

#include "signals_internal.h"

#include "core/blank.h"

#include <algorithm>
#include <limits>

namespace morl {

// Keeps logic values in a table with one row per step, held in three flat row-major arrays for
// driven inputs, recorded outputs and expected outputs, and converts it to and from text.
// parseSignals fills inputs and expectations from text, while setupTruthTable fills the inputs by
// counting; in both, resize supplies defaults for the other cells. The mismatch counters compare
// recorded outputs with expectations, where an undriven expectation means that nothing is tested.
// The port counts must be set by reset before resize, because they determine the array sizes and
// the position of each cell.
char signalValueChar(std::uint8_t value) {
    switch (value) {
    case SignalLow:
        return '0';
    case SignalHigh:
        return '1';
    default:
        return 'z';
    }
}

// The letters x and z both become undriven, so a value read as x is written back as z. On failure
// the caller's value is left untouched.
bool parseSignalValue(char c, std::uint8_t& value) {
    switch (c) {
    case '0':
        value = SignalLow;
        return true;
    case '1':
        value = SignalHigh;
        return true;
    case 'x':
    case 'X':
    case 'z':
    case 'Z':
        value = SignalUndriven;
        return true;
    default:
        return false;
    }
}

// The cycle is low, high, undriven and back to low; a value outside these three also restarts at
// low.
std::uint8_t nextSignalValue(std::uint8_t value) {
    switch (value) {
    case SignalLow:
        return SignalHigh;
    case SignalHigh:
        return SignalUndriven;
    default:
        return SignalLow;
    }
}

namespace {

// Widening step first makes the multiplication run in size_t rather than wrap at 32 bits. With 4
// columns, step 3 and column 2 give cell 14. There is no range check here, so callers must do it
// first.
std::size_t cellIndex(std::uint32_t step, std::uint32_t columns, std::uint32_t column) {
    return std::size_t{step} * columns + column;
}

} // namespace

// The cells are cleared, not just the step count, because resize keeps existing cells and would
// otherwise carry old rows over into a layout with other column counts.
void SignalTable::reset(std::uint32_t inputCount, std::uint32_t outputCount) {
    inputs = inputCount;
    outputs = outputCount;
    steps = 0;
    inputCells.clear();
    outputCells.clear();
    expectedCells.clear();
}

// Cells of existing steps keep their place, since growing a row-major array only adds rows at the
// end. New steps have low inputs and outputs and no expectations. parseSignals relies on this: its
// two filled arrays already have the right size, so only the outputs are added.
void SignalTable::resize(std::uint32_t stepCount) {
    steps = stepCount;
    inputCells.resize(std::size_t{stepCount} * inputs, SignalLow);
    outputCells.resize(std::size_t{stepCount} * outputs, SignalLow);
    expectedCells.resize(std::size_t{stepCount} * outputs, SignalUndriven);
}

// The step and the column are checked separately, because a column that is too large could still
// land on a valid cell of a later step.
std::uint8_t SignalTable::input(std::uint32_t step, std::uint32_t in) const {
    if (step >= steps || in >= inputs) return SignalUndriven;
    return inputCells[cellIndex(step, inputs, in)];
}

std::uint8_t SignalTable::output(std::uint32_t step, std::uint32_t out) const {
    if (step >= steps || out >= outputs) return SignalUndriven;
    return outputCells[cellIndex(step, outputs, out)];
}

// An undriven result can mean either that the cell has no expectation or that the position is out
// of range.
std::uint8_t SignalTable::expected(std::uint32_t step, std::uint32_t out) const {
    if (step >= steps || out >= outputs) return SignalUndriven;
    return expectedCells[cellIndex(step, outputs, out)];
}

// Writes outside the table are dropped silently, and the table does not grow to take them.
void SignalTable::setInput(std::uint32_t step, std::uint32_t in, std::uint8_t value) {
    if (step < steps && in < inputs) inputCells[cellIndex(step, inputs, in)] = value;
}

void SignalTable::setOutput(std::uint32_t step, std::uint32_t out, std::uint8_t value) {
    if (step < steps && out < outputs) outputCells[cellIndex(step, outputs, out)] = value;
}

void SignalTable::setExpected(std::uint32_t step, std::uint32_t out, std::uint8_t value) {
    if (step < steps && out < outputs) expectedCells[cellIndex(step, outputs, out)] = value;
}

bool SignalTable::hasExpectations() const {
    return std::any_of(expectedCells.begin(), expectedCells.end(),
                       [](std::uint8_t v) { return v != SignalUndriven; });
}

// An undriven output counts as a mismatch wherever 0 or 1 is expected.
bool SignalTable::isMismatch(std::uint32_t step, std::uint32_t out) const {
    if (step >= steps || out >= outputs) return false;
    const std::size_t i = cellIndex(step, outputs, out);
    return expectedCells[i] != SignalUndriven && expectedCells[i] != outputCells[i];
}

// The pair is the number of tested cells, then the number that differ. The shared index needs
// outputCells to be as long as expectedCells, which resize ensures.
std::pair<std::uint32_t, std::uint32_t> SignalTable::countMismatches() const {
    std::uint32_t tested = 0;
    std::uint32_t mismatches = 0;
    for (std::size_t i = 0; i < expectedCells.size(); ++i) {
        if (expectedCells[i] == SignalUndriven) continue;
        ++tested;
        if (expectedCells[i] != outputCells[i]) ++mismatches;
    }
    return {tested, mismatches};
}

std::pair<std::uint32_t, std::uint32_t>
SignalTable::countMismatches(const std::vector<std::uint32_t>& unsettledSteps) const {
    // The plain count comes first, then expectations met in an unsettled step are turned into
    // mismatches, since an output read there proves nothing. With 10 tested and 1 mismatch, an
    // unsettled step whose 2 expectations both matched gives {10, 3}; the tested count stays the
    // same.
    auto [tested, mismatches] = countMismatches();
    // A step listed twice counts once; the list is in step order when a run made it, but need not be.
    std::vector<std::uint8_t> counted(steps, 0);
    for (const std::uint32_t s : unsettledSteps) {
        // The range test has to come first, as it guards the index into counted.
        if (s >= steps || counted[s]) continue;
        counted[s] = 1;
        for (std::uint32_t o = 0; o < outputs; ++o) {
            const std::size_t i = cellIndex(s, outputs, o);
            // The mismatches among them are counted already.
            if (expectedCells[i] != SignalUndriven && expectedCells[i] == outputCells[i]) ++mismatches;
        }
    }
    return {tested, mismatches};
}

std::uint32_t SignalTable::expectationsAt(std::uint32_t step) const {
    std::uint32_t count = 0;
    // The step test sits in the loop condition, so a step past the end gives 0 without touching
    // the cells.
    for (std::uint32_t o = 0; step < steps && o < outputs; ++o)
        if (expectedCells[cellIndex(step, outputs, o)] != SignalUndriven) ++count;
    return count;
}

bool SignalTable::setupTruthTable(std::uint32_t inputCount, std::uint32_t outputCount) {
    // Resetting before the limit check means that a refused call leaves an empty table with the
    // new port counts, not the previous contents.
    reset(inputCount, outputCount);
    if (inputCount > MaxTruthTableInputs) return false;
    const std::uint32_t count = std::uint32_t{1} << inputCount;
    resize(count);
    // Input j takes bit j of the step number, so input 0 changes fastest. With 3 inputs, step 6
    // (binary 110) stores 0, 1, 1 and is printed as 011.
    for (std::uint32_t s = 0; s < count; ++s)
        for (std::uint32_t j = 0; j < inputCount; ++j)
            inputCells[cellIndex(s, inputs, j)] = static_cast<std::uint8_t>((s >> j) & 1);
    return true;
}

namespace {

// One line per step: the inputs, then " - " and the second part when asked. Written in place into
// the grown string: a table can have millions of steps.
void appendTableText(const SignalTable& table, bool withSecondPart, const std::vector<std::uint8_t>& second,
                     std::string& text) {
    // The length must match exactly what the loop writes, as the output pointer is never checked.
    // With 2 inputs and 1 output it is 2 + 3 + 1 + 1 = 7, as in "01 - 1" and its line feed.
    const std::size_t lineLength = table.inputs + (withSecondPart ? 3 + table.outputs : 0) + 1;
    const std::size_t start = text.size();
    text.resize(start + lineLength * table.steps);
    // The pointer is taken after the resize, which may move the string's storage.
    char* out = text.data() + start;
    for (std::uint32_t s = 0; s < table.steps; ++s) {
        for (std::uint32_t i = 0; i < table.inputs; ++i)
            *out++ = signalValueChar(table.inputCells[cellIndex(s, table.inputs, i)]);
        if (withSecondPart) {
            *out++ = ' ';
            *out++ = '-';
            *out++ = ' ';
            for (std::uint32_t o = 0; o < table.outputs; ++o)
                *out++ = signalValueChar(second[cellIndex(s, table.outputs, o)]);
        }
        *out++ = '\n';
    }
}

} // namespace

void detail::appendRunText(const SignalTable& table, std::string& text) {
    appendTableText(table, table.outputs != 0, table.outputCells, text);
}

// One expectation anywhere puts the second part on every line; cells without one are written as z,
// which parseSignals reads back as undriven.
std::string SignalTable::toProgramText() const {
    std::string text;
    appendTableText(*this, hasExpectations(), expectedCells, text);
    return text;
}

std::string SignalTable::toRunText() const {
    std::string text;
    detail::appendRunText(*this, text);
    return text;
}

namespace {

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && core::isBlank(s.front(), core::Blanks::Line)) s.remove_prefix(1);
    while (!s.empty() && core::isBlank(s.back(), core::Blanks::Line)) s.remove_suffix(1);
    return s;
}

// Appends the values of one part of a line to `values` (exactly `required` of them on success;
// nothing on failure). Returns the error text, or an empty string.
std::string readField(std::string_view field, const char* name, std::uint32_t required,
                      std::vector<std::uint8_t>& values) {
    // The old size is the rollback point: on either error the values added by this call are
    // removed, while those of earlier lines stay.
    const std::size_t before = values.size();
    std::size_t found = 0;
    for (char c : field) {
        // Blanks and underscores only group digits, so "10_01" holds four values.
        if (core::isBlank(c, core::Blanks::Line) || c == '_') continue;
        std::uint8_t v = 0;
        if (!parseSignalValue(c, v)) {
            values.resize(before);
            std::string message = "unexpected character '";
            message += c;
            message += "' in ";
            message += name;
            message += " (expected 0, 1, z or x)";
            return message;
        }
        // Values beyond the required count are only counted: a long line cannot grow the buffer.
        if (found < required) values.push_back(v);
        ++found;
    }
    if (found == required) return {};
    values.resize(before);
    return std::string(name) + ": expected " + std::to_string(required) + " value" +
           (required == 1 ? "" : "s") + ", found " + std::to_string(found);
}

// Line numbers beyond the int32 range are reported as its maximum instead of wrapping to a
// negative number.
std::int32_t lineNumber(std::size_t line) {
    return static_cast<std::int32_t>(std::min<std::size_t>(line, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// Bad lines are reported and skipped while good ones still become steps, so the table can hold
// data even when the result is false.
bool parseSignals(std::string_view text, std::uint32_t inputs, std::uint32_t outputs, SignalTable& table,
                  std::vector<SignalError>& errors) {
    table.reset(inputs, outputs);
    errors.clear();
    text = core::withoutByteOrderMark(text);

    std::vector<std::uint8_t> keptInputs;
    std::vector<std::uint8_t> keptExpected;
    std::uint32_t kept = 0;
    const std::uint64_t cellsPerStep = std::uint64_t{inputs} + outputs;
    // The step limit keeps inputs and expectations together within MaxParsedCells. With no ports
    // at all a step takes no cells, so only the range of the step counter limits it.
    const std::uint32_t maxSteps = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::numeric_limits<std::uint32_t>::max(),
                                cellsPerStep == 0 ? std::numeric_limits<std::uint64_t>::max()
                                                  : SignalTable::MaxParsedCells / cellsPerStep));
    // Room for the cells of every line at once, so that a long file is not copied as they grow; no
    // more than one cell per character of the text, which a file of written values fills.
    const std::uint64_t lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    // Capping by maxSteps also bounds the products below by MaxParsedCells, so they cannot wrap.
    const std::uint64_t steps = std::min<std::uint64_t>(lines, maxSteps);
    keptInputs.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(steps * inputs, text.size())));
    keptExpected.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(steps * outputs, text.size())));

    std::size_t line = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // A last line without a line feed makes find return npos, which the minimum turns into the
        // end of the text; pos then moves past the end and the loop stops.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view content = text.substr(pos, end - pos);
        ++line;
        pos = end + 1;
        if (end == text.size() && content.empty()) break; // nothing after the last line feed

        content = content.substr(0, content.find_first_of(";#"));
        content = trimBlanks(content);
        // Blank and comment lines add no step, but they were counted above, so error messages
        // still give the line of the file.
        if (content.empty()) continue;

        // The first dash splits the line. A second one stays in the expected part, where readField
        // refuses it as an unexpected character.
        const std::size_t dash = content.find('-');
        const std::string_view inputPart = content.substr(0, dash);
        const std::size_t inputsBefore = keptInputs.size();
        std::string error = readField(inputPart, "inputs", inputs, keptInputs);
        // A dash demands a full set of expectations: with one output, "01 -" is an error, while
        // "01" alone is a step that tests nothing.
        if (error.empty() && dash != std::string_view::npos) {
            error = readField(content.substr(dash + 1), "expected outputs", outputs, keptExpected);
            // readField has undone only its own values, so the inputs accepted just before must go
            // too, or later rows would shift.
            if (!error.empty()) keptInputs.resize(inputsBefore);
        }
        if (!error.empty()) {
            errors.push_back({lineNumber(line), std::move(error)});
            continue;
        }
        // The limit is tested only after a line has parsed, so a full table may still be followed
        // by comments, and a malformed line gets its own message. The line's values are then taken
        // out again, and reading stops after this single error.
        if (kept == maxSteps) {
            keptInputs.resize(inputsBefore);
            if (dash != std::string_view::npos) keptExpected.resize(keptExpected.size() - outputs);
            errors.push_back({lineNumber(line), kept == std::numeric_limits<std::uint32_t>::max()
                                                    ? std::string("too many steps")
                                                    : "too many steps: a table holds at most " +
                                                          std::to_string(SignalTable::MaxParsedCells) +
                                                          " values"});
            break;
        }
        // Undriven fill keeps the expectations aligned with the inputs, one row per kept step.
        if (dash == std::string_view::npos) keptExpected.insert(keptExpected.end(), outputs, SignalUndriven);
        ++kept;
    }

    // The kept cells become the table's.
    table.inputCells = std::move(keptInputs);
    table.expectedCells = std::move(keptExpected);
    // This must follow the moves: it keeps the moved cells, sets the step count and creates the
    // low outputs.
    table.resize(kept);
    return errors.empty();
}

} // namespace morl
