// Fuzz target: the headless simulation run. The input is a netlist text, a NUL byte and a signals
// text. Inputs with more than kMaxTransistors transistors or kMaxSteps lines of signals are skipped,
// so that every run stays fast; within them every run must end in a consistent record whose report
// reads back as a signals file.
#include "fuzz_support.h"

#include "morl/headless.h"
#include "morl/netlist/reader.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxTransistors = 2000;
constexpr std::size_t kMaxSteps = 200;

void checkRun(const morl::HeadlessRun& run) {
    fuzz::check(run.succeeded == run.error.empty(), "a run's error disagrees with its success");
    const morl::SignalTable& table = run.table;
    if (!run.succeeded) {
        fuzz::check(table.steps == 0 && run.testedValues == 0 && run.mismatches == 0,
                    "a failed run has steps or counts");
        return;
    }
    fuzz::check(table.steps > 0, "a run without steps succeeded");
    fuzz::check(run.inputNames.size() == table.inputs && run.outputNames.size() == table.outputs,
                "the names do not match the table");
    const auto [tested, mismatches] = table.countMismatches();
    fuzz::check(run.testedValues == tested && run.mismatches == mismatches && mismatches <= tested,
                "the counts do not match the table");
    for (std::uint8_t c : table.outputCells)
        fuzz::check(c <= morl::SignalHigh, "a recorded output is not 0 or 1");

    // The report is a signals file: its inputs read back, its recorded outputs as expectations.
    if (table.inputs == 0 && table.outputs == 0) return; // every step line is empty
    morl::SignalTable back;
    std::vector<morl::SignalError> errors;
    fuzz::check(
        morl::parseSignals(morl::formatHeadlessReport(run), table.inputs, table.outputs, back, errors),
        "the report does not read as a signals file");
    fuzz::check(back.steps == table.steps && back.inputCells == table.inputCells,
                "the report's inputs differ");
    if (table.outputs != 0)
        fuzz::check(back.expectedCells == table.outputCells, "the report's outputs differ from the run");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    const std::size_t split = std::min(input.find('\0'), input.size());
    const std::string netlistText(input.substr(0, split));
    const std::string signalsText(split < input.size() ? input.substr(split + 1) : std::string_view());

    if (static_cast<std::size_t>(std::count(signalsText.begin(), signalsText.end(), '\n')) >= kMaxSteps)
        return 0;
    try {
        if (morl::netlist::readText(netlistText).top.transistors.size() > kMaxTransistors) return 0;
    } catch (const morl::netlist::ParseError&) {
        // The run reports it.
    }

    const morl::HeadlessRun run = morl::simulateHeadless(netlistText, signalsText);
    checkRun(run);
    if (run.succeeded) (void)morl::formatHeadlessReport(run);
    return 0;
}
