// Running a netlist against a signals file without a window, and the report of such a run.
//
// Index:
//   HeadlessRun            the record of one run: success, failure reason, messages, table, counts
//   simulateHeadless       parse, build, read the signals, replay, compare
//   formatHeadlessReport   the report text, itself a signals file whose header lines are comments
//   joinWithSpaces, bitString   small text helpers shared with the truth-table generation
#pragma once

#include "morl/signals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morl {

// What follows "step <n> " in the note on a step whose settle was cut because the circuit came back
// to a state it had been in.
inline constexpr const char* unsettledNoteTail =
    "did not settle: the circuit oscillates; its outputs are those of the last pass";
// The same for a step cut after `passes` passes that neither became quiet nor repeated a state.
std::string unsettledWithinNoteTail(std::uint64_t passes);

struct HeadlessRun {
    bool succeeded = false; // the run took place
    std::string error;      // one-line reason of a failed run, else empty
    // "error: "/"warning: " build lines, then "signals line" lines of a failed run, or, for a run,
    // one "step <n> did not settle..." line per step (from 1) whose settle was cut.
    std::vector<std::string> messages;
    SignalTable table;                    // the signals as read, with the recorded outputs after the run
    std::vector<std::string> inputNames;  // in circuit order
    std::vector<std::string> outputNames; // in circuit order
    std::uint32_t testedValues = 0;       // expected cells that are not 2
    std::uint32_t mismatches = 0;         // of those, the ones the circuit did not produce

    // A run that failed with `error`: no table, names or counts.
    static HeadlessRun failed(std::string error, std::vector<std::string> messages);
};

// Never throws for bad input: every failure is a run with `succeeded` false. A run whose outputs
// disagree with the expectations succeeds; only `mismatches` tells.
HeadlessRun simulateHeadless(const std::string& netlistText, const std::string& signalsText);

// The header comments (inputs, outputs, steps, checked values, messages), an empty line, then one
// line per step with the inputs and the recorded outputs.
std::string formatHeadlessReport(const HeadlessRun& run);

// The strings with one space between neighbours; while the text so far is empty no space is added,
// so leading empty strings leave no trace.
std::string joinWithSpaces(const std::vector<std::string>& parts);

// `count` digits '0'/'1', digit i being bit i of `value` (bit 0 first). Bits from 64 on read as 0;
// a count of 0 or less gives the empty text.
std::string bitString(std::uint64_t value, std::int32_t count);

// The two header comment lines naming the ports, shared by the report and the generated truth table:
// ";   inputs  (n): names" and ";   outputs (n): names", each ending in a line feed.
std::string formatPortLines(const std::vector<std::string>& inputNames,
                            const std::vector<std::string>& outputNames);

} // namespace morl
