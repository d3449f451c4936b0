// Truth tables of small circuits, with a random re-check that detects internal state.
#include "morl/mos.h"

#include <chrono>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>

namespace morl::mos {

// Tabulates a circuit's outputs for each input combination by driving it, then measures again in
// random order. Input j is bit j of the row index and output j is bit j of the row's value.
// driveInputs and readOutputs enclose a settle in each measurement. The same simulation runs on
// through the sweep and the checks without a reset, so outputs that depend on earlier inputs can
// show up as a changed row.
TruthTable::TruthTable(std::uint32_t inputCount, std::uint32_t outputCount) {
    if (outputCount > MaxOutputs) throw std::runtime_error("ThruthTable is limited to 32 outputs");
    if (inputCount > MaxInputs)
        throw std::runtime_error("TruthTable is limited to " + std::to_string(MaxInputs) + " inputs");
    inputs = inputCount;
    outputs = outputCount;
    rows.assign(std::size_t{1} << inputCount, 0);
}

bool operator==(const TruthTable& a, const TruthTable& b) {
    return a.inputs == b.inputs && a.outputs == b.outputs && a.rows == b.rows;
}

// Inputs are printed highest first but outputs lowest first: with 2 inputs and 2 outputs, row 1
// holding the value 1 prints as "01:10".
std::ostream& operator<<(std::ostream& out, const TruthTable& table) {
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        if (i != 0) out << '\n';
        for (std::uint32_t b = table.inputs; b-- > 0;) out << (((i >> b) & 1) ? '1' : '0');
        out << ':';
        for (std::uint32_t j = 0; j < table.outputs; ++j) out << (((table.rows[i] >> j) & 1) ? '1' : '0');
    }
    return out;
}

std::uint32_t truthTableClockSeed() {
    constexpr std::int64_t modulus = 2147483647; // that of std::minstd_rand
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Adding the modulus before the second remainder keeps a clock before the epoch from giving a
    // negative seed. Zero is replaced by 1, as a multiplicative generator cannot leave zero.
    const auto seed = static_cast<std::uint32_t>(((seconds % modulus) + modulus) % modulus);
    return seed == 0 ? 1 : seed;
}

namespace {

void driveInputs(Circuit& circuit, Simulation& sim, std::uint32_t combination) {
    for (std::size_t j = 0; j < circuit.inputs.size(); ++j) {
        const std::uint32_t m = circuit.inputs[j];
        circuit.nodes.at(m).drive((combination >> j) & 1);
        sim.queueNode(m);
    }
}

std::uint32_t readOutputs(const Circuit& circuit) {
    std::uint32_t row = 0;
    for (std::size_t j = 0; j < circuit.outputs.size(); ++j)
        row |= static_cast<std::uint32_t>(circuit.nodes.at(circuit.outputs[j]).value) << j;
    return row;
}

} // namespace

TruthTable computeTruthTable(Circuit& circuit, std::uint32_t seed) {
    const auto n = static_cast<std::uint32_t>(circuit.inputs.size());
    TruthTable table(n, static_cast<std::uint32_t>(circuit.outputs.size()));
    Simulation sim(circuit);
    sim.stabilize();

    const std::uint32_t rowCount = std::uint32_t{1} << n;
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        driveInputs(circuit, sim, i);
        sim.settle();
        table.rows[i] |= readOutputs(circuit);
    }

    // Arriving at a combination from another one must give the same outputs; 4^n checks, none
    // when that count no longer fits 32 bits.
    const std::uint32_t checks = n >= 16 ? 0 : rowCount << n;
    std::minstd_rand random(seed);
    // The bounds are inclusive, hence rowCount - 1.
    std::uniform_int_distribution<std::uint32_t> pick(0, rowCount - 1);
    bool mismatch = false;
    for (std::uint32_t c = 0; c < checks; ++c) {
        const std::uint32_t e = pick(random);
        driveInputs(circuit, sim, e);
        sim.settle();
        if (readOutputs(circuit) != table.rows[e]) mismatch = true;
    }
    // A row that reads differently even once discards the whole table, and the caller gets a
    // default-constructed one.
    return mismatch ? TruthTable() : table;
}

} // namespace morl::mos
