// Fuzz target: the headless simulation run. The input is a netlist text, a NUL byte and a signals
// text. Inputs with more than kMaxTransistors transistors or kMaxSteps lines of signals are skipped,
// so that every run stays fast; within them every run must end in a consistent record whose report
// reads back as a signals file, and whose counts are those of its table with every expected value
// on a step that did not settle counted as a mismatch.
#include "fuzz_support.h"

#include "morl/headless.h"
#include "morl/netlist/reader.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxTransistors = 2000;
constexpr std::size_t kMaxSteps = 200;
// The run names this many steps that did not settle and sums up the rest.
constexpr std::size_t kNamedUnsettledSteps = 10;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
// The decimal number at the start of `text`, or 0.
std::uint64_t leadingNumber(std::string_view text) {
    return std::strtoull(std::string(text.substr(0, 20)).c_str(), nullptr, 10);
}

// The steps that did not settle, as the messages tell them: the named ones (from 0), how many more
// there are, and how many expected values those more steps hold.
struct Unsettled {
    std::vector<std::uint32_t> named;
    std::uint64_t moreSteps = 0;
    std::uint64_t moreExpected = 0;
};

Unsettled unsettledSteps(const morl::HeadlessRun& run) {
    Unsettled u;
    const std::string tail = std::string(" ") + morl::unsettledNoteTail;
    const std::string boundTail = "; its outputs are those of the last pass";
    for (const std::string& m : run.messages) {
        if (startsWith(m, "step ") &&
            (endsWith(m, tail) ||
             (m.find(" did not settle within ") != std::string::npos && endsWith(m, boundTail)))) {
            const std::uint64_t step = leadingNumber(std::string_view(m).substr(5));
            fuzz::check(step >= 1 && step <= run.table.steps, "a step named unsettled is not in the table");
            u.named.push_back(static_cast<std::uint32_t>(step - 1));
        } else if (endsWith(m, " did not settle either")) {
            u.moreSteps = leadingNumber(m);
        } else if (m.find(" that did not settle ") != std::string::npos) {
            u.moreExpected = leadingNumber(m);
        }
    }
    return u;
}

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
    const Unsettled unsettled = unsettledSteps(run);
    fuzz::check(unsettled.named.size() <= kNamedUnsettledSteps &&
                    (unsettled.moreSteps == 0 || unsettled.named.size() == kNamedUnsettledSteps) &&
                    (unsettled.moreExpected == 0 || unsettled.moreSteps != 0),
                "the steps that did not settle are not named as the run names them");
    const auto [tested, mismatches] = table.countMismatches(unsettled.named);
    fuzz::check(run.testedValues == tested && run.mismatches <= tested, "the counts do not match the table");
    // Of the expected values on steps beyond the named ones, the run counts those that matched on top.
    fuzz::check(unsettled.moreSteps == 0
                    ? run.mismatches == mismatches
                    : run.mismatches >= mismatches && run.mismatches <= mismatches + unsettled.moreExpected,
                "the mismatches do not match the table and the steps that did not settle");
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
