// A 6502 netlist driven as a computer: clock, reset and a 64 KB memory on its buses, all through a
// SimulatorProxy. The netlist itself stays outside the project (its licence is not ours); tests and
// benchmarks find it with cpu6502NetlistPath and skip when it is absent.
#pragma once

#include "morl/proxy.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace morl_test {

// The chip's ports in the order the netlist lists them.
inline const std::vector<std::string> Cpu6502Inputs = {"clk0", "res", "rdy", "so",  "irq", "nmi", "db0",
                                                       "db1",  "db2", "db3", "db4", "db5", "db6", "db7"};
inline const std::vector<std::string> Cpu6502Outputs = {"ab0",  "ab1",  "ab2",  "ab3",  "ab4",  "ab5",
                                                        "ab6",  "ab7",  "ab8",  "ab9",  "ab10", "ab11",
                                                        "ab12", "ab13", "ab14", "ab15", "rw"};

// The netlist's place: QUORREL_CPU6502_NETLIST when set, else ../shared/bench/cpu6502.netlist beside
// the repository whose root is `repositoryRoot`.
inline std::string cpu6502NetlistPath(const std::string& repositoryRoot) {
    if (const char* path = std::getenv("QUORREL_CPU6502_NETLIST"); path && *path) return path;
    return repositoryRoot + "/../shared/bench/cpu6502.netlist";
}

// The whole file, or an empty string when it cannot be read.
inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Drives the chip one half-cycle at a time through simulateInputs: the clock toggles, and while the
// chip reads, the data bus carries the memory byte at the address the chip shows; while it writes, the
// data bus is released to the chip and its value is stored at the end of the high clock phase.
class Cpu6502Bus {
public:
    static constexpr std::uint32_t ResetHalfCycles = 16; // reset held low from power-on
    static constexpr unsigned Clock = 0, Reset = 1, DataBus = 6;
    static constexpr unsigned ReadWrite = 16;
    static constexpr std::uint64_t Inactive = 0b111100; // rdy, so, irq and nmi high

    explicit Cpu6502Bus(morl::SimulatorProxy& proxy) : proxy_(proxy) { memory.fill(0xEA); }

    // Power-on and reset: a cold reset, a stabilize, reset held low for ResetHalfCycles half-cycles
    // of the running clock, then released.
    void powerOn() {
        proxy_.coldReset();
        proxy_.stabilize();
        clock_ = false;
        resetLow_ = true;
        for (std::uint32_t i = 0; i < ResetHalfCycles; ++i) halfCycle();
        resetLow_ = false;
    }

    void halfCycle() {
        clock_ = !clock_;
        std::uint64_t bits = Inactive | (clock_ ? 1u << Clock : 0u) | (resetLow_ ? 0u : 1u << Reset);
        std::uint64_t mask = (std::uint64_t{1} << DataBus) - 1;
        if (reading()) {
            bits |= std::uint64_t{memory[address()]} << DataBus;
            mask |= std::uint64_t{0xFF} << DataBus;
        }
        proxy_.simulateInputs(bits, mask);
        if (clock_ && !reading()) memory[address()] = dataBus();
        ++halfCycles;
    }

    std::uint16_t address() const {
        std::uint16_t a = 0;
        for (unsigned i = 0; i < 16; ++i) a |= static_cast<std::uint16_t>(proxy_.readOutput(i) << i);
        return a;
    }
    bool reading() const { return proxy_.readOutput(ReadWrite); }
    std::uint8_t dataBus() const {
        std::uint8_t d = 0;
        for (unsigned i = 0; i < 8; ++i) d |= static_cast<std::uint8_t>(proxy_.readInput(DataBus + i) << i);
        return d;
    }

    void load(std::uint16_t at, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) memory[(at + i) & 0xFFFF] = bytes[i];
    }

    std::array<std::uint8_t, 65536> memory;
    std::uint64_t halfCycles = 0;

private:
    morl::SimulatorProxy& proxy_;
    bool clock_ = false;
    bool resetLow_ = false;
};

// A private copy of the chip, its simulation and proxy, and the bus around them.
struct Cpu6502Computer {
    explicit Cpu6502Computer(const morl::mos::Circuit& chipCircuit)
        : circuit(chipCircuit), simulation(circuit), proxy(simulation), bus(proxy) {}
    morl::mos::Circuit circuit;
    morl::mos::Simulation simulation;
    morl::mos::Proxy proxy;
    Cpu6502Bus bus;
};

// A test program at 0400 that loops for ever, each round storing its results in page zero: a sum
// over a table with absolute,X loads and stores, decimal ADC and SBC, the four shifts, PHA/PLA, a
// JSR/RTS that reports the stack pointer, an (indirect),Y load and a round counter.
inline constexpr std::uint16_t Cpu6502ProgramStart = 0x0400;
inline void loadCpu6502Program(Cpu6502Bus& bus) {
    bus.memory.fill(0);
    bus.load(0x0400, {
                         0xA2, 0xFF,       // 0400 LDX #$FF
                         0x9A,             // 0402 TXS
                         0xE8,             // 0403 INX           X = 0
                         0x8A,             // 0404 TXA           A = 0
                         0x18,             // 0405 CLC
                         0x7D, 0x00, 0x03, // 0406 ADC $0300,X
                         0x9D, 0x10, 0x03, // 0409 STA $0310,X   running sums
                         0xE8,             // 040C INX
                         0xE0, 0x08,       // 040D CPX #$08
                         0xD0, 0xF4,       // 040F BNE $0405
                         0x85, 0x10,       // 0411 STA $10       sum
                         0xF8,             // 0413 SED
                         0x18,             // 0414 CLC
                         0xA9, 0x58,       // 0415 LDA #$58
                         0x69, 0x46,       // 0417 ADC #$46      decimal 58 + 46 = 1 04
                         0x85, 0x11,       // 0419 STA $11
                         0x38,             // 041B SEC
                         0xA9, 0x12,       // 041C LDA #$12
                         0xE9, 0x21,       // 041E SBC #$21      decimal 12 - 21 = 91, borrow
                         0x85, 0x12,       // 0420 STA $12
                         0xD8,             // 0422 CLD
                         0xA9, 0x81,       // 0423 LDA #$81
                         0x0A,             // 0425 ASL A         02, carry
                         0x2A,             // 0426 ROL A         05
                         0x4A,             // 0427 LSR A         02, carry
                         0x6A,             // 0428 ROR A         81
                         0x85, 0x13,       // 0429 STA $13
                         0xA9, 0xC3,       // 042B LDA #$C3
                         0x48,             // 042D PHA
                         0xA9, 0x00,       // 042E LDA #$00
                         0x68,             // 0430 PLA           C3
                         0x20, 0x50, 0x04, // 0431 JSR $0450
                         0x85, 0x14,       // 0434 STA $14       C0
                         0xA0, 0x03,       // 0436 LDY #$03
                         0xB1, 0x20,       // 0438 LDA ($20),Y   table entry 3
                         0x85, 0x15,       // 043A STA $15
                         0xE6, 0x16,       // 043C INC $16       rounds
                         0x4C, 0x00, 0x04, // 043E JMP $0400
                     });
    bus.load(0x0450, {
                         0x38,       // 0450 SEC
                         0xE9, 0x03, // 0451 SBC #$03      C3 - 3 = C0
                         0xBA,       // 0453 TSX
                         0x86, 0x17, // 0454 STX $17       FD: below the return address
                         0x60,       // 0456 RTS
                     });
    bus.load(0x0300, {0x90, 0x35, 0x7F, 0x01, 0xC8, 0x22, 0x10, 0x05});
    bus.load(0x0020, {0x00, 0x03});
    bus.load(0xFFFC, {0x00, 0x04});
}

// Empty when page zero and the running sums hold what one round of the program stores and, when
// `roundCounted`, the round counter is not 0; otherwise what differs. The counter wraps after 256
// rounds, so a long run checks the results alone.
inline std::string cpu6502ProgramMismatch(const Cpu6502Bus& bus, bool roundCounted = true) {
    struct Cell {
        std::uint16_t at;
        std::uint8_t value;
    };
    static const Cell expected[] = {
        {0x10, 0x44},   {0x11, 0x04},   {0x12, 0x91},   {0x13, 0x81},   {0x14, 0xC0},
        {0x15, 0x01},   {0x17, 0xFD},   {0x0310, 0x90}, {0x0311, 0xC5}, {0x0312, 0x44},
        {0x0313, 0x45}, {0x0314, 0x0D}, {0x0315, 0x2F}, {0x0316, 0x3F}, {0x0317, 0x44},
    };
    std::string text;
    for (const Cell& c : expected) {
        if (bus.memory[c.at] != c.value)
            text += "memory[" + std::to_string(c.at) + "] = " + std::to_string(bus.memory[c.at]) +
                    ", expected " + std::to_string(c.value) + "; ";
    }
    if (roundCounted && bus.memory[0x16] == 0) text += "no round completed; ";
    return text;
}

} // namespace morl_test
