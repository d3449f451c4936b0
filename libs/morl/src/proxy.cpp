// The switch-level proxy, the recording decorator, the recorder and the replay of signals.
#include "morl/proxy.h"

#include <algorithm>

namespace morl {

namespace mos {

void Proxy::coldReset() {
    simulation->circuit->resetValues();
}

// Unlike simulate(), which queues the inputs, this queues every node, so it also picks up a
// write() to an internal node.
void Proxy::stabilize() {
    simulation->stabilize();
}

void Proxy::simulate() {
    // An input without a node has nothing to queue.
    for (std::uint32_t m : simulation->circuit->inputs)
        if (m != InvalidIndex) simulation->queueNode(m);
    simulation->settle();
}

// Sets or releases every input before a single settle, so the circuit sees the whole word change
// at once instead of passing through states with only some inputs updated.
void Proxy::driveInputs(std::uint64_t bits, std::uint64_t mask) {
    Circuit& c = *simulation->circuit;
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
        const std::uint32_t m = c.inputs[i];
        Node& node = c.nodes.at(m);
        // The word repeats past 64 inputs, which keeps the shift below 64: input 64 takes bit 0
        // again and input 70 takes bit 6.
        const unsigned bit = i % 64;
        if ((mask >> bit) & 1)
            node.drive((bits >> bit) & 1);
        else
            node.release();
        simulation->queueNode(m);
    }
    simulation->settle();
}

void Proxy::simulateInputs(std::uint64_t bits) {
    // With a full mask, a zero bit means driven low; no input is released.
    driveInputs(bits, ~std::uint64_t{0});
}

void Proxy::simulateInputs(std::uint64_t bits, std::uint64_t mask) {
    driveInputs(bits, mask);
}

std::uint32_t Proxy::inputsCount() const {
    return static_cast<std::uint32_t>(simulation->circuit->inputs.size());
}

std::uint32_t Proxy::outputsCount() const {
    return static_cast<std::uint32_t>(simulation->circuit->outputs.size());
}

bool Proxy::read(std::uint32_t node) const {
    if (node == InvalidIndex) return false;
    return simulation->circuit->nodes.at(node).value;
}

// Changes the node's own state without queueing it or settling, so the rest of the circuit follows
// only in a later step.
void Proxy::write(std::uint32_t node, bool value) {
    if (node == InvalidIndex) return;
    Circuit& c = *simulation->circuit;
    Node& n = c.nodes.at(node);
    // Only an input is driven above the pulls; a write elsewhere (a script's) stays a pull.
    if (std::find(c.inputs.begin(), c.inputs.end(), node) != c.inputs.end())
        n.drive(value);
    else
        n.hold(value);
}

void Proxy::clear(std::uint32_t node) {
    if (node == InvalidIndex) return;
    simulation->circuit->nodes.at(node).release();
}

// An index past the input list throws, while a listed input without a node is silently ignored by
// write().
void Proxy::writeInput(std::uint32_t input, bool value) {
    write(simulation->circuit->inputs.at(input), value);
}

void Proxy::clearInput(std::uint32_t input) {
    clear(simulation->circuit->inputs.at(input));
}

void Proxy::clearInputs() {
    Circuit& c = *simulation->circuit;
    for (std::uint32_t m : c.inputs) c.nodes.at(m).release();
}

bool Proxy::readInput(std::uint32_t input) const {
    return read(simulation->circuit->inputs.at(input));
}

bool Proxy::readOutput(std::uint32_t output) const {
    return read(simulation->circuit->outputs.at(output));
}

bool Proxy::settled() const {
    return simulation->quiet;
}

// Zero has two meanings: the last settle finished, or its state was found to repeat. Otherwise the
// settle was cut with no repeat found, and the result is the pass limit.
std::uint64_t Proxy::passesWithoutRepeat() const {
    return simulation->quiet || simulation->oscillates ? 0 : simulation->passLimit();
}

} // namespace mos

void SignalRecorder::begin(std::uint32_t inputs, std::uint32_t outputs) {
    table.reset(inputs, outputs);
    active = inputs + outputs != 0; // the 32-bit sum, as the owner passes it
    ++revision;
    ++clears;
}

// Drops the steps but leaves `active` and the column counts alone, so recording can resume at step
// 0. `clears` moves only here and in begin(), whereas `revision` also moves for each recorded
// step.
void SignalRecorder::clear() {
    table.resize(0);
    ++revision;
    ++clears;
}

void SignalRecorder::record(SimulatorProxy& proxy) {
    if (!enabled || !active) return;
    // The old count is the new step's index: with 3 steps recorded, this fills step 3 and the
    // table grows to 4.
    const std::uint32_t step = table.steps;
    table.resize(step + 1);
    try {
        for (std::uint32_t i = 0; i < table.inputs; ++i)
            table.setInput(step, i, proxy.readInput(i) ? SignalHigh : SignalLow);
        for (std::uint32_t o = 0; o < table.outputs; ++o)
            table.setOutput(step, o, proxy.readOutput(o) ? SignalHigh : SignalLow);
    } catch (...) {
        // A proxy whose circuit no longer matches the recording: leave no half-filled step.
        table.resize(step);
        // Leaving here skips the increment below, so a failed step does not move `revision`.
        throw;
    }
    ++revision;
}

// Adds no step, unlike the calls below that settle the circuit.
void RecordingProxy::coldReset() {
    inner->coldReset();
}

// The inner proxy runs first because record() reads its values as they stand; a throw there leaves
// no step. A circuit that did not settle is recorded too.
void RecordingProxy::stabilize() {
    inner->stabilize();
    recorder->record(*inner);
}

void RecordingProxy::simulate() {
    inner->simulate();
    recorder->record(*inner);
}

void RecordingProxy::simulateInputs(std::uint64_t bits) {
    inner->simulateInputs(bits);
    recorder->record(*inner);
}

void RecordingProxy::simulateInputs(std::uint64_t bits, std::uint64_t mask) {
    inner->simulateInputs(bits, mask);
    recorder->record(*inner);
}

std::uint32_t RecordingProxy::inputsCount() const {
    return inner->inputsCount();
}
std::uint32_t RecordingProxy::outputsCount() const {
    return inner->outputsCount();
}
bool RecordingProxy::read(std::uint32_t node) const {
    return inner->read(node);
}
// Adds no step itself; the value can show in the step recorded by the next simulate() or
// stabilize().
void RecordingProxy::write(std::uint32_t node, bool value) {
    inner->write(node, value);
}
void RecordingProxy::clear(std::uint32_t node) {
    inner->clear(node);
}
void RecordingProxy::writeInput(std::uint32_t input, bool value) {
    inner->writeInput(input, value);
}
void RecordingProxy::clearInput(std::uint32_t input) {
    inner->clearInput(input);
}
void RecordingProxy::clearInputs() {
    inner->clearInputs();
}
bool RecordingProxy::readInput(std::uint32_t input) const {
    return inner->readInput(input);
}
bool RecordingProxy::readOutput(std::uint32_t output) const {
    return inner->readOutput(output);
}
bool RecordingProxy::settled() const {
    return inner->settled();
}
std::uint64_t RecordingProxy::passesWithoutRepeat() const {
    return inner->passesWithoutRepeat();
}

// Drives the table's input cells and overwrites its output cells, step by step. Nothing is reset
// in between, so each step starts from the state the previous one left and their order matters.
bool runSignals(SimulatorProxy& proxy, SignalTable& table, std::vector<std::uint32_t>* unsettledSteps,
                std::vector<std::uint64_t>* passesWithoutRepeat) {
    // Checked before anything runs, so a refusal leaves proxy and table untouched. The input limit
    // matters because each step packs its inputs into one 64-bit word.
    if (table.inputs != proxy.inputsCount() || table.outputs != proxy.outputsCount() ||
        table.inputs > MaxReplayInputs)
        return false;
    for (std::uint32_t s = 0; s < table.steps; ++s) {
        std::uint64_t bits = 0;
        std::uint64_t mask = 0;
        for (std::uint32_t j = 0; j < table.inputs; ++j) {
            // Cells high, low, undriven for inputs 0 to 2 give bits 001 and mask 011: driven high,
            // driven low, released.
            const std::uint8_t cell = table.input(s, j);
            if (cell == SignalHigh) bits |= std::uint64_t{1} << j;
            if (cell != SignalUndriven) mask |= std::uint64_t{1} << j;
        }
        proxy.simulateInputs(bits, mask);
        // Both lists are appended to, never cleared. Pass counts are stored only alongside a step
        // number, so entries added here pair up; without `unsettledSteps` neither list is filled.
        if (unsettledSteps != nullptr && !proxy.settled()) {
            unsettledSteps->push_back(s);
            if (passesWithoutRepeat != nullptr) passesWithoutRepeat->push_back(proxy.passesWithoutRepeat());
        }
        // Outputs are stored even for an unsettled step, as the cut settle left them.
        for (std::uint32_t o = 0; o < table.outputs; ++o)
            table.setOutput(s, o, proxy.readOutput(o) ? SignalHigh : SignalLow);
    }
    return true;
}

} // namespace morl
