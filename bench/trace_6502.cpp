// Prints what the 6502 computes as one hash per run: every node value after each of 200,000
// half-cycles of the NOP sled and of the test program, folded together. A change of the settling
// that must not change what the chip computes keeps both hashes.
#include "cpu6502_bus.h"
#include "morl/circuit_builder.h"
#include "morl/netlist/reader.h"
#include "morl/proxy.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace {

constexpr std::uint64_t HalfCycles = 200000;

using Computer = morl_test::Cpu6502Computer;

// FNV-1a over the node values of every half-cycle after power-on.
std::uint64_t trace(Computer& computer) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint64_t i = 0; i < HalfCycles; ++i) {
        computer.bus.halfCycle();
        for (const auto& node : computer.circuit.nodes) {
            hash ^= node.value ? 1u : 0u;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

} // namespace

int main() {
    const std::string path = morl_test::cpu6502NetlistPath(QUORREL_REPO_ROOT);
    const std::string text = morl_test::readWholeFile(path);
    if (text.empty()) {
        std::fprintf(stderr, "the 6502 netlist %s is absent\n", path.c_str());
        return 1;
    }
    try {
        const auto build = morl::mos::circuitFromNetlist(morl::netlist::readText(text).top, {"gnd", "vcc"});
        if (!build.ok()) {
            std::fprintf(stderr, "%s does not build\n", path.c_str());
            return 1;
        }
        auto sled = std::make_unique<Computer>(build.circuit);
        sled->bus.powerOn();
        const std::uint64_t sledHash = trace(*sled);
        std::printf("nop sled: %016llx cut settles %u\n", static_cast<unsigned long long>(sledHash),
                    sled->simulation.cutSettles);

        auto program = std::make_unique<Computer>(build.circuit);
        morl_test::loadCpu6502Program(program->bus);
        program->bus.powerOn();
        const std::uint64_t programHash = trace(*program);
        const std::string wrong = morl_test::cpu6502ProgramMismatch(program->bus, false);
        std::printf("program:  %016llx cut settles %u%s%s\n", static_cast<unsigned long long>(programHash),
                    program->simulation.cutSettles, wrong.empty() ? "" : " wrong: ", wrong.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return 1;
    }
    return 0;
}
