// Settling on a real chip: the 6502 netlist beside the repository, run through the proxy as a
// computer with a 64 KB memory, one simulateInputs per half-cycle. Reports half-cycles per second
// for a NOP sled and for a program of loads, stores, decimal arithmetic, shifts, the stack, JSR/RTS,
// indexed addressing and branches. Skipped with a message when the netlist is absent.
#include "cpu6502_bus.h"
#include "morl/circuit_builder.h"
#include "morl/netlist/reader.h"
#include "morl/proxy.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

using morl_test::Cpu6502Bus;

// The chip built once for every benchmark, or the reason it could not be.
struct Chip {
    std::optional<morl::mos::BuildResult> build;
    std::string problem;
};

const Chip& chip() {
    static const Chip loaded = [] {
        Chip c;
        const std::string path = morl_test::cpu6502NetlistPath(QUORREL_REPO_ROOT);
        const std::string text = morl_test::readWholeFile(path);
        if (text.empty()) {
            c.problem =
                "the 6502 netlist " + path +
                " is absent (it stays outside the project; QUORREL_CPU6502_NETLIST names another place)";
            return c;
        }
        try {
            c.build = morl::mos::circuitFromNetlist(morl::netlist::readText(text).top, {"gnd", "vcc"});
        } catch (const std::exception& e) {
            c.problem = path + ": " + e.what();
            return c;
        }
        const auto& b = *c.build;
        bool portsMatch = b.ok() && b.circuit.inputs.size() == morl_test::Cpu6502Inputs.size() &&
                          b.circuit.outputs.size() == morl_test::Cpu6502Outputs.size();
        for (std::size_t i = 0; portsMatch && i < b.circuit.inputs.size(); ++i)
            portsMatch = b.nodeName(b.circuit.inputs[i]) == morl_test::Cpu6502Inputs[i];
        for (std::size_t i = 0; portsMatch && i < b.circuit.outputs.size(); ++i)
            portsMatch = b.nodeName(b.circuit.outputs[i]) == morl_test::Cpu6502Outputs[i];
        if (!portsMatch) c.problem = path + " does not build into a 6502 with the expected ports";
        return c;
    }();
    return loaded;
}

using Computer = morl_test::Cpu6502Computer;

void runHalfCycles(benchmark::State& state, Computer& computer) {
    for (auto _ : state) computer.bus.halfCycle();
    state.counters["half_cycles_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Data bus 0xEA (NOP) everywhere: after the reset vector EAEA, the address walks up one step per
// instruction, two clock cycles each.
void BM_NopSled(benchmark::State& state) {
    if (!chip().build) {
        state.SkipWithError(chip().problem.c_str());
        return;
    }
    auto computer = std::make_unique<Computer>(chip().build->circuit);
    computer->bus.powerOn();
    for (int i = 0; i < 200; ++i) computer->bus.halfCycle();
    const std::uint16_t before = computer->bus.address();
    for (int i = 0; i < 40; ++i) computer->bus.halfCycle();
    if (static_cast<std::uint16_t>(computer->bus.address() - before) != 10) {
        state.SkipWithError("the NOP sled does not advance one address per four half-cycles");
        return;
    }
    runHalfCycles(state, *computer);
}

void BM_Program(benchmark::State& state) {
    if (!chip().build) {
        state.SkipWithError(chip().problem.c_str());
        return;
    }
    auto computer = std::make_unique<Computer>(chip().build->circuit);
    morl_test::loadCpu6502Program(computer->bus);
    computer->bus.powerOn();
    for (int i = 0; i < 2000; ++i) computer->bus.halfCycle();
    if (const std::string wrong = morl_test::cpu6502ProgramMismatch(computer->bus); !wrong.empty()) {
        state.SkipWithError(("the program computed wrong results: " + wrong).c_str());
        return;
    }
    runHalfCycles(state, *computer);
    if (const std::string wrong = morl_test::cpu6502ProgramMismatch(computer->bus, false); !wrong.empty())
        state.SkipWithError(("the program computed wrong results: " + wrong).c_str());
}

} // namespace

BENCHMARK(BM_NopSled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Program)->Unit(benchmark::kMicrosecond);
