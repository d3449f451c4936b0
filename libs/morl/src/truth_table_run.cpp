// The state check and the truth-table generation behind the signals generator.
#include "morl/truth_table_run.h"

#include "morl/circuit_builder.h"
#include "morl/headless.h"
#include "morl/netlist/reader.h"

#include <exception>
#include <utility>

namespace morl {

namespace {

char digit(bool value) {
    return value ? '1' : '0';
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
    std::vector<std::uint8_t> reference(combinations * outputs);
    for (std::uint64_t c = 0; c < combinations; ++c) {
        proxy.coldReset();
        proxy.stabilize();
        proxy.simulateInputs(c);
        for (std::uint32_t j = 0; j < outputs; ++j) reference[c * outputs + j] = proxy.readOutput(j);
    }

    proxy.coldReset();
    proxy.stabilize();
    for (std::uint64_t i = 0; i < combinations; ++i) {
        proxy.simulateInputs(i);
        for (std::uint64_t c = 0; c < combinations; ++c) {
            proxy.simulateInputs(c);
            ++check.transitions;
            for (std::uint32_t j = 0; j < outputs; ++j) {
                const bool expected = reference[c * outputs + j] != 0;
                const bool value = proxy.readOutput(j);
                if (value == expected) continue;
                const std::uint64_t previous = c == 0 ? i : c - 1;
                check.message = "input " + combinationText(c, inputs, inputNames) + " gives output " +
                                (outputNames ? (*outputNames)[j] : std::to_string(j)) + " = " +
                                digit(expected) + " from power-on, but " + digit(value);
                check.message +=
                    previous == c ? std::string(" later in the run")
                                  : " when it arrives from " + combinationText(previous, inputs, inputNames);
                check.message += " -- the outputs depend on more than the inputs";
                return check;
            }
        }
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
        run.message =
            "the circuit is not combinational, so its outputs are not a function of its inputs and no "
            "truth table describes it";
        run.notes.push_back(std::move(check.message));
        return run;
    }

    run.table.setupTruthTable(inputs, outputs);
    proxy.coldReset();
    proxy.stabilize();
    runSignals(proxy, run.table);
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
