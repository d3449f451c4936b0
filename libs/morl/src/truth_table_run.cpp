// The state check and the truth-table generation behind the signals generator.
#include "morl/truth_table_run.h"

#include "morl/circuit_builder.h"
#include "morl/headless.h"
#include "morl/netlist/reader.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace morl {

namespace {

const char* const notCombinationalText =
    "the circuit is not combinational, so its outputs are not a function of its inputs and no truth table "
    "describes it";
const char* const oscillatesText =
    "the circuit oscillates, so some of its outputs never settle and no truth table describes it";

// The same for a settle cut at the pass bound without repeating a state.
std::string unsettledText(std::uint64_t passes) {
    return "the circuit did not settle within " + std::to_string(passes) +
           " passes, so some of its outputs never settle and no truth table describes it";
}

// Why no truth table describes a circuit whose settle was cut: it came back to a state (no passes) or
// ran `passes` passes without settling.
std::string cutText(std::uint64_t passes) {
    return passes == 0 ? oscillatesText : unsettledText(passes);
}

// What follows a combination that did not settle in the check's and the replay's notes.
std::string unsettledTail(std::uint64_t passes) {
    return passes == 0 ? " -- the circuit oscillates"
                       : " -- it did not settle within " + std::to_string(passes) + " passes";
}

char digit(bool value) {
    return value ? '1' : '0';
}

// Entry k of the combinations ordered by their distance from `at` among `count`: `at` itself, then
// alternately higher and lower (at + 1, at - 1, at + 2, ...), then the rest of the longer side.
std::uint64_t nearestFirst(std::uint64_t at, std::uint64_t k, std::uint64_t count) {
    if (k == 0) return at;
    const std::uint64_t above = count - 1 - at;
    const std::uint64_t both = std::min(above, at);
    if (k <= 2 * both) return k % 2 == 1 ? at + (k + 1) / 2 : at - k / 2;
    return above > at ? at + k - both : at - (k - both);
}

// A combination as the digits of its inputs, input 0 first ("01"), or with names as "a=0 b=1".
std::string combinationText(std::uint64_t bits, std::uint32_t inputs, const std::vector<std::string>* names) {
    if (names == nullptr) return bitString(bits, static_cast<std::int32_t>(inputs));
    std::string text;
    for (std::uint32_t i = 0; i < inputs; ++i) {
        if (i != 0) text += ' ';
        text += (*names)[i] + '=' + digit(((bits >> i) & 1) != 0);
    }
    return text;
}

// The check; without names the ports are given by their digits and indexes.
StateCheck runCheck(SimulatorProxy& proxy, std::uint32_t inputs, std::uint32_t outputs,
                    const std::vector<std::string>* inputNames, const std::vector<std::string>* outputNames) {
    StateCheck check;
    if (inputs == 0) {
        check.message = "the circuit has no inputs, so there is nothing to tabulate";
        return check;
    }
    if (inputs > MaxStateCheckInputs) {
        check.message =
            "the circuit has " + std::to_string(inputs) +
            " inputs, and the state check drives every ordered pair of input combinations -- over " +
            std::to_string(MaxStateCheckInputs) + " inputs that is too many to finish in a reasonable time";
        return check;
    }

    const std::uint64_t combinations = std::uint64_t{1} << inputs;
    const auto text = [&](std::uint64_t c) { return combinationText(c, inputs, inputNames); };
    const auto oscillation = [&](std::string where) {
        check.oscillates = true;
        check.passesWithoutRepeat = proxy.passesWithoutRepeat();
        check.message = std::move(where) + unsettledTail(check.passesWithoutRepeat);
        return check;
    };
    std::vector<std::uint8_t> reference(combinations * outputs);
    for (std::uint64_t c = 0; c < combinations; ++c) {
        proxy.coldReset();
        proxy.stabilize();
        proxy.simulateInputs(c);
        if (!proxy.settled()) return oscillation("input " + text(c) + " does not settle from power-on");
        for (std::uint32_t j = 0; j < outputs; ++j) reference[c * outputs + j] = proxy.readOutput(j);
    }

    // Drives c after the combination driven just before it and compares the outputs with c's
    // reference; false once the check has failed.
    std::uint64_t previous = 0;
    const auto arrive = [&](std::uint64_t c) {
        proxy.simulateInputs(c);
        ++check.transitions;
        const auto from = [&] {
            return previous == c ? std::string(" later in the run")
                                 : " when it arrives from " + text(previous);
        };
        if (!proxy.settled()) {
            oscillation("input " + text(c) + " does not settle" + from());
            return false;
        }
        for (std::uint32_t j = 0; j < outputs; ++j) {
            const bool expected = reference[c * outputs + j] != 0;
            const bool value = proxy.readOutput(j);
            if (value == expected) continue;
            check.message = "input " + text(c) + " gives output " +
                            (outputNames ? (*outputNames)[j] : std::to_string(j)) + " = " + digit(expected) +
                            " from power-on, but " + digit(value) + from() +
                            " -- the outputs depend on more than the inputs";
            return false;
        }
        previous = c;
        return true;
    };

    // One walk from power-on through every ordered pair (i, c), loops included, each once, so 4^n
    // transitions cover them all. From each combination it goes to the nearest one not yet driven
    // from there: itself, one higher, one lower, two higher, two lower, and so on. That walk never
    // gets stuck before its end (the complete directed graph with loops has an Euler circuit, and
    // this order finds one for every count up to 2^10 and beyond). It starts with the sweep up
    // through every combination and back down, then takes ever longer steps.
    std::vector<std::uint32_t> departures(combinations, 0);
    proxy.coldReset();
    proxy.stabilize();
    proxy.simulateInputs(0); // where the walk starts; not compared
    if (!proxy.settled()) return oscillation("input " + text(0) + " does not settle from power-on");
    for (std::uint64_t at = 0; departures[at] < combinations;) {
        const std::uint64_t to = nearestFirst(at, departures[at]++, combinations);
        if (!arrive(to)) return check;
        at = to;
    }
    check.combinational = true;
    return check;
}

} // namespace

StateCheck checkCombinational(SimulatorProxy& proxy, std::uint32_t inputs, std::uint32_t outputs) {
    return runCheck(proxy, inputs, outputs, nullptr, nullptr);
}

StateCheck checkCombinational(SimulatorProxy& proxy, const std::vector<std::string>& inputNames,
                              const std::vector<std::string>& outputNames) {
    return runCheck(proxy, static_cast<std::uint32_t>(inputNames.size()),
                    static_cast<std::uint32_t>(outputNames.size()), &inputNames, &outputNames);
}

TruthTableRun generateTruthTable(const std::string& netlistText) {
    TruthTableRun run;
    netlist::Netlist nl;
    try {
        nl = netlist::readText(netlistText);
    } catch (const std::exception& e) {
        run.message = std::string("the netlist could not be read: ") + e.what();
        return run;
    }

    mos::BuildResult build =
        mos::circuitFromNetlist(nl.top, netlist::RailNames{"gnd", "vcc"}, nl.circuitName);
    run.notes.reserve(build.messages.size());
    for (const mos::BuildMessage& m : build.messages) run.notes.push_back(mos::messageLine(m));
    if (!build.ok()) {
        run.message = "the netlist could not be built";
        return run;
    }
    mos::Circuit& circuit = build.circuit;
    // A run that ends before the state check carries only its message and notes.
    if (circuit.outputs.empty()) {
        run.message = "the circuit has no outputs, so there is nothing to assert";
        return run;
    }

    for (std::uint32_t n : circuit.inputs) run.inputNames.push_back(build.nodeName(n));
    for (std::uint32_t n : circuit.outputs) run.outputNames.push_back(build.nodeName(n));
    const auto inputs = static_cast<std::uint32_t>(circuit.inputs.size());
    const auto outputs = static_cast<std::uint32_t>(circuit.outputs.size());

    mos::Simulation simulation(circuit);
    mos::Proxy proxy(simulation);
    StateCheck check = checkCombinational(proxy, run.inputNames, run.outputNames);
    run.transitions = check.transitions;
    if (!check.combinational) {
        // Still status 3 for scripts, but a plain gate with too many (or no) inputs holds no state:
        // the reason is the check's own, and it is not repeated as a note.
        run.refusedForState = true;
        if (inputs == 0 || inputs > MaxStateCheckInputs) {
            run.message = std::move(check.message);
            return run;
        }
        run.message = check.oscillates ? cutText(check.passesWithoutRepeat) : notCombinationalText;
        run.notes.push_back(std::move(check.message));
        return run;
    }

    SignalTable table;
    table.setupTruthTable(inputs, outputs);
    proxy.coldReset();
    proxy.stabilize();
    std::vector<std::uint32_t> unsettled;
    std::vector<std::uint64_t> passes;
    runSignals(proxy, table, &unsettled, &passes);
    if (!unsettled.empty()) {
        // The check settled every transition, so only hidden state can make the replay oscillate.
        run.refusedForState = true;
        run.message = cutText(passes.front());
        run.notes.push_back("input " + combinationText(unsettled.front(), inputs, &run.inputNames) +
                            " does not settle in the table's own order" + unsettledTail(passes.front()));
        return run;
    }
    run.table = std::move(table);
    run.table.expectedCells = run.table.outputCells;
    run.ok = true;
    return run;
}

std::string formatGeneratedSignals(const TruthTableRun& run) {
    std::string text = "; morl generated truth table\n";
    text += formatPortLines(run.inputNames, run.outputNames);
    text += ";   rows:   " + std::to_string(run.table.steps) + "\n";
    text += ";   verified combinational over " + std::to_string(run.transitions) + " input transitions\n";
    for (const std::string& note : run.notes) text += "; " + note + "\n";
    text += "\n";
    text += run.table.toProgramText();
    return text;
}

} // namespace morl
