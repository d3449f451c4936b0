// The truth table of a netlist's top level as a signals file, after a simulated check that the
// outputs depend on the current inputs alone.
//
// Index:
//   StateCheck               result of checkCombinational
//   TruthTableRun            result of generateTruthTable
//   checkCombinational       drives every ordered pair of input combinations through a proxy; with
//                            the port names its message names them
//   generateTruthTable       parse, build, check, tabulate
//   formatGeneratedSignals   the signals file text of a successful generation
#pragma once

#include "morl/proxy.h"
#include "morl/signals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morl {

struct StateCheck {
    bool combinational = false;    // the check ran to its end without finding a difference
    std::string message;           // why it failed or could not run; empty when it passed
    std::uint32_t transitions = 0; // input changes whose outputs were compared
    bool oscillates = false;       // it stopped at a combination whose settle was cut
    // With `oscillates`: the passes that settle ran without becoming quiet or repeating a state (it
    // was cut at the pass bound), 0 when it came back to a state it had been in.
    std::uint64_t passesWithoutRepeat = 0;
};

struct TruthTableRun {
    bool ok = false; // the table was made
    // Why there is no table; empty when ok. For a circuit with no inputs or more than 10 it is the
    // state check's own reason, since no check ran.
    std::string message;
    // Refused because the state check failed (the circuit holds state or oscillates) or could not run.
    bool refusedForState = false;
    // The build messages ("error: "/"warning: " lines); when the check found state, its message
    // comes last.
    std::vector<std::string> notes;
    // One step per input combination (input j = bit j of the step); settled outputs in both the
    // recorded and the expected cells.
    SignalTable table;
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    std::uint32_t transitions = 0; // from the state check
};

// Most inputs the state check accepts: it drives 4^n + 2^n + 1 combinations.
inline constexpr std::uint32_t MaxStateCheckInputs = 10;

// Takes power-on references (cold reset, stabilize, drive c) for every combination c, then from one
// cold reset walks through every ordered pair (i, c), loops included, each once (4^n transitions),
// comparing the outputs after each arrival at c with c's reference. Fails at the first difference,
// or, with `oscillates` set, at the first settle the proxy reports cut. Refused (not passed, nothing
// driven) for 0 inputs and for more than 10. Leaves the circuit in the state of its last step.
// `outputs` must not exceed the proxy's output count.
StateCheck checkCombinational(SimulatorProxy& proxy, std::uint32_t inputs, std::uint32_t outputs);
// The same check, its message naming the ports as the netlist does: "input s=0 r=0 gives output q = 1
// from power-on, but 0 later in the run -- ...". One name per input and per output of the proxy.
StateCheck checkCombinational(SimulatorProxy& proxy, const std::vector<std::string>& inputNames,
                              const std::vector<std::string>& outputNames);

// Never throws for bad input: every failure is a run with `ok` false, and `refusedForState` tells
// a circuit with internal state (or with no or too many inputs) from the other failures.
TruthTableRun generateTruthTable(const std::string& netlistText);

// The header comments (inputs, outputs, rows, transitions, notes), an empty line, then one line per
// combination with the inputs and the expected outputs.
std::string formatGeneratedSignals(const TruthTableRun& run);

} // namespace morl
