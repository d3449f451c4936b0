// The headless simulation run and its report.
#include "morl/headless.h"

#include "morl/circuit_builder.h"
#include "morl/netlist/reader.h"
#include "morl/proxy.h"

#include "signals_internal.h"

#include <exception>
#include <tuple>
#include <utility>

namespace morl {

// Reads a netlist, builds its circuit, plays a table of signals through it and renders the outcome
// as text. simulateHeadless runs these stages in order, and a stage that fails returns a
// HeadlessRun carrying an error and the messages gathered so far. One message list travels through
// the build, the signal parser and the notes on unsettled steps. A successful run also carries the
// table and the port names, from which formatHeadlessReport writes commented header lines followed
// by the run text.
HeadlessRun HeadlessRun::failed(std::string error, std::vector<std::string> messages) {
    HeadlessRun run;
    run.error = std::move(error);
    run.messages = std::move(messages);
    return run;
}

namespace {

// Zero takes the ending like any count other than one: 0 with "mismatch" and "es" gives "0
// mismatches", and 1 gives "1 mismatch".
std::string plural(std::uint64_t count, const char* word, const char* ending) {
    std::string text = std::to_string(count) + " " + word;
    if (count != 1) text += ending;
    return text;
}

// An oscillating circuit may fail to settle on every step of a long file: the first few are named.
constexpr std::size_t MaxUnsettledNotes = 10;

} // namespace

// Bad netlist text, a failed build and bad signals come back as results, not exceptions. Only the
// netlist reading sits inside the try, so an exception thrown by a later stage reaches the caller.
HeadlessRun simulateHeadless(const std::string& netlistText, const std::string& signalsText) {
    netlist::Netlist nl;
    try {
        nl = netlist::readText(netlistText);
    } catch (const std::exception& e) {
        return HeadlessRun::failed(std::string("the netlist could not be read: ") + e.what(), {});
    }

    mos::BuildResult build =
        mos::circuitFromNetlist(nl.top, netlist::RailNames{"gnd", "vcc"}, nl.circuitName);
    std::vector<std::string> messages;
    messages.reserve(build.messages.size());
    // Build messages are collected before the ok() test, so a failed build still returns its
    // diagnostics and a successful one keeps its messages for the report.
    for (const mos::BuildMessage& m : build.messages) messages.push_back(mos::messageLine(m));
    if (!build.ok()) return HeadlessRun::failed("the netlist could not be built", std::move(messages));

    mos::Circuit& circuit = build.circuit;
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    inputNames.reserve(circuit.inputs.size());
    outputNames.reserve(circuit.outputs.size());
    for (std::uint32_t n : circuit.inputs) inputNames.push_back(build.nodeName(n));
    for (std::uint32_t n : circuit.outputs) outputNames.push_back(build.nodeName(n));

    // The port counts come from the built circuit, so the signals can only be parsed once the
    // build has succeeded.
    const auto inputs = static_cast<std::uint32_t>(circuit.inputs.size());
    const auto outputs = static_cast<std::uint32_t>(circuit.outputs.size());
    SignalTable table;
    std::vector<SignalError> errors;
    if (!parseSignals(signalsText, inputs, outputs, table, errors)) {
        for (const SignalError& e : errors)
            messages.push_back("signals line " + std::to_string(e.line) + ": " + e.message);
        HeadlessRun run = HeadlessRun::failed("the signals file could not be read", std::move(messages));
        // This failure keeps the port names, so a caller can still show which inputs and outputs
        // the signals had to match.
        run.inputNames = std::move(inputNames);
        run.outputNames = std::move(outputNames);
        return run;
    }
    if (table.steps == 0)
        return HeadlessRun::failed("the signals file contains no steps", std::move(messages));

    mos::Simulation simulation(circuit);
    mos::Proxy proxy(simulation);
    proxy.coldReset();
    proxy.stabilize();
    // The two vectors run in parallel: entry k of passesWithoutRepeat belongs to the step in
    // unsettled[k]. A zero there selects the fixed note, any other value the note that names the
    // pass count.
    std::vector<std::uint32_t> unsettled;
    std::vector<std::uint64_t> passesWithoutRepeat;
    if (!runSignals(proxy, table, &unsettled, &passesWithoutRepeat)) {
        return HeadlessRun::failed("the simulation could not be run: " + plural(inputs, "input", "s") +
                                       " and " + plural(outputs, "output", "s") + " (over " +
                                       std::to_string(MaxReplayInputs) + " inputs is not supported)",
                                   std::move(messages));
    }

    // Steps are counted from 1, as a reader counts the lines of the run text.
    for (std::size_t k = 0; k < unsettled.size() && k < MaxUnsettledNotes; ++k)
        messages.push_back("step " + std::to_string(unsettled[k] + 1) + " " +
                           (passesWithoutRepeat[k] == 0 ? std::string(unsettledNoteTail)
                                                        : unsettledWithinNoteTail(passesWithoutRepeat[k])));
    // With 13 unsettled steps the loop above names 10 and this line adds "3 more steps did not
    // settle either".
    if (unsettled.size() > MaxUnsettledNotes)
        messages.push_back(plural(unsettled.size() - MaxUnsettledNotes, "more step", "s") +
                           " did not settle either");
    // Outputs the simulator itself calls meaningless meet no expectation, whatever they read.
    std::uint64_t expectedLater = 0;
    // Totals for the unsettled steps past the first ten. If two such steps expect 3 values each,
    // the summary speaks of 6 more expected values on 2 more steps.
    std::size_t stepsLater = 0;
    for (std::size_t k = 0; k < unsettled.size(); ++k) {
        const std::uint32_t expected = table.expectationsAt(unsettled[k]);
        if (expected == 0) continue;
        // The limit applies to the position in unsettled, not to the number of notes written here,
        // so the steps named are among those already named above.
        if (k < MaxUnsettledNotes) {
            messages.push_back(
                "step " + std::to_string(unsettled[k] + 1) + " did not settle, so its " +
                (expected == 1 ? std::string("1 expected value is counted as a mismatch")
                               : std::to_string(expected) + " expected values are counted as mismatches"));
        } else {
            expectedLater += expected;
            ++stepsLater;
        }
    }
    if (stepsLater != 0)
        messages.push_back(plural(expectedLater, "more expected value", "s") + " on " +
                           plural(stepsLater, "more step", "s") + " that did not settle " +
                           (expectedLater == 1 ? "is" : "are") + " counted as " +
                           (expectedLater == 1 ? "a mismatch" : "mismatches"));

    HeadlessRun run;
    run.succeeded = true;
    run.messages = std::move(messages);
    // The mismatches must be counted before the table is moved into the run on the next line.
    // Passing unsettled keeps the totals in line with the notes above.
    std::tie(run.testedValues, run.mismatches) = table.countMismatches(unsettled);
    run.table = std::move(table);
    run.inputNames = std::move(inputNames);
    run.outputNames = std::move(outputNames);
    return run;
}

// Returns only the end of a sentence; the caller puts "step 7 " or the like in front.
std::string unsettledWithinNoteTail(std::uint64_t passes) {
    return "did not settle within " + std::to_string(passes) +
           " passes; its outputs are those of the last pass";
}

// Both lines are written even for an empty list, which shows as "(0): " with nothing after it.
std::string formatPortLines(const std::vector<std::string>& inputNames,
                            const std::vector<std::string>& outputNames) {
    return ";   inputs  (" + std::to_string(inputNames.size()) + "): " + joinWithSpaces(inputNames) + "\n" +
           ";   outputs (" + std::to_string(outputNames.size()) + "): " + joinWithSpaces(outputNames) + "\n";
}

std::string formatHeadlessReport(const HeadlessRun& run) {
    std::string text = "; morl headless simulation\n";
    text += formatPortLines(run.inputNames, run.outputNames);
    text += ";   steps:  " + std::to_string(run.table.steps) + "\n";
    // With no tested values the "checked" line is left out, so a run without expectations does not
    // report zero mismatches.
    if (run.testedValues != 0) {
        text += ";   checked " + plural(run.testedValues, "expected value", "s") + ", " +
                plural(run.mismatches, "mismatch", "es") + "\n";
    }
    for (const std::string& m : run.messages) text += "; " + m + "\n";
    // The blank line separates the header, whose lines start with ";", from the run text.
    text += "\n";
    detail::appendRunText(run.table, text);
    return text;
}

std::string joinWithSpaces(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts) {
        // The separator depends on the text so far, not on the position, so empty parts at the
        // front add no space.
        if (!text.empty()) text += ' ';
        text += p;
    }
    return text;
}

std::string bitString(std::uint64_t value, std::int32_t count) {
    std::string text;
    if (count <= 0) return text;
    text.reserve(static_cast<std::size_t>(count));
    // Bit 0 comes first, so value 3 with count 4 gives "1100". The test on i comes before the
    // shift because shifting a 64-bit value by 64 or more is undefined; positions from 64 on read
    // as '0'.
    for (std::int32_t i = 0; i < count; ++i) text += (i < 64 && ((value >> i) & 1)) ? '1' : '0';
    return text;
}

} // namespace morl
